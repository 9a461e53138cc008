// Heap allocations counted across a benchmark program: link AllocationCounter.cpp into the
// program (it replaces the global operator new) and read the count around the measured work.
#pragma once
#include <cstdint>

namespace bench {
// Every operator new form since the program started (all threads).
uint64_t AllocationCount();
}  // namespace bench
