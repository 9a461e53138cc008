// Work started now and finished later: Schedule returns a handle whose Complete() waits for
// the work (and rethrows what it threw). A handle that goes out of scope completes its work
// first, so nothing outlives the data it uses.
#pragma once
#include <cstddef>
#include <functional>
#include <memory>

namespace engine {

class JobHandle {
public:
    JobHandle() = default;
    JobHandle(JobHandle&&) noexcept = default;
    JobHandle& operator=(JobHandle&& other) noexcept;
    JobHandle(const JobHandle&) = delete;
    JobHandle& operator=(const JobHandle&) = delete;
    ~JobHandle();

    // Waits until the work has run; rethrows an exception it threw. No-op when empty or done.
    void Complete();
    bool IsCompleted() const;
    bool valid() const { return state_ != nullptr; }

    struct State;

private:
    friend JobHandle Schedule(std::function<void()> work);
    explicit JobHandle(std::shared_ptr<State> s) : state_(std::move(s)) {}
    std::shared_ptr<State> state_;
};

// Runs `work` on a worker thread.
JobHandle Schedule(std::function<void()> work);
// A ParallelFor(begin, end, minBatch, fn(index)) that runs while the caller goes on.
JobHandle ScheduleParallelFor(size_t begin, size_t end, size_t minBatch, std::function<void(size_t)> fn);

}  // namespace engine
