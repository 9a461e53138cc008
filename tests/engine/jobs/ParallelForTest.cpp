/*
 * Runs loops and single jobs through the job system and checks that each index is handled once,
 * that results equal a serial loop, that exceptions reach the waiting thread and that a handle
 * waits for its work. Loop bodies may run on several threads at once, so what they share is
 * atomic, guarded by a mutex, or split so that each index writes its own element. Locals captured
 * by reference must outlive the job that uses them.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "engine/jobs/JobHandle.h"
#include "engine/jobs/ParallelFor.h"

using namespace engine;

namespace {
// Depends on the index alone, so parallel and serial results can be compared exactly, without a
// tolerance.
double Work(size_t i) { return std::sin(static_cast<double>(i) * 0.001) * std::sqrt(static_cast<double>(i)); }
}  // namespace

TEST(ParallelFor, EveryIndexRunsExactlyOnceAndMatchesSerial) {
    struct Case {
        size_t begin, end, batch;
    };
    // Covers an offset start with batches of one, a batch larger than the range, an empty range, a
    // batch size of 0 that must still run its one index, and 4097 indexes that leave one over
    // after a batch of 4096.
    const Case cases[] = {{0, 100000, 64}, {17, 50017, 1}, {0, 10, 100}, {5, 5, 8}, {3, 4, 0}, {0, 4097, 4096}};
    for (const Case& c : cases) {
        // One slot beyond the end, so a body wrongly called with c.end is counted in the vector
        // rather than written past it.
        std::vector<std::atomic<int>> hits(c.end + 1);
        std::vector<double> out(c.end, 0.0), serial(c.end, 0.0);
        ParallelFor(c.begin, c.end, c.batch, [&](size_t i) {
            // Relaxed order is enough for a plain count; the totals are read after ParallelFor has
            // returned.
            hits[i].fetch_add(1, std::memory_order_relaxed);
            out[i] = Work(i);
        });
        for (size_t i = c.begin; i < c.end; ++i) serial[i] = Work(i);
        for (size_t i = 0; i <= c.end; ++i)
            ASSERT_EQ(hits[i].load(), (i >= c.begin && i < c.end) ? 1 : 0)
                << "index " << i << " of [" << c.begin << ", " << c.end << ")";
        EXPECT_EQ(out, serial);
    }
}

TEST(ParallelFor, RangeFormCoversTheRangeWithDisjointBatches) {
    std::mutex m;
    std::vector<std::pair<size_t, size_t>> batches;
    std::atomic<size_t> sum{0};
    ParallelFor(10, 20010, 500, [&](size_t b, size_t e) {
        size_t local = 0;
        for (size_t i = b; i < e; ++i) local += i;
        // Summing locally first means one atomic addition per batch instead of one per index.
        sum += local;
        std::lock_guard lock(m);
        batches.emplace_back(b, e);
    });
    // Batches are recorded in the order they finish. Sorted by start, each must begin where the
    // one before ended, which rules out both gaps and overlaps; how many there are is left open.
    std::sort(batches.begin(), batches.end());
    ASSERT_FALSE(batches.empty());
    EXPECT_EQ(batches.front().first, 10u);
    EXPECT_EQ(batches.back().second, 20010u);
    for (size_t k = 1; k < batches.size(); ++k) EXPECT_EQ(batches[k].first, batches[k - 1].second);
    for (auto [b, e] : batches) EXPECT_GT(e, b);
    size_t expected = 0;
    for (size_t i = 10; i < 20010; ++i) expected += i;
    EXPECT_EQ(sum.load(), expected);
}

TEST(ParallelFor, UsesMoreThanOneThreadWhenAvailable) {
    // With a single core or worker there is no second thread to observe, so the test is skipped
    // rather than failed.
    if (std::thread::hardware_concurrency() < 2 || JobWorkerCount() < 2) GTEST_SKIP() << "single core";
    std::mutex m;
    std::set<std::thread::id> threads;
    ParallelFor(0, 256, 1, [&](size_t) {
        // Hold each index briefly so the pool spreads them instead of one thread taking all.
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        std::lock_guard lock(m);
        threads.insert(std::this_thread::get_id());
    });
    EXPECT_GT(threads.size(), 1u);
}

TEST(ParallelFor, ExceptionReachesTheCaller) {
    EXPECT_THROW(ParallelFor(0, 10000, 16,
                             [](size_t i) {
                                 // The index lies inside the range, so the throw may happen on a
                                 // worker; it must still surface from the call with its type
                                 // intact.
                                 if (i == 4321) throw std::runtime_error("bad index");
                             }),
                 std::runtime_error);
}

TEST(ParallelFor, CappedToOneWorkerRunsOnTheCaller) {
    SetMaxJobWorkers(1);
    std::atomic<int> elsewhere{0};
    const auto self = std::this_thread::get_id();
    // Adds 1 for each index that runs on a thread other than the caller's.
    ParallelFor(0, 5000, 1, [&](size_t) { elsewhere += std::this_thread::get_id() != self; });
    // The cap is global, so leaving it at 1 would also hold for the tests that follow.
    SetMaxJobWorkers(0);
    EXPECT_EQ(elsewhere.load(), 0);
}

TEST(JobHandle, CompleteWaitsForScheduledWork) {
    std::vector<double> out(20000);
    // The vector is declared before the handle, so if an ASSERT leaves the test early the handle
    // is destroyed first, and waits, while the vector still exists.
    JobHandle h = ScheduleParallelFor(0, out.size(), 128, [&](size_t i) { out[i] = Work(i) + 1.0; });
    h.Complete();
    EXPECT_TRUE(h.IsCompleted());
    for (size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], Work(i) + 1.0);
    h.Complete();  // again: nothing to do
}

TEST(JobHandle, ErrorIsRethrownOnComplete) {
    JobHandle h = Schedule([] { throw std::logic_error("job failed"); });
    EXPECT_THROW(h.Complete(), std::logic_error);
    // The error is handed over once; completing again does not throw it a second time.
    EXPECT_NO_THROW(h.Complete());
}

TEST(JobHandle, GoingOutOfScopeWaits) {
    std::atomic<bool> ran{false};
    {
        JobHandle h = Schedule([&] {
            // The sleep makes it likely that the job is still running when the scope ends, so a
            // destructor that did not wait would leave ran false.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            ran = true;
        });
    }
    EXPECT_TRUE(ran.load());
    // A handle without a job counts as completed, and completing it returns without waiting.
    JobHandle empty;
    EXPECT_TRUE(empty.IsCompleted());
    empty.Complete();
}
