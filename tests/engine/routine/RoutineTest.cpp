/*
 * Drives coroutines frame by frame through an Engine and checks when each wait lets them go on. A
 * component starts the routine, whose body runs inside StartRoutine up to the first wait that
 * suspends; later Frame or RunFrames calls resume it. The routines report through references to
 * the test's locals (a log, a flag, a counter), so those locals have to outlive them. The handle
 * then tells whether the routine still runs.
 */
#include <gtest/gtest.h>

#include "../core/Recorder.h"
#include "engine/routine/Routine.h"

using namespace engine;

namespace {
struct Host : Component {
    ENGINE_COMPONENT(Host)
};

// Started in frame 1 it logs 1, then 2 after NextFrame, then 4, because WaitFrames(2) counts from
// the frame in which it is awaited.
Routine Steps(std::vector<std::string>& out) {
    out.push_back("start@" + std::to_string(Time::frameCount()));
    co_await NextFrame();
    out.push_back("frame@" + std::to_string(Time::frameCount()));
    co_await WaitFrames(2);
    out.push_back("frames2@" + std::to_string(Time::frameCount()));
}

Routine WaitGame(float s, bool& done) {
    co_await WaitSeconds(s);
    done = true;
}
Routine WaitReal(float s, bool& done) {
    co_await WaitRealSeconds(s);
    done = true;
}
Routine Child(std::vector<std::string>& out) {
    out.push_back("child-begin");
    co_await WaitFrames(2);
    out.push_back("child-end");
}
Routine Parent(std::vector<std::string>& out) {
    out.push_back("parent-begin");
    co_await Child(out);
    out.push_back("parent-after-child");
}
// Ends without suspending; co_return alone makes it a coroutine, so an awaiting parent can go on
// within the same StartRoutine call.
Routine Immediate(std::vector<std::string>& out) {
    out.push_back("immediate");
    co_return;
}
Routine ParentOfImmediate(std::vector<std::string>& out) {
    co_await Immediate(out);
    out.push_back("parent-continued");
}
// Adds one tick at the start and one per frame: after three frames ticks is 4.
Routine Forever(int& ticks) {
    for (;;) {
        ++ticks;
        co_await NextFrame();
    }
}
// Waits a frame first, so the exception leaves the body during the engine's frame and not inside
// StartRoutine.
Routine Throws() {
    co_await NextFrame();
    throw std::runtime_error("routine failed");
}
}  // namespace

TEST(Routines, RunAtOnceThenResumeOnLaterFrames) {
    Engine eng;
    std::vector<std::string> out;
    auto* h = GameObject::Create("h")->AddComponent<Host>();
    eng.Frame(0.f);  // frame 1
    RoutineHandle r = h->StartRoutine(Steps(out));
    EXPECT_EQ(out, (std::vector<std::string>{"start@1"}));
    EXPECT_TRUE(r.IsRunning());
    eng.RunFrames(3);
    EXPECT_EQ(out, (std::vector<std::string>{"start@1", "frame@2", "frames2@4"}));
    EXPECT_FALSE(r.IsRunning());
}

TEST(Routines, GameSecondsStopUnderTimeScaleZeroRealSecondsDoNot) {
    Engine eng;
    auto* h = GameObject::Create("h")->AddComponent<Host>();
    bool game = false, real = false;
    h->StartRoutine(WaitGame(0.5f, game));
    h->StartRoutine(WaitReal(0.5f, real));
    Time::SetTimeScale(0.f);
    // Game time stands still here, so these frames count for the real-time wait alone; the game
    // wait still needs its full 0.5 s once the scale is back at 1.
    eng.RunFrames(40);
    EXPECT_FALSE(game);
    EXPECT_TRUE(real);
    Time::SetTimeScale(1.f);
    eng.RunFrames(31);
    EXPECT_TRUE(game);
}

TEST(Routines, WaitForFixedStepAndEndOfFrame) {
    Engine eng;
    auto* h = GameObject::Create("h")->AddComponent<Host>();
    std::vector<uint64_t> fixedSteps;
    bool endOfFrame = false;
    // The captures live in the closure, not in the coroutine's frame. The lambda therefore stays
    // in a named local for as long as its routine may resume; calling a temporary lambda would
    // leave the routine with dangling captures.
    auto fixed = [&]() -> Routine {
        co_await WaitFixedStep();
        fixedSteps.push_back(eng.time().fixedStepCount);
        EXPECT_TRUE(Time::inFixedTimeStep());
        co_await WaitFixedStep();
        fixedSteps.push_back(eng.time().fixedStepCount);
    };
    auto end = [&]() -> Routine {
        co_await WaitEndOfFrame();
        endOfFrame = true;
    };
    h->StartRoutine(fixed());
    h->StartRoutine(end());
    // Each WaitFixedStep takes one step of 0.02 s, so both waits end within this frame.
    eng.Frame(0.04f);  // two fixed steps in one frame
    EXPECT_EQ(fixedSteps, (std::vector<uint64_t>{1, 2}));
    EXPECT_TRUE(endOfFrame);
}

