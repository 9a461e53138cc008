/*
 * Runs the tween system end to end against hand-stepped frames. Each test owns an Engine, starts
 * tweens that read and write local variables through lambdas, advances time with Frame or
 * RunFrames, then checks values, callback counts and handle state. Nothing moves by itself between
 * frames, so an expected value follows from frame count times frame length, the ease and the loop
 * settings. Only Kill, Complete and similar direct calls act at once. The lambdas hold references,
 * so the variables have to be alive in every frame that still runs their tween.
 */
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/routine/Routine.h"
#include "engine/tween/Tweens.h"

using namespace engine;

namespace {
// 1/8 s frames are exact in binary, so tween times land exactly on the points checked.
constexpr float kFrame = 0.125f;

// Has no behaviour of its own; it exists because StartRoutine is called on a component.
struct Host : Component {
    ENGINE_COMPONENT(Host)
};

// Samples a float once per fixed step, which shows the order of FixedUpdate and the fixed tween
// update. FixedUpdate dereferences both pointers unchecked, so they must be set before the first
// fixed step runs.
struct Probe : Component {
    ENGINE_COMPONENT(Probe)
    float* value = nullptr;
    std::vector<float>* seen = nullptr;
    void FixedUpdate() override { seen->push_back(*value); }
};

// Captures v by reference in both lambdas, so the tween works on the caller's variable and not on
// a copy. No ease is set here: a test that checks a value part of the way must either chain
// SetEase or count on the default ease.
Tween FloatTween(float& v, float end, float duration) {
    return Tweens::To([&v] { return v; }, [&v](float x) { v = x; }, end, duration);
}

// One row of the loop table: the value is checked once in mid-play at `at`, and again after all
// loops have ended.
struct LoopCase {
    LoopType type;
    int loops;
    float at;        // seconds
    float expected;  // 0 -> 10 over 1 s, linear
    float end;
};
}  // namespace

TEST(Tween, ReachesKnownValuesAndCompletesOnce) {
    Engine eng;
    float v = 0.f;
    int completes = 0, updates = 0;
    Tween t =
        FloatTween(v, 10.f, 1.f).SetEase(Ease::Linear).OnUpdate([&] { ++updates; }).OnComplete([&] { ++completes; });
    // 4 x 0.125 s is 0.5 s, half of the duration, so the linear value is 5.
    eng.RunFrames(4, kFrame);
    EXPECT_FLOAT_EQ(v, 5.f);
    EXPECT_TRUE(t.IsActive());
    eng.RunFrames(4, kFrame);
    EXPECT_FLOAT_EQ(v, 10.f);
    EXPECT_EQ(completes, 1);
    // One update per frame, 8 x 0.125 s = 1 s, and the completing frame counts as an update too.
    EXPECT_EQ(updates, 8);
    EXPECT_FALSE(t.IsActive());
    eng.RunFrames(4, kFrame);
    EXPECT_EQ(completes, 1);
    EXPECT_EQ(Tweens::ActiveCount(), 0);
}

TEST(Tween, DefaultEaseIsOutQuadAndAProjectSetting) {
    Engine eng;
    float a = 0.f, b = 0.f;
    FloatTween(a, 1.f, 1.f);
    // The default is taken when a tween is created: a was made before this call and keeps OutQuad,
    // b is made after it and gets InQuad.
    Tweens::SetDefaultEase(Ease::InQuad);
    FloatTween(b, 1.f, 1.f);
    // Put back before any frame runs, so b reaching 0.25 proves that its ease was not looked up at
    // the first update.
    Tweens::SetDefaultEase(Ease::OutQuad);
    eng.RunFrames(4, kFrame);
    // Half way through, OutQuad gives 1 - 0.5 * 0.5 = 0.75 and InQuad gives 0.5 * 0.5 = 0.25.
    EXPECT_FLOAT_EQ(a, 0.75f);
    EXPECT_FLOAT_EQ(b, 0.25f);
}

