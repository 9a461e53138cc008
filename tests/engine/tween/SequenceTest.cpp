/*
 * Builds sequences out of linear tweens on local floats, steps the engine in equal frames and
 * compares the floats with the place the timeline has reached. Each item gets its place when it is
 * added, and the sequence then plays its children, calls its callbacks and applies its own loops
 * and ease on top. Because the tweens and callbacks refer to locals by reference, those have to
 * stay alive while the sequence plays.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/tween/Tweens.h"

using namespace engine;

namespace {
// An eighth of a second is exact in binary, so sums of frames carry no rounding error and land
// exactly on the borders between items.
constexpr float kFrame = 0.125f;

// Linear easing makes the value proportional to the elapsed time, so expected values can be read
// off the timeline. The start value comes from the getter, which lets a later tween on the same
// float go on from where an earlier one ended.
Tween Linear(float& v, float end, float duration) {
    return Tweens::To([&v] { return v; }, [&v](float x) { v = x; }, end, duration).SetEase(Ease::Linear);
}
}  // namespace

TEST(Sequence, AppendJoinInsertAndIntervalsPlaceTweensOnATimeline) {
    Engine eng;
    float x = 0.f, y = 0.f, z = 0.f;
    std::vector<float> calledAt;
    Sequence s = Tweens::NewSequence();
    s.Append(Linear(x, 1.f, 1.f))             // [0, 1]
        .Join(Linear(y, 1.f, 0.5f))           // [0, 0.5]
        .AppendInterval(0.5f)                 // to 1.5
        .Append(Linear(x, 3.f, 1.f))          // [1.5, 2.5], starts from x = 1
        .Insert(0.25f, Linear(z, 1.f, 0.5f))  // [0.25, 0.75]
        .AppendCallback([&] { calledAt.push_back(Time::time()); });
    // Insert leaves the end of the timeline alone, so the callback added after it lands at 2.5 and
    // not at 0.75.
    EXPECT_FLOAT_EQ(s.Duration(), 2.5f);
    // z began at 0.25, so half of its 0.5 s is over; y has just ended.
    eng.RunFrames(4, kFrame);  // 0.5 s
    EXPECT_FLOAT_EQ(x, 0.5f);
    EXPECT_FLOAT_EQ(y, 1.f);
    EXPECT_FLOAT_EQ(z, 0.5f);
    eng.RunFrames(6, kFrame);  // 1.25 s
    EXPECT_FLOAT_EQ(x, 1.f);
    EXPECT_FLOAT_EQ(z, 1.f);
    // Half of the second x tween: 1 + (3 - 1) * 0.5 = 2.
    eng.RunFrames(6, kFrame);  // 2.0 s
    EXPECT_FLOAT_EQ(x, 2.f);
    EXPECT_TRUE(calledAt.empty());
    EXPECT_TRUE(s.IsActive());
    eng.RunFrames(4, kFrame);  // 2.5 s
    EXPECT_FLOAT_EQ(x, 3.f);
    ASSERT_EQ(calledAt.size(), 1u);
    EXPECT_FLOAT_EQ(calledAt[0], 2.5f);
    EXPECT_FALSE(s.IsActive());
}

TEST(Sequence, CallbacksAndChildCompletionsFireInTimeOrder) {
    Engine eng;
    float v = 0.f;
    std::vector<std::string> log;
    Sequence s = Tweens::NewSequence();
    s.AppendCallback([&] { log.push_back("begin"); })
        .Append(Linear(v, 1.f, 0.5f).OnComplete([&] { log.push_back("child done"); }))
        .InsertCallback(0.25f, [&] { log.push_back("quarter"); })
        .AppendCallback([&] { log.push_back("end"); })
        .OnComplete([&] { log.push_back("sequence done"); });
    eng.RunFrames(1, kFrame);
    EXPECT_EQ(log, (std::vector<std::string>{"begin"}));
    eng.RunFrames(8, kFrame);
    EXPECT_EQ(log, (std::vector<std::string>{"begin", "quarter", "child done", "end", "sequence done"}));
}

TEST(Sequence, RestartLoopsRewindEveryTween) {
    Engine eng;
    float x = 0.f, y = 0.f;
    int ends = 0, steps = 0, completes = 0;
    Sequence s = Tweens::NewSequence();
    s.Append(Linear(x, 1.f, 0.5f))
        .Append(Linear(y, 1.f, 0.5f))
        .AppendCallback([&] { ++ends; })
        .SetLoops(2)
        .OnStepComplete([&] { ++steps; })
        .OnComplete([&] { ++completes; });
    eng.RunFrames(6, kFrame);  // 0.75: second half of the first loop
    EXPECT_FLOAT_EQ(x, 1.f);
    EXPECT_FLOAT_EQ(y, 0.5f);
    // The new loop puts y back to 0 although its turn comes only at 0.5 of the loop.
    eng.RunFrames(4, kFrame);  // 1.25: first quarter of the second loop
    EXPECT_FLOAT_EQ(x, 0.5f);
    EXPECT_FLOAT_EQ(y, 0.f);
    eng.RunFrames(6, kFrame);
    EXPECT_FLOAT_EQ(x, 1.f);
    EXPECT_FLOAT_EQ(y, 1.f);
    // The callback and the step event fire once per loop, the last one included, while completion
    // fires once for the whole sequence.
    EXPECT_EQ(ends, 2);
    EXPECT_EQ(steps, 2);
    EXPECT_EQ(completes, 1);
    EXPECT_FALSE(s.IsActive());
}

TEST(Sequence, YoyoPlaysBackAndEndsAtTheStart) {
    Engine eng;
    float x = 0.f, y = 0.f;
    Sequence s = Tweens::NewSequence();
    s.Append(Linear(x, 1.f, 0.5f)).Append(Linear(y, 1.f, 0.5f)).SetLoops(2, LoopType::Yoyo);
    // On the way back the timeline position is 2 - 1.25 = 0.75: x is still at its end and y is
    // half undone.
    eng.RunFrames(10, kFrame);  // 1.25: back at 0.75 of the timeline
    EXPECT_FLOAT_EQ(x, 1.f);
    EXPECT_FLOAT_EQ(y, 0.5f);
    eng.RunFrames(3, kFrame);  // 1.625: back at 0.375
    EXPECT_FLOAT_EQ(x, 0.75f);
    EXPECT_FLOAT_EQ(y, 0.f);
    eng.RunFrames(3, kFrame);
    EXPECT_FLOAT_EQ(x, 0.f);
    EXPECT_FLOAT_EQ(y, 0.f);
    EXPECT_FALSE(s.IsActive());
}

TEST(Sequence, ChildDelaysAndLoopsTakeTimeInTheSequence) {
    Engine eng;
    float a = 0.f, b = 0.f;
    Sequence s = Tweens::NewSequence();
    // The delay counts once and not per loop: 0.25 + 2 * 0.25 = 0.75.
    s.Append(Linear(a, 1.f, 0.25f).SetDelay(0.25f).SetLoops(2, LoopType::Yoyo))  // [0, 0.75]
        .Append(Linear(b, 1.f, 0.25f));                                          // [0.75, 1]
    EXPECT_FLOAT_EQ(s.Duration(), 1.f);
    eng.RunFrames(3, kFrame);  // 0.375: 0.125 into the first loop
    EXPECT_FLOAT_EQ(a, 0.5f);
    eng.RunFrames(2, kFrame);  // 0.625: half way back
    EXPECT_FLOAT_EQ(a, 0.5f);
    EXPECT_FLOAT_EQ(b, 0.f);
    eng.RunFrames(2, kFrame);  // 0.875
    EXPECT_FLOAT_EQ(a, 0.f);
    EXPECT_FLOAT_EQ(b, 0.5f);
}

TEST(Sequence, NestedSequencesPlayInsideTheirParent) {
    Engine eng;
    float a = 0.f, b = 0.f;
    Sequence inner = Tweens::NewSequence();
    // The loops are set before the sequence is appended, and both count in the parent: 0.25 + 2 *
    // 0.5 + 0.25 = 1.5.
    inner.Append(Linear(a, 1.f, 0.5f)).SetLoops(2);
    Sequence outer = Tweens::NewSequence();
    outer.AppendInterval(0.25f).Append(inner).Append(Linear(b, 1.f, 0.25f));
    EXPECT_FLOAT_EQ(outer.Duration(), 1.5f);
    eng.RunFrames(4, kFrame);  // inner at 0.25 of its first loop
    EXPECT_FLOAT_EQ(a, 0.5f);
    eng.RunFrames(4, kFrame);  // inner at 0.25 of its second loop
    EXPECT_FLOAT_EQ(a, 0.5f);
    eng.RunFrames(4, kFrame);
    EXPECT_FLOAT_EQ(a, 1.f);
    EXPECT_FLOAT_EQ(b, 1.f);
    EXPECT_FALSE(inner.IsActive());
}

TEST(Sequence, KillEndsTheChildrenWithoutCompletion) {
    Engine eng;
    float v = 0.f;
    int completes = 0;
    Tween child = Linear(v, 1.f, 1.f).OnComplete([&] { ++completes; });
    Sequence s = Tweens::NewSequence();
    s.Append(child).OnComplete([&] { ++completes; });
    eng.RunFrames(2, kFrame);
    Log::SetQuiet(true);
    // The handle still names the tween after Append, but from then on its life is tied to the
    // sequence.
    child.Kill();  // played by the sequence: ignored with a warning
    Log::SetQuiet(false);
    EXPECT_TRUE(child.IsActive());
    s.Kill();
    EXPECT_FALSE(child.IsActive());
    eng.RunFrames(10, kFrame);
    // v keeps the value of the last frame before the kill, 2 * 0.125; it neither jumps to the end
    // nor goes back.
    EXPECT_FLOAT_EQ(v, 0.25f);
    EXPECT_EQ(completes, 0);
    EXPECT_EQ(Tweens::ActiveCount(), 0);
}

TEST(Sequence, CompleteJumpsEveryTweenToItsEnd) {
    Engine eng;
    float x = 0.f, y = 0.f;
    int calls = 0;
    Sequence s = Tweens::NewSequence();
    s.Append(Linear(x, 2.f, 1.f)).Append(Linear(y, 3.f, 1.f)).AppendCallback([&] { ++calls; });
    eng.RunFrames(1, kFrame);
    // Called at 0.125, before y has begun, so Complete also has to carry out tweens and callbacks
    // whose turn has not come.
    s.Complete();
    EXPECT_FLOAT_EQ(x, 2.f);
    EXPECT_FLOAT_EQ(y, 3.f);
    EXPECT_EQ(calls, 1);
}

TEST(Sequence, SequenceEaseShapesTheTimeline) {
    Engine eng;
    float v = 0.f;
    Sequence s = Tweens::NewSequence();
    s.Append(Linear(v, 1.f, 1.f)).SetEase(Ease::InQuad);
    eng.RunFrames(4, kFrame);
    // At half time the ease puts the timeline at 0.5 * 0.5 = 0.25, and the linear child follows
    // it.
    EXPECT_FLOAT_EQ(v, 0.25f);
}

// A tween of no length sits at one point of the timeline: it sets its end value and completes
// when the sequence reaches that point (not before it), and again on every restart loop.
TEST(Sequence, ZeroLengthTweensPlayWhenTheTimelineReachesThem) {
    struct Case {
        const char* name;
        float at;  // where the zero-length tween sits
        int loops;
    };
    const Case cases[] = {{"at the start", 0.f, 1},
                          {"in the middle", 0.5f, 1},
                          {"at the end", 1.f, 1},
                          {"in the middle, looping", 0.5f, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine eng;
        float fill = 0.f;
        int completes = 0;
        Sequence s = Tweens::NewSequence();
        // Both tweens write the same float: one raises it to 1, the next drops it to 0 in no time.
        // With at = 0 the rise has no length either, and only playing the two in the order they
        // were added leaves 0.
        s.Append(Linear(fill, 1.f, c.at))
            .Append(Linear(fill, 0.f, 0.f).OnComplete([&] { ++completes; }))
            .AppendInterval(1.f - c.at)
            .SetLoops(c.loops);
        for (int loop = 0; loop < c.loops; ++loop) {
            // Just before the point: the rise is still playing and the drop has not happened.
            if (c.at > 0.f) {
                // For 0.5 this runs 3 frames, leaving fill at 0.75; the single frame after it
                // reaches the point.
                eng.RunFrames(static_cast<int>(c.at / kFrame) - 1, kFrame);
                EXPECT_GT(fill, 0.f) << "loop " << loop;
                EXPECT_EQ(completes, loop) << "loop " << loop;
                eng.RunFrames(1, kFrame);
            } else {
                eng.RunFrames(1, kFrame);
            }
            EXPECT_FLOAT_EQ(fill, 0.f) << "loop " << loop;
            EXPECT_EQ(completes, loop + 1) << "loop " << loop;
            // Each loop must use exactly 8 frames to stay in step with the timeline. At 0.5 that
            // is 3 + 1 + 4; at 0 the first frame was already spent above, so 7 remain; at 1 none
            // remain.
            eng.RunFrames(static_cast<int>((1.f - c.at) / kFrame) - (c.at > 0.f ? 0 : 1), kFrame);
            EXPECT_FLOAT_EQ(fill, 0.f) << "loop " << loop;
        }
        // Two frames past the end show that the drop does not play again.
        eng.RunFrames(2, kFrame);
        EXPECT_EQ(completes, c.loops);
        EXPECT_FALSE(s.IsActive());
    }
}

TEST(Sequence, ASequenceInAReusedSlotPlaysOnlyItsOwnItems) {
    // Slots keep a sequence's item storage for the next sequence: none of the old items may play.
    Engine eng;
    float a = 0.f, b = 0.f;
    int oldCalls = 0;
    Sequence first = Tweens::NewSequence();
    first.Append(Linear(a, 1.f, 1.f)).AppendCallback([&] { ++oldCalls; });
    const uint32_t slot = first.id().index;
    first.Kill();
    // The slot is asked for again only after a frame has run since the kill.
    eng.RunFrames(1, kFrame);
    Sequence second = Tweens::NewSequence();
    // Fatal on purpose: with a different slot the checks below would prove nothing about leftover
    // items.
    ASSERT_EQ(second.id().index, slot) << "the slot is pooled";
    second.Append(Linear(b, 1.f, 0.5f));
    EXPECT_FLOAT_EQ(second.Duration(), 0.5f);
    // Runs to 1.5 s, beyond the old callback's place at 1.0, so a leftover item would have had
    // time to fire.
    eng.RunFrames(12, kFrame);
    EXPECT_FLOAT_EQ(b, 1.f);
    EXPECT_FLOAT_EQ(a, 0.f);
    EXPECT_EQ(oldCalls, 0);
    EXPECT_FALSE(second.IsActive());
}
