/*
 * Feeds chosen frame lengths to an Engine and compares its clocks and fixed-step count with values
 * worked out from those lengths. Nothing waits for real time to pass, so the results depend on the
 * inputs alone.
 */
#include <gtest/gtest.h>

#include "../core/Recorder.h"
#include "engine/core/Random.h"

using namespace engine;

namespace {
struct StepCounter : Component {
    ENGINE_COMPONENT(StepCounter)
    int fixed = 0;
    std::vector<float> fixedDeltas;
    void FixedUpdate() override {
        ++fixed;
        fixedDeltas.push_back(Time::deltaTime());
    }
};
}  // namespace

struct FixedStepCase {
    float timeScale;
    std::vector<float> frames;
    int expectedSteps;
};

class FixedSteps : public ::testing::TestWithParam<FixedStepCase> {};

// For the uneven case, 0.05 s gives two steps and leaves 0.01 s; 0.001 s gives none; 0.03 s brings
// the rest to 0.041 s and gives two more, four in all. A higher time scale adds steps but leaves
// the step length at 0.02 s.
TEST_P(FixedSteps, CountMatchesAccumulatedGameTime) {
    const auto& p = GetParam();
    Engine eng;
    auto* c = GameObject::Create("c")->AddComponent<StepCounter>();
    Time::SetTimeScale(p.timeScale);
    for (float f : p.frames) eng.Frame(f);
    EXPECT_EQ(c->fixed, p.expectedSteps);
    for (float d : c->fixedDeltas) EXPECT_FLOAT_EQ(d, 0.02f) << "deltaTime inside FixedUpdate is the fixed step";
}

// Without the clamp the 5 s hitch would ask for 250 steps instead of 10.
INSTANTIATE_TEST_SUITE_P(Frames, FixedSteps,
                         ::testing::Values(FixedStepCase{1.f, {0.016f, 0.016f, 0.016f, 0.016f, 0.016f}, 4},  // 0.08 s
                                           FixedStepCase{1.f, {0.05f, 0.001f, 0.03f}, 4},  // 0.081 s, uneven
                                           FixedStepCase{0.f, {0.1f, 0.1f, 0.1f}, 0},      // paused game
                                           FixedStepCase{2.f, {0.02f, 0.02f, 0.02f}, 6},   // double speed
                                           FixedStepCase{1.f, {5.0f}, 10}));  // a hitch: clamped, never spirals

TEST(Time, ScaledAndUnscaledClocks) {
    Engine eng;
    Time::SetTimeScale(0.5f);
    eng.RunFrames(60, 1.f / 60.f);
    // The tolerance absorbs the rounding of 60 added float steps.
    EXPECT_NEAR(Time::time(), 0.5f, 1e-4);
    EXPECT_NEAR(Time::unscaledTime(), 1.f, 1e-4);
    EXPECT_NEAR(Time::realtimeSinceStartup(), 1.f, 1e-4);
    EXPECT_EQ(Time::frameCount(), 60u);
}

TEST(Time, VirtualClockIsDeterministic) {
    auto run = [] {
        Engine eng(EngineConfig{.headless = true, .fixedDeltaTime = 0.02f, .seed = 42});
        float sum = 0;
        for (int i = 0; i < 100; ++i) sum += Random::value();
        eng.RunFrames(30);
        return std::pair(sum, Time::time());
    };
    // Time and Random are reached through static calls, so equality needs the second Engine to
    // start both afresh; the floats are compared exactly.
    EXPECT_EQ(run(), run());
}