TEST(Tween, DelayWaitsAndTheStartValueIsReadWhenPlayingBegins) {
    Engine eng;
    float v = 0.f;
    bool started = false;
    FloatTween(v, 10.f, 1.f).SetEase(Ease::Linear).SetDelay(0.25f).OnStart([&] { started = true; });
    eng.RunFrames(1, kFrame);
    EXPECT_FALSE(started);
    v = 2.f;                   // changed during the delay: the tween starts from here
    eng.RunFrames(3, kFrame);  // 0.5 s: 0.25 s past the delay
    EXPECT_TRUE(started);
    // The range is now 2 to 10, and a quarter of the duration has played: 2 + 8 * 0.25 = 4. Had
    // the start been read at creation, the result would be 2.5.
    EXPECT_FLOAT_EQ(v, 2.f + 8.f * 0.25f);
}

TEST(Tween, RelativeEndIsAnOffset) {
    Engine eng;
    float v = 3.f;
    // The end is the start plus the offset, 3 + 10 = 13. The ease can stay at the default since
    // only the final value is checked.
    FloatTween(v, 10.f, 0.5f).SetRelative();
    eng.RunFrames(4, kFrame);
    EXPECT_FLOAT_EQ(v, 13.f);
}

TEST(Tween, LoopTypesPlayAndEndAsExpected) {
    // At 1.25 s the second loop is a quarter done. Restart begins again from 0 and gives 2.5, Yoyo
    // runs back from 10 and gives 7.5, Incremental goes on from 10 and gives 12.5. Yoyo ends at 10
    // after an odd number of loops and at 0 after an even one; Incremental ends at loops x 10.
    const LoopCase cases[] = {
        {LoopType::Restart, 3, 1.25f, 2.5f, 10.f},   {LoopType::Yoyo, 3, 1.25f, 7.5f, 10.f},
        {LoopType::Yoyo, 2, 1.75f, 2.5f, 0.f},       {LoopType::Incremental, 3, 1.25f, 12.5f, 30.f},
        {LoopType::Incremental, 2, 0.5f, 5.f, 20.f}, {LoopType::Restart, 1, 0.75f, 7.5f, 10.f},
    };
    for (const LoopCase& c : cases) {
        Engine eng;
        float v = 0.f;
        int steps = 0, completes = 0;
        Tween t = FloatTween(v, 10.f, 1.f)
                      .SetEase(Ease::Linear)
                      .SetLoops(c.loops, c.type)
                      .OnStepComplete([&] { ++steps; })
                      .OnComplete([&] { ++completes; });
        // The times are multiples of 1/8 s, so the division is exact and the cast drops nothing:
        // 1.25 / 0.125 = 10 frames.
        eng.RunFrames(static_cast<int>(c.at / kFrame), kFrame);
        EXPECT_FLOAT_EQ(v, c.expected) << "loop type " << int(c.type) << " x" << c.loops << " at " << c.at;
        // Runs the full length of all loops on top of the time already played, so the surplus
        // frames also show that the end value holds and the callbacks don't repeat.
        eng.RunFrames(static_cast<int>(c.loops / kFrame), kFrame);
        EXPECT_FLOAT_EQ(v, c.end) << "loop type " << int(c.type) << " x" << c.loops << " at the end";
        EXPECT_EQ(steps, c.loops);
        EXPECT_EQ(completes, 1);
        EXPECT_FALSE(t.IsActive());
    }
}

