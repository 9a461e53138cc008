// Resumable routines on C++20 coroutines. A routine is started from a component (or the
// engine), runs at once until its first wait, and is resumed by the frame when its wait is
// over. It stops when its owner component is destroyed or its object is deactivated.
//
//   Routine Blink(Component* self) {
//       co_await WaitSeconds(0.5f);        // game time
//       co_await WaitRealSeconds(1.f);      // unscaled time, also while timeScale is 0
//       co_await WaitFrames(2);
//       co_await WaitFixedStep();
//       co_await WaitUntil([&] { return ready; });
//       co_await Other();                   // runs Other as a child and waits for it
//   }
#pragma once
#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

namespace engine {

class RoutineScheduler;

// Coroutine frames of routines come from reused blocks: a race starts routines every frame
// (landings, kicks, respawns), and each would otherwise be a heap allocation. Blocks are kept by
// size class and handed back on a routine's end; frames larger than the largest class go to
// the heap. Safe from any thread.
namespace routine_frames {
void* Allocate(std::size_t size);
void Free(void* frame, std::size_t size) noexcept;
// Pooled blocks taken from the heap and not given back (in use or kept free).
std::size_t HeapBlocks();
}  // namespace routine_frames

struct RoutineHandle {
    uint32_t index = 0;
    uint32_t generation = 0;
    bool IsRunning() const;
    void Stop() const;
    explicit operator bool() const { return IsRunning(); }
    bool operator==(const RoutineHandle&) const = default;
};

class Routine {
public:
    struct promise_type {
        static void* operator new(std::size_t size) { return routine_frames::Allocate(size); }
        static void operator delete(void* frame, std::size_t size) noexcept { routine_frames::Free(frame, size); }
        std::exception_ptr exception;
        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { exception = std::current_exception(); }
    };

    Routine() = default;
    explicit Routine(std::coroutine_handle<promise_type> h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (handle_) handle_.destroy();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() {
        if (handle_) handle_.destroy();
    }
    std::coroutine_handle<promise_type> Release() { return std::exchange(handle_, {}); }
    bool valid() const { return static_cast<bool>(handle_); }

    // Awaiting a routine runs it as a child of the awaiting routine and resumes when it ends.
    bool await_ready() const noexcept { return false; }
    bool await_suspend(std::coroutine_handle<>);
    void await_resume() const noexcept {}

private:
    std::coroutine_handle<promise_type> handle_;
};

enum class WaitKind : uint8_t { None, Frames, GameSeconds, RealSeconds, FixedStep, EndOfFrame, Predicate, Child };

// Awaitables. Each tells the scheduler what the current routine waits for.
struct WaitFrames {
    int frames = 1;
    bool await_ready() const noexcept { return frames <= 0; }
    void await_suspend(std::coroutine_handle<>) const;
    void await_resume() const noexcept {}
};
// co_await NextFrame() is WaitFrames(1).
inline WaitFrames NextFrame() { return WaitFrames{1}; }

struct WaitSeconds {
    float seconds;
    explicit WaitSeconds(float s) : seconds(s) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<>) const;
    void await_resume() const noexcept {}
};

struct WaitRealSeconds {
    float seconds;
    explicit WaitRealSeconds(float s) : seconds(s) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<>) const;
    void await_resume() const noexcept {}
};

struct WaitFixedStep {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<>) const;
    void await_resume() const noexcept {}
};

struct WaitEndOfFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<>) const;
    void await_resume() const noexcept {}
};

// Checked once per frame after Update; ready at once when already true.
struct WaitUntil {
    std::function<bool()> predicate;
    explicit WaitUntil(std::function<bool()> p) : predicate(std::move(p)) {}
    bool await_ready() const { return predicate(); }
    void await_suspend(std::coroutine_handle<>);
    void await_resume() const noexcept {}
};

struct WaitWhile {
    std::function<bool()> predicate;
    explicit WaitWhile(std::function<bool()> p) : predicate(std::move(p)) {}
    bool await_ready() const { return !predicate(); }
    void await_suspend(std::coroutine_handle<>);
    void await_resume() const noexcept {}
};

// Waits for a routine started elsewhere.
struct WaitRoutine {
    RoutineHandle handle;
    bool await_ready() const { return !handle.IsRunning(); }
    void await_suspend(std::coroutine_handle<>) const;
    void await_resume() const noexcept {}
};

}  // namespace engine
