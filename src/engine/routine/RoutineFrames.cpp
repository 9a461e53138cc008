#include <mutex>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define RUNNER_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define RUNNER_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define RUNNER_POISON(p, n) ((void)(p), (void)(n))
#define RUNNER_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

#include "engine/routine/Routine.h"

namespace engine::routine_frames {
namespace {
// Size classes of 64 bytes up to 2 KB; a free block stores the next free one in its first bytes.
constexpr std::size_t kGranule = 64;
constexpr std::size_t kClasses = 32;
// Free blocks kept per class beyond which a freed frame goes back to the heap (a burst of
// routines does not pin its peak for ever).
constexpr std::size_t kKeepPerClass = 512;

struct FreeBlock {
    FreeBlock* next;
};

struct Pool {
    std::mutex mutex;
    FreeBlock* free[kClasses] = {};
    std::size_t freeCount[kClasses] = {};
    std::size_t created = 0;
};

Pool& ThePool() {
    // Never destroyed: routines may end during static destruction.
    static Pool* pool = new Pool();
    return *pool;
}

std::size_t ClassOf(std::size_t size) { return (size + kGranule - 1) / kGranule - 1; }
}  // namespace

void* Allocate(std::size_t size) {
    const std::size_t c = ClassOf(size ? size : 1);
    if (c >= kClasses) return ::operator new(size);
    Pool& pool = ThePool();
    {
        std::lock_guard<std::mutex> lock(pool.mutex);
        if (FreeBlock* b = pool.free[c]) {
            RUNNER_UNPOISON(b, (c + 1) * kGranule);
            pool.free[c] = b->next;
            --pool.freeCount[c];
            return b;
        }
        ++pool.created;
    }
    return ::operator new((c + 1) * kGranule);
}

void Free(void* frame, std::size_t size) noexcept {
    if (!frame) return;
    const std::size_t c = ClassOf(size ? size : 1);
    if (c >= kClasses) {
        ::operator delete(frame);
        return;
    }
    Pool& pool = ThePool();
    {
        std::lock_guard<std::mutex> lock(pool.mutex);
        if (pool.freeCount[c] < kKeepPerClass) {
            auto* b = static_cast<FreeBlock*>(frame);
            b->next = pool.free[c];
            pool.free[c] = b;
            // A frame used after its routine ended still shows as a fault under AddressSanitizer.
            RUNNER_POISON(reinterpret_cast<char*>(b) + sizeof(FreeBlock), (c + 1) * kGranule - sizeof(FreeBlock));
            ++pool.freeCount[c];
            return;
        }
        --pool.created;
    }
    ::operator delete(frame);
}

std::size_t HeapBlocks() {
    Pool& pool = ThePool();
    std::lock_guard<std::mutex> lock(pool.mutex);
    return pool.created;
}

}  // namespace engine::routine_frames
