// Heap allocations counted across a benchmark program: link AllocationCounter.cpp into the
// program (it replaces the global operator new) and read the count around the measured work.
#pragma once
#include <cstdint>

namespace bench {
// Every operator new form since the program started (all threads).
uint64_t AllocationCount();
// While on, every operator new on any thread records its call stack; `PrintAllocationSites`
// lists the distinct stacks with their counts, most frequent first (for finding what a frame
// allocates; the addresses resolve with addr2line against the benchmark binary). The record
// holds a fixed number of distinct stacks and allocates nothing itself.
void TraceAllocations(bool on);
void PrintAllocationSites(int maxSites = 40);
// Whether the environment asks for the allocation trace (RUNNER_ALLOC_TRACE set and not "0").
bool AllocationTraceRequested();
}  // namespace bench
