/*
 * Runs a callable in its own task group and lets a move-only handle wait for it. An exception is
 * stored in the state, and Complete rethrows it once after waiting; destroying or overwriting the
 * handle also waits but drops the error.
 */
#include "engine/jobs/JobHandle.h"

#include <oneapi/tbb/task_group.h>

#include <atomic>
#include <exception>

#include "engine/jobs/ParallelFor.h"

namespace engine {

struct JobHandle::State {
    tbb::task_group group;
    std::atomic<bool> done{false};
    bool waited = false;
    std::exception_ptr error;
};

JobHandle& JobHandle::operator=(JobHandle&& other) noexcept {
    if (this != &other) {
        if (state_ && !state_->waited) {
            state_->group.wait();
            state_->waited = true;
        }
        state_ = std::move(other.state_);
    }
    return *this;
}

JobHandle::~JobHandle() {
    if (state_ && !state_->waited) state_->group.wait();
}

void JobHandle::Complete() {
    if (!state_ || state_->waited) return;
    state_->group.wait();
    state_->waited = true;
    if (state_->error) std::rethrow_exception(std::exchange(state_->error, nullptr));
}

bool JobHandle::IsCompleted() const { return !state_ || state_->done.load(std::memory_order_acquire); }

JobHandle Schedule(std::function<void()> work) {
    auto state = std::make_shared<JobHandle::State>();
    // The raw pointer stays valid in the task because the handle waits for the group before
    // letting go of the state.
    JobHandle::State* s = state.get();
    s->group.run([s, work = std::move(work)] {
        try {
            work();
        } catch (...) {
            s->error = std::current_exception();
        }
        // Set last, with release order, so a thread that sees true through IsCompleted also sees
        // what the work wrote.
        s->done.store(true, std::memory_order_release);
    });
    return JobHandle(std::move(state));
}

JobHandle ScheduleParallelFor(size_t begin, size_t end, size_t minBatch, std::function<void(size_t)> fn) {
    return Schedule([begin, end, minBatch, fn = std::move(fn)] { ParallelFor(begin, end, minBatch, fn); });
}

}  // namespace engine
