// Parallel loops over an index range on the oneTBB worker pool. The caller waits: when
// ParallelFor returns, every index has run exactly once.
//
//   ParallelFor(0, rays.size(), 64, [&](size_t i) { hits[i] = Cast(rays[i]); });
//   ParallelFor(0, n, 1024, [&](size_t b, size_t e) { for (size_t i = b; i < e; ++i) ... });
//
// The body runs on several threads at once: it must only write what its own indices own.
// An exception thrown by the body is rethrown to the caller after the loop has stopped.
#pragma once
#include <cstddef>
#include <type_traits>
#include <utility>

namespace engine {

// Non-owning reference to a callable with signature void(size_t, size_t).
class RangeBody {
public:
    template <class F>
    RangeBody(F& f) : object_(&f), call_([](void* o, size_t b, size_t e) { (*static_cast<F*>(o))(b, e); }) {}
    void operator()(size_t b, size_t e) const { call_(object_, b, e); }

private:
    void* object_;
    void (*call_)(void*, size_t, size_t);
};

namespace jobs_detail {
void RunRange(size_t begin, size_t end, size_t minBatch, RangeBody body);
}

// Calls fn(begin, end) on disjoint batches of at least minBatch indices (the last may be
// shorter) that together cover [begin, end).
template <class F>
void ParallelForRange(size_t begin, size_t end, size_t minBatch, F&& fn) {
    if (end <= begin) return;
    auto body = [&fn](size_t b, size_t e) { fn(b, e); };
    jobs_detail::RunRange(begin, end, minBatch, RangeBody(body));
}

// fn(index) for every index, or fn(begin, end) per batch when fn takes two indices.
template <class F>
void ParallelFor(size_t begin, size_t end, size_t minBatch, F&& fn) {
    if constexpr (std::is_invocable_v<F&, size_t, size_t>) {
        ParallelForRange(begin, end, minBatch, std::forward<F>(fn));
    } else {
        ParallelForRange(begin, end, minBatch, [&fn](size_t b, size_t e) {
            for (size_t i = b; i < e; ++i) fn(i);
        });
    }
}

// Workers the pool may use (including the calling thread).
int JobWorkerCount();
// Caps the pool (1 runs every loop on the calling thread); 0 restores the default.
void SetMaxJobWorkers(int workers);

}  // namespace engine