TEST(Tween, InfiniteYoyoKeepsGoingInsideItsRange) {
    Engine eng;
    float v = 0.f;
    Tween t = FloatTween(v, 1.f, 0.5f).SetEase(Ease::Linear).SetLoops(-1, LoopType::Yoyo);
    // Each bound starts at the opposite end of the range, so the first samples replace it.
    float lo = 1.f, hi = 0.f;
    // 200 frames of 1/60 s are about 3.33 s, which holds six whole loops of 0.5 s and part of a
    // seventh; hence the lower limit of 6 below.
    for (int i = 0; i < 200; ++i) {
        eng.Frame(1.f / 60.f);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    EXPECT_TRUE(t.IsActive());
    EXPECT_GE(lo, 0.f);
    EXPECT_LE(hi, 1.f);
    EXPECT_LT(lo, 0.05f);
    EXPECT_GT(hi, 0.95f);
    EXPECT_GE(t.CompletedLoops(), 6);
    t.Complete();  // ends at the end of the current loop
    EXPECT_FALSE(t.IsActive());
    // Which end it lands on depends on whether the current loop runs forward or back, so both are
    // accepted.
    EXPECT_TRUE(v == 0.f || v == 1.f) << v;
}

TEST(Tween, KillWithoutCompletingKeepsTheValueAndSkipsOnComplete) {
    Engine eng;
    float v = 0.f;
    int completes = 0;
    Tween t = FloatTween(v, 10.f, 1.f).SetEase(Ease::Linear).OnComplete([&] { ++completes; });
    eng.RunFrames(2, kFrame);
    t.Kill();
    EXPECT_FALSE(t.IsActive());
    // Ten frames are more than the 0.75 s the tween had left, so a tween that was still alive
    // would have reached 10 and completed.
    eng.RunFrames(10, kFrame);
    EXPECT_FLOAT_EQ(v, 2.5f);
    EXPECT_EQ(completes, 0);

    Tween u = FloatTween(v, 20.f, 1.f).OnComplete([&] { ++completes; });
    eng.RunFrames(1, kFrame);
    // With true the tween is finished before it is removed: the end value is written and
    // OnComplete fires inside this call, without another frame.
    u.Kill(true);
    EXPECT_FLOAT_EQ(v, 20.f);
    EXPECT_EQ(completes, 1);
    u.Kill(true);  // stale handle: nothing happens
    EXPECT_EQ(completes, 1);
}

TEST(Tween, CompleteBeforeItStartedJumpsToTheEnd) {
    Engine eng;
    float v = 1.f;
    int completes = 0;
    Tween t = FloatTween(v, 4.f, 2.f).SetDelay(5.f).OnComplete([&] { ++completes; });
    // No frame has run and the 5 s delay is untouched, yet Complete writes the end value and fires
    // the callback at once.
    t.Complete();
    EXPECT_FLOAT_EQ(v, 4.f);
    EXPECT_EQ(completes, 1);
    EXPECT_FALSE(t.IsActive());
}

TEST(Tween, PauseStopsTimeAndPlayResumes) {
    Engine eng;
    float v = 0.f;
    Tween t = FloatTween(v, 1.f, 1.f).SetEase(Ease::Linear);
    eng.RunFrames(2, kFrame);
    t.Pause();
    EXPECT_FALSE(t.IsPlaying());
    // Half a second passes while paused. The value stays at 0.25, and after Play it goes on from
    // there instead of catching up.
    eng.RunFrames(4, kFrame);
    EXPECT_FLOAT_EQ(v, 0.25f);
    t.Play();
    eng.RunFrames(2, kFrame);
    EXPECT_FLOAT_EQ(v, 0.5f);
}

TEST(Tween, UnscaledTweensRunWhileTimeScaleIsZero) {
    Engine eng;
    float game = 0.f, real = 0.f;
    bool called = false, realCalled = false;
    FloatTween(game, 1.f, 1.f).SetEase(Ease::Linear);
    // The true here, like the last argument of the second DelayedCall, selects unscaled time.
    FloatTween(real, 1.f, 1.f).SetEase(Ease::Linear).SetUpdate(true);
    Tweens::DelayedCall(0.5f, [&] { called = true; });
    Tweens::DelayedCall(
        0.5f, [&] { realCalled = true; }, true);
    Time::SetTimeScale(0.f);
    eng.RunFrames(4, kFrame);
    EXPECT_FLOAT_EQ(game, 0.f);
    EXPECT_FLOAT_EQ(real, 0.5f);
    EXPECT_FALSE(called);
    EXPECT_TRUE(realCalled);
    // At scale 2, two frames add 0.5 s of game time but only 0.25 s of real time. The scaled call
    // waited out the zero scale and becomes due exactly now.
    Time::SetTimeScale(2.f);
    eng.RunFrames(2, kFrame);
    EXPECT_FLOAT_EQ(game, 0.5f);
    EXPECT_FLOAT_EQ(real, 0.75f);
    EXPECT_TRUE(called);
}

TEST(Tween, FixedStepTweensAdvanceByWholeFixedSteps) {
    Engine eng;  // fixed step 0.02 s
    float fixed = 0.f, frame = 0.f;
    std::vector<float> seenInFixedUpdate;
    auto* go = GameObject::Create("probe");
    auto* probe = go->AddComponent<Probe>();
    probe->value = &fixed;
    probe->seen = &seenInFixedUpdate;
    FloatTween(fixed, 1.f, 1.f).SetEase(Ease::Linear).SetUpdate(UpdateType::Fixed);
    FloatTween(frame, 1.f, 1.f).SetEase(Ease::Linear);
    eng.Frame(0.05f);  // two fixed steps, 0.01 s left in the accumulator
    // Only whole steps count: 2 x 0.02 = 0.04, while the per-frame tween takes the full 0.05. The
    // checks use a tolerance because 0.02 has no exact binary form.
    EXPECT_NEAR(fixed, 0.04f, 1e-6);
    EXPECT_NEAR(frame, 0.05f, 1e-6);
    // Each FixedUpdate sees the value of the previous step's tween update.
    ASSERT_EQ(seenInFixedUpdate.size(), 2u);
    EXPECT_NEAR(seenInFixedUpdate[0], 0.f, 1e-6);
    EXPECT_NEAR(seenInFixedUpdate[1], 0.02f, 1e-6);
    eng.Frame(0.01f);  // completes the third step
    EXPECT_NEAR(fixed, 0.06f, 1e-6);
}

TEST(Tween, LinkedObjectDestroyedKillsTheTweenWithoutCompleting) {
    Engine eng;
    auto* go = GameObject::Create("linked");
    float v = 0.f;
    int completes = 0;
    Tween t = FloatTween(v, 1.f, 1.f).SetLink(go).OnComplete([&] { ++completes; });
    eng.RunFrames(2, kFrame);
    // The value must not move after this point, not even in the frame that handles the destroyed
    // object.
    float before = v;
    Destroy(go);
    eng.RunFrames(1, kFrame);
    EXPECT_FALSE(t.IsActive());
    eng.RunFrames(10, kFrame);
    EXPECT_FLOAT_EQ(v, before);
    EXPECT_EQ(completes, 0);
}

TEST(Tween, LinkBehavioursForInactiveObjects) {
    Engine eng;
    auto* go = GameObject::Create("linked");
    float paused = 0.f, killed = 0.f, plays = 0.f;
    // Three links to one object, told apart by what happens while it is inactive: the first holds
    // and later resumes, the second ends for good, the third, with the default behaviour, plays
    // on.
    Tween p = FloatTween(paused, 1.f, 1.f).SetEase(Ease::Linear).SetLink(go, LinkBehaviour::PauseOnDisable);
    Tween k = FloatTween(killed, 1.f, 1.f).SetEase(Ease::Linear).SetLink(go, LinkBehaviour::KillOnDisable);
    Tween d = FloatTween(plays, 1.f, 1.f).SetEase(Ease::Linear).SetLink(go);
    eng.RunFrames(2, kFrame);
    go->SetActive(false);
    eng.RunFrames(2, kFrame);
    EXPECT_FLOAT_EQ(paused, 0.25f);
    EXPECT_FALSE(k.IsActive());
    EXPECT_FLOAT_EQ(killed, 0.25f);
    EXPECT_FLOAT_EQ(plays, 0.5f);
    go->SetActive(true);
    eng.RunFrames(2, kFrame);
    // 0.25 s before the pause plus 0.25 s after it; the 0.25 s spent inactive is not made up.
    EXPECT_FLOAT_EQ(paused, 0.5f);
    EXPECT_TRUE(p.IsActive());
    EXPECT_TRUE(d.IsActive());
}

TEST(Tween, KillAndFindByTarget) {
    Engine eng;
    int a = 0, b = 0;
    float x = 0.f, y = 0.f, z = 0.f;
    // Only the addresses of a and b matter, as keys that group tweens; the integers are never
    // read.
    FloatTween(x, 1.f, 1.f).SetTarget(&a);
    FloatTween(y, 1.f, 1.f).SetTarget(&a);
    Tween other = FloatTween(z, 1.f, 1.f).SetTarget(&b);
    EXPECT_TRUE(Tweens::IsTweening(&a));
    EXPECT_EQ(Tweens::TweensOf(&a).size(), 2u);
    // Kill by target returns how many tweens it ended. It comes before the first frame, so x is
    // still 0 later.
    EXPECT_EQ(Tweens::Kill(&a), 2);
    EXPECT_FALSE(Tweens::IsTweening(&a));
    EXPECT_TRUE(other.IsActive());
    eng.RunFrames(2, kFrame);
    EXPECT_FLOAT_EQ(x, 0.f);
    EXPECT_GT(z, 0.f);
    EXPECT_EQ(Tweens::Complete(&b), 1);
    EXPECT_FLOAT_EQ(z, 1.f);
}

TEST(Tween, CallbacksMayKillAndCreateTweens) {
    Engine eng;
    float v = 0.f, w = 0.f, chained = 0.f;
    Tween victim = FloatTween(w, 1.f, 1.f);
    // Changes the set of tweens from inside the update pass. OnUpdate runs in both frames, so its
    // second Kill goes through a handle that is already dead and must do nothing.
    Tween t = FloatTween(v, 1.f, 0.25f).OnUpdate([&] { victim.Kill(); }).OnComplete([&] {
        FloatTween(chained, 1.f, 0.25f).SetEase(Ease::Linear);
    });
    eng.RunFrames(2, kFrame);
    EXPECT_FALSE(victim.IsActive());
    EXPECT_FALSE(t.IsActive());
    EXPECT_FLOAT_EQ(chained, 0.f);  // made during the pass: starts on the next one
    eng.RunFrames(1, kFrame);
    // One frame of 0.125 s is half of the chained tween's 0.25 s.
    EXPECT_FLOAT_EQ(chained, 0.5f);
}

TEST(Tween, CallbackExceptionIsLoggedAndTheFrameGoesOn) {
    Engine eng;
    Log::SetQuiet(true);
    float v = 0.f;
    int exceptions = 0;
    int hook = Log::AddHook([&](LogLevel level, std::string_view) { exceptions += level == LogLevel::Exception; });
    FloatTween(v, 1.f, 0.25f).OnUpdate([] { throw std::runtime_error("bad callback"); });
    eng.RunFrames(2, kFrame);
    // The hook captures a local counter by reference, so it is removed before the test ends.
    Log::RemoveHook(hook);
    Log::SetQuiet(false);
    // One exception for each of the two frames: a throwing callback neither ends the tween nor
    // keeps it from reaching its end value.
    EXPECT_EQ(exceptions, 2);
    EXPECT_FLOAT_EQ(v, 1.f);
}

TEST(Tween, ColourAndFade) {
    Engine eng;
    Color c(0.f, 0.f, 0.f, 1.f);
    auto get = [&] { return c; };
    auto set = [&](Color x) { c = x; };
    Tweens::ColorTo(get, set, Color(1.f, 0.5f, 0.f, 0.f), 1.f).SetEase(Ease::Linear);
    eng.RunFrames(4, kFrame);
    EXPECT_FLOAT_EQ(c.r, 0.5f);
    EXPECT_FLOAT_EQ(c.g, 0.25f);
    EXPECT_FLOAT_EQ(c.a, 0.5f);
    // Ends the first tween half way; otherwise it would go on writing c together with the fade.
    Tweens::KillAll();
    c = Color(0.2f, 0.3f, 0.4f, 1.f);
    Tweens::Fade(get, set, 0.f, 0.5f).SetEase(Ease::Linear);
    eng.RunFrames(2, kFrame);
    // Fade moves only alpha, from 1 half way to 0, and leaves the other three channels as they
    // were.
    EXPECT_EQ(c, Color(0.2f, 0.3f, 0.4f, 0.5f));
}

namespace {
// Records the frame number on both sides of the await, so one entry means still waiting and two
// mean resumed. The vector is held by reference and must outlive the routine.
Routine AwaitTween(Tween t, std::vector<uint64_t>& frames) {
    frames.push_back(Time::frameCount());
    co_await t;
    frames.push_back(Time::frameCount());
}
}  // namespace

TEST(Tween, RoutineAwaitsCompletion) {
    Engine eng;
    auto* host = GameObject::Create("host")->AddComponent<Host>();
    float v = 0.f;
    uint64_t completedAt = 0;
    Tween t = FloatTween(v, 1.f, 0.5f).OnComplete([&] { completedAt = Time::frameCount(); });
    std::vector<uint64_t> frames;
    host->StartRoutine(AwaitTween(t, frames));
    // StartRoutine runs the body up to its first suspension right away, so one entry exists before
    // any frame.
    ASSERT_EQ(frames.size(), 1u);
    eng.RunFrames(6, kFrame);
    // 0.5 s takes 4 frames of 0.125 s, and the first frame is number 1.
    ASSERT_EQ(completedAt, 4u);
    ASSERT_EQ(frames.size(), 2u);
    // Tweens run after the frame's routines, so the routine sees the end on the next frame.
    EXPECT_EQ(frames[1], completedAt + 1);
    EXPECT_FLOAT_EQ(v, 1.f);

    // An already finished tween does not suspend the routine at all.
    frames.clear();
    host->StartRoutine(AwaitTween(t, frames));
    EXPECT_EQ(frames.size(), 2u);
}

TEST(Tween, HandlesAreWeakAcrossSlotReuse) {
    Engine eng;
    float v = 0.f;
    Tween first = FloatTween(v, 1.f, 0.1f);
    first.Kill();
    Tween second = FloatTween(v, 1.f, 1.f);
    // Both handles carry the same index, so the index alone can't tell them apart; the old handle
    // must still read as dead.
    EXPECT_EQ(first.id().index, second.id().index);  // the slot is pooled
    EXPECT_FALSE(first.IsActive());
    // Killing through the old handle must not reach the tween that now occupies its slot.
    first.Kill();
    EXPECT_TRUE(second.IsActive());
    EXPECT_FALSE(Tween().IsActive());
}

TEST(Tween, CurveEase) {
    Engine eng;
    float v = 0.f;
    FloatTween(v, 10.f, 1.f).SetEase(Curve::Linear(0.f, 0.f, 1.f, 0.5f));  // only half way
    eng.RunFrames(8, kFrame);
    // The curve ends at 0.5, so the tween ends at 0.5 * 10 = 5: the final value also goes through
    // the ease and is not forced to the end value.
    EXPECT_FLOAT_EQ(v, 5.f);
}

TEST(Tween, TweensMadeWhereKilledOnesWereEachDriveTheirOwnValue) {
    // Drivers reuse the memory of ended ones: a new tween must never share a driver with a live
    // one, whatever kind it is.
    Engine eng;
    constexpr int kCount = 48;
    std::vector<float> values(kCount, 0.f), again(kCount, 0.f);
    std::vector<Vec3> points(kCount, Vec3(0.f));
    std::vector<Tween> tweens;
    for (int i = 0; i < kCount; ++i)
        tweens.push_back(FloatTween(values[static_cast<size_t>(i)], float(i + 1), 1.f).SetEase(Ease::Linear));
    eng.RunFrames(2);
    // Ends every second tween, which leaves freed drivers lying between live ones.
    for (int i = 0; i < kCount; i += 2) tweens[static_cast<size_t>(i)].Kill();
    eng.RunFrames(1);
    std::vector<float> killedAt(kCount);
    // Only the even entries are filled. They are read after a further frame, so that a killed
    // tween still writing would show up as a change later.
    for (int i = 0; i < kCount; i += 2) killedAt[static_cast<size_t>(i)] = values[static_cast<size_t>(i)];
    // The same kind and another kind of driver in the freed memory, each on its own target.
    for (int i = 0; i < kCount; i += 2) {
        const size_t k = static_cast<size_t>(i);
        // Two new tweens for each killed one, 48 for 24 freed places, so some of them need room
        // beyond the places just freed.
        FloatTween(again[k], float(100 + i), 0.5f);
        Vec3& p = points[k];
        Tweens::To([&p] { return p; }, [&p](Vec3 v) { p = v; }, Vec3(float(i), 1.f, -1.f), 0.5f);
    }
    eng.RunFrames(90);
    for (int i = 0; i < kCount; ++i) {
        const size_t k = static_cast<size_t>(i);
        if (i % 2 == 0) {
            EXPECT_FLOAT_EQ(values[k], killedAt[k]) << "killed tween " << i << " moved on";
            EXPECT_FLOAT_EQ(again[k], float(100 + i)) << "new tween " << i;
            EXPECT_EQ(points[k], Vec3(float(i), 1.f, -1.f)) << "new tween " << i;
        } else {
            EXPECT_FLOAT_EQ(values[k], float(i + 1)) << "live tween " << i;
            // No tween was ever started on the odd entries, so a value other than 0 means that a
            // driver wrote to the wrong target.
            EXPECT_FLOAT_EQ(again[k], 0.f) << "tween " << i << " wrote a value it does not own";
            EXPECT_EQ(points[k], Vec3(0.f)) << "tween " << i << " wrote a point it does not own";
        }
    }
}
