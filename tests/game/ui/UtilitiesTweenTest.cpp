/*
 * Checks the helpers for particle sizes and for tweens. The curve helpers are tested directly on
 * values. The blink and the pulse each return a sequence that advances as the engine runs frames,
 * at 60 to the second, so those tests step a set number of frames and then read the colour or
 * scale left behind.
 */
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/tween/Tweens.h"
#include "game/ui/Utilities.h"

using game::Utilities;

namespace {

TEST(Utilities, LerpMinMaxCurveClampsItsFraction) {
    const engine::MinMaxFloat a(1.f, 2.f), b(3.f, 10.f);
    // The two bounds are blended separately: at 0.25, min is 1 + 0.25 * 2 = 1.5 and max is 2 +
    // 0.25 * 8 = 4. Fractions of 2 and -1 give the end values.
    const std::pair<float, engine::MinMaxFloat> cases[] = {
        {0.f, {1.f, 2.f}},    {1.f, {3.f, 10.f}}, {0.5f, {2.f, 6.f}},
        {0.25f, {1.5f, 4.f}}, {2.f, {3.f, 10.f}}, {-1.f, {1.f, 2.f}},
    };
    for (auto& [value, expected] : cases) {
        engine::MinMaxFloat r = Utilities::LerpMinMaxCurve(a, b, value);
        EXPECT_FLOAT_EQ(r.min, expected.min) << value;
        EXPECT_FLOAT_EQ(r.max, expected.max) << value;
    }
}

TEST(Utilities, SizeCurveRoundTrip) {
    engine::ParticleMainModule main;
    // Every component differs, so a swapped axis or a mix-up of minimum and maximum would show.
    Utilities::Set3DSizeCurveTFromVector3(main, {0.1f, 0.2f, 0.3f}, {1.f, 2.f, 3.f});
    engine::Vec3 mn, mx;
    Utilities::Get3DSizeCurveToVector3(main, mn, mx);
    EXPECT_EQ(mn, engine::Vec3(0.1f, 0.2f, 0.3f));
    EXPECT_EQ(mx, engine::Vec3(1.f, 2.f, 3.f));
}

TEST(Utilities, ColorBlinkRunsItsCyclesAndEndsOpaque) {
    engine::Engine eng;
    // Starts black with an alpha of -1, so the red check after the first frame proves that the
    // setter has already been called.
    engine::Color shown(0, 0, 0, -1);
    const engine::Color red(1.f, 0.f, 0.f, 1.f);
    engine::Sequence s = Utilities::DOColorBlink(
        red, 0.1f, 3, [&](engine::Color c) { shown = c; }, true);
    std::vector<float> perFrame;  // the colour a frame ends with is the one drawn
    // A cycle is 0.1 s out and 0.1 s back, 12 frames, so three take 36 and the rest is margin. The
    // index starts at 0: i == 5 is the state after 6 frames, or 0.1 s.
    for (int i = 0; i < 42; ++i) {
        eng.RunFrames(1);
        perFrame.push_back(shown.a);
        EXPECT_EQ(shown.r, 1.f);
        EXPECT_EQ(shown.g, 0.f);
        if (i == 5) {
            EXPECT_NEAR(shown.a, 0.f, 1e-4f) << "0.1 s: faded out";
        }
        if (i == 11) {
            EXPECT_NEAR(shown.a, 1.f, 1e-4f) << "0.2 s: back";
        }
        if (i == 30) {
            EXPECT_TRUE(s.IsActive()) << "three cycles take 0.6 s";
        }
    }
    EXPECT_FALSE(s.IsActive());
    EXPECT_NEAR(perFrame.back(), 1.f, 1e-4f);
    int minima = 0;
    // A dip is lower than the frame before and not above the one after, so a flat bottom counts
    // once. The first and last frames lack a neighbour and are skipped.
    for (size_t i = 1; i + 1 < perFrame.size(); ++i)
        minima += perFrame[i] < perFrame[i - 1] && perFrame[i] <= perFrame[i + 1] && perFrame[i] < 0.05f;
    EXPECT_EQ(minima, 3) << "one dip to transparent per cycle";
}

TEST(Utilities, LoopedPulseDipsAndSpringsBackForever) {
    engine::Engine eng;
    engine::GameObject* button = engine::GameObject::Create("Button");
    // A start scale other than 1 shows that the pulse returns to the object's own scale: 2 dips to
    // 1.85 and comes back to 2.
    button->transform().SetLocalScale(engine::Vec3(2.f));
    engine::Sequence s = Utilities::DOLoopedPulse(button->transform());
    eng.RunFrames(15);  // 0.25 s: at the bottom of the dip
    EXPECT_NEAR(button->transform().localScale().x, 1.85f, 1e-3f);
    EXPECT_FLOAT_EQ(button->transform().localScale().y, button->transform().localScale().x);
    eng.RunFrames(90);  // 1.75 s: first pulse done
    EXPECT_NEAR(button->transform().localScale().x, 2.f, 2e-3f);
    eng.RunFrames(600);
    EXPECT_TRUE(s.IsActive()) << "the pulse loops until its object goes";
    engine::Destroy(button);
    eng.RunFrames(2);
    EXPECT_FALSE(s.IsActive());
}

}  // namespace
