/*
 * Counts the program's heap allocations by replacing the global operator new and delete, and on
 * request records the call stacks behind them. Each new goes through Count, which raises one
 * atomic counter and, while tracing is on, calls Record to enter the stack in a fixed table. All
 * threads share that table under a mutex, and its counts carry over from one trace to the next
 * until PrintAllocationSites sorts and prints them.
 */
#include "AllocationCounter.h"

#include <execinfo.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

namespace {
std::atomic<uint64_t> g_allocations{0};

// The trace: a fixed table of distinct call stacks (open addressing on the stack's hash), so
// recording a site never allocates and never recurses into operator new.
constexpr int kDepth = 24;
constexpr int kSites = 4096;
struct Site {
    uint64_t hash = 0;
    uint64_t count = 0;
    int depth = 0;
    void* frames[kDepth];
};
Site g_sites[kSites];
std::atomic<bool> g_tracing{false};
std::mutex g_traceMutex;
thread_local bool t_inTrace = false;

void Record() {
    // An allocation made while recording, for instance inside backtrace, comes back here on the
    // same thread. Without this return it would recurse, or lock a mutex its own thread already
    // holds. It still raises the total.
    if (t_inTrace) return;
    t_inTrace = true;
    void* frames[kDepth + 2];
    int depth = backtrace(frames, kDepth + 2);
    // The first two frames are Record and operator new.
    void** f = frames + std::min(2, depth);
    depth = std::max(0, depth - 2);
    uint64_t h = 1469598103934665603ull;
    for (int i = 0; i < depth; ++i) h = (h ^ reinterpret_cast<uintptr_t>(f[i])) * 1099511628211ull;
    // Zero marks a free slot, so no stack may hash to it.
    if (h == 0) h = 1;
    {
        std::lock_guard<std::mutex> lock(g_traceMutex);
        for (int probe = 0; probe < kSites; ++probe) {
            // Linear probing with wrap-around: after slot 4095 comes slot 0. Slots are never
            // freed, so reaching a free one proves the stack is new. Once all are taken, further
            // new stacks are dropped.
            Site& s = g_sites[(h + static_cast<uint64_t>(probe)) % kSites];
            if (s.hash == h) {
                ++s.count;
                break;
            }
            if (s.hash == 0) {
                s.hash = h;
                s.count = 1;
                s.depth = depth;
                std::memcpy(s.frames, f, sizeof(void*) * static_cast<size_t>(depth));
                break;
            }
        }
    }
    t_inTrace = false;
}

inline void Count() {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (g_tracing.load(std::memory_order_relaxed)) Record();
}
}  // namespace

uint64_t bench::AllocationCount() { return g_allocations.load(std::memory_order_relaxed); }

void bench::TraceAllocations(bool on) {
    if (on) {
        // backtrace loads its unwinder on first use, which allocates: do that outside the trace.
        void* warm[2];
        backtrace(warm, 2);
    }
    g_tracing.store(on, std::memory_order_relaxed);
}

bool bench::AllocationTraceRequested() {
    const char* v = std::getenv("RUNNER_ALLOC_TRACE");
    return v && *v && std::strcmp(v, "0") != 0;
}

void bench::PrintAllocationSites(int maxSites) {
    bool was = g_tracing.exchange(false);
    Site* order[kSites];
    int n = 0;
    for (Site& s : g_sites)
        if (s.hash != 0) order[n++] = &s;
    std::sort(order, order + n, [](const Site* a, const Site* b) { return a->count > b->count; });
    uint64_t total = 0;
    for (int i = 0; i < n; ++i) total += order[i]->count;
    std::fprintf(stderr, "allocation trace: %llu allocations from %d distinct stacks\n",
                 static_cast<unsigned long long>(total), n);
    for (int i = 0; i < std::min(n, maxSites); ++i) {
        std::fprintf(stderr, "--- %llu allocations\n", static_cast<unsigned long long>(order[i]->count));
        // backtrace_symbols_fd writes straight to the descriptor, past stdio, so the heading has
        // to be out first.
        std::fflush(stderr);
        backtrace_symbols_fd(order[i]->frames, order[i]->depth, STDERR_FILENO);
    }
    g_tracing.store(was);
}

// Every operator new form ends up in one of these two.
void* operator new(std::size_t n) {
    Count();
    // malloc(0) may return null, which would be taken for a failure here.
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t n, std::align_val_t a) {
    Count();
    std::size_t align = static_cast<std::size_t>(a);
    // aligned_alloc wants a multiple of the alignment: 20 bytes at 32 become (20 + 31) / 32 * 32 =
    // 32.
    if (void* p = std::aligned_alloc(align, (n + align - 1) / align * align)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