TEST(Routines, PredicatesAndNestedRoutines) {
    Engine eng;
    auto* h = GameObject::Create("h")->AddComponent<Host>();
    bool flag = false, passed = false;
    auto until = [&]() -> Routine {
        co_await WaitUntil([&] { return flag; });
        passed = true;
    };
    h->StartRoutine(until());
    eng.RunFrames(3);
    EXPECT_FALSE(passed);
    flag = true;
    // A frame of no length is enough, since the predicate depends on the flag and not on time.
    eng.Frame(0.f);
    EXPECT_TRUE(passed);

    std::vector<std::string> out;
    h->StartRoutine(Parent(out));
    EXPECT_EQ(out, (std::vector<std::string>{"parent-begin", "child-begin"}));
    eng.RunFrames(2);
    EXPECT_EQ(out, (std::vector<std::string>{"parent-begin", "child-begin", "child-end", "parent-after-child"}));

    out.clear();
    h->StartRoutine(ParentOfImmediate(out));
    EXPECT_EQ(out, (std::vector<std::string>{"immediate", "parent-continued"}));

    bool waited = false;
    // flag is already true and only fills the parameter; the waiter depends on the handle alone.
    RoutineHandle longOne = h->StartRoutine(WaitGame(0.1f, flag));
    auto waiter = [&]() -> Routine {
        co_await WaitRoutine{longOne};
        waited = true;
    };
    h->StartRoutine(waiter());
    eng.RunFrames(3);
    EXPECT_FALSE(waited);
    eng.RunFrames(6);
    EXPECT_TRUE(waited);
}

TEST(Routines, StopWithTheirObject) {
    Engine eng;
    GameObject* go = GameObject::Create("h");
    auto* h = go->AddComponent<Host>();
    int ticks = 0;
    RoutineHandle r = h->StartRoutine(Forever(ticks));
    eng.RunFrames(3);
    EXPECT_EQ(ticks, 4);
    go->SetActive(false);
    EXPECT_FALSE(r.IsRunning()) << "deactivation stops the object's routines";
    eng.RunFrames(3);
    EXPECT_EQ(ticks, 4);
    go->SetActive(true);
    r = h->StartRoutine(Forever(ticks));
    Destroy(go);
    eng.Frame(0.f);
    EXPECT_FALSE(r.IsRunning());
    EXPECT_EQ(eng.routines().runningCount(), 0u);
}

TEST(Routines, ExplicitStopAndExceptions) {
    Engine eng;
    auto* h = GameObject::Create("h")->AddComponent<Host>();
    int ticks = 0;
    RoutineHandle r = h->StartRoutine(Forever(ticks));
    r.Stop();
    eng.RunFrames(2);
    EXPECT_EQ(ticks, 1);
    std::vector<std::string> logged;
    // The hook holds a reference to logged, so it is removed before logged goes out of scope. It
    // still receives messages while Log is quiet, and the quiet setting is switched back for later
    // tests.
    int hook = Log::AddHook([&](LogLevel l, std::string_view m) {
        if (l == LogLevel::Exception) logged.emplace_back(m);
    });
    Log::SetQuiet(true);
    RoutineHandle t = h->StartRoutine(Throws());
    eng.RunFrames(2);
    Log::SetQuiet(false);
    Log::RemoveHook(hook);
    EXPECT_FALSE(t.IsRunning());
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("routine failed"), std::string::npos);
}

TEST(Routines, FramesOfEndedRoutinesAreReused) {
    Engine eng;
    auto* h = GameObject::Create("h")->AddComponent<Host>();
    std::vector<std::string> out;
    int a = 0, b = 0;
    // One round: a nested pair run to its end, and two endless routines alive side by side
    // (their frames must be distinct blocks) until they are stopped.
    auto round = [&] {
        out.clear();
        h->StartRoutine(Parent(out));
        RoutineHandle ra = h->StartRoutine(Forever(a));
        RoutineHandle rb = h->StartRoutine(Forever(b));
        eng.RunFrames(3);
        ra.Stop();
        rb.Stop();
        eng.RunFrames(1);
    };
    round();
    // Read after the first round's routines have ended, so the blocks still counted are those kept
    // for reuse.
    const std::size_t held = routine_frames::HeapBlocks();
    EXPECT_GT(held, 0u);
    for (int i = 0; i < 200; ++i) {
        // The counters grow across rounds, so each round is measured by difference: one tick at
        // the start plus three frames gives 4, and the frame after Stop adds none.
        const int a0 = a, b0 = b;
        round();
        ASSERT_EQ(out, (std::vector<std::string>{"parent-begin", "child-begin", "child-end", "parent-after-child"}));
        ASSERT_EQ(a - a0, 4);
        ASSERT_EQ(b - b0, 4);
    }
    EXPECT_EQ(routine_frames::HeapBlocks(), held) << "a steady stream of routines takes no new frames";
    EXPECT_EQ(eng.routines().runningCount(), 0u);
}
