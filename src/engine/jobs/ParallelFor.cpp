/*
 * Hands index ranges to oneTBB and keeps a process-wide cap on its parallelism. RunRange returns
 * once the whole range has run, while a cap lasts as long as the global_control object held here.
 */
#include "engine/jobs/ParallelFor.h"

#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/global_control.h>
#include <oneapi/tbb/info.h>
#include <oneapi/tbb/parallel_for.h>

#include <algorithm>
#include <memory>
#include <mutex>

namespace engine {
namespace {
std::mutex g_controlMutex;
std::unique_ptr<tbb::global_control> g_control;
}  // namespace

void jobs_detail::RunRange(size_t begin, size_t end, size_t minBatch, RangeBody body) {
    // blocked_range needs a grain size above zero, so 0 becomes 1.
    minBatch = std::max<size_t>(minBatch, 1);
    // A range that fits in one batch is not worth waking the pool for.
    if (end - begin <= minBatch) {
        body(begin, end);
        return;
    }
    tbb::parallel_for(tbb::blocked_range<size_t>(begin, end, minBatch),
                      [&body](const tbb::blocked_range<size_t>& r) { body(r.begin(), r.end()); });
}

int JobWorkerCount() {
    return static_cast<int>(tbb::global_control::active_value(tbb::global_control::max_allowed_parallelism));
}

void SetMaxJobWorkers(int workers) {
    std::lock_guard lock(g_controlMutex);
    // The old cap goes first: oneTBB applies the smallest live limit, so a leftover 2 would defeat
    // a new 8.
    g_control.reset();
    if (workers > 0)
        g_control = std::make_unique<tbb::global_control>(tbb::global_control::max_allowed_parallelism,
                                                          static_cast<size_t>(workers));
}

}  // namespace engine
