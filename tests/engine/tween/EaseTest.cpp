/*
 * Checks the easing curves first against single computed values, then against rules that whole
 * families share: fixed ends, mirrored halves and names that convert both ways. The point table
 * catches a wrong formula, while the family table lets one loop compare the in, out and in-out
 * forms of a curve.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/tween/Ease.h"

using namespace engine;

namespace {
struct Point {
    Ease ease;
    float t;
    double expected;
};

// Values worked out by hand from the closed forms (e.g. in-expo of 0.6 is 2^(6-10)).
const Point kPoints[] = {
    {Ease::Linear, 0.3f, 0.3},
    {Ease::InSine, 0.5f, 1.0 - std::sqrt(0.5)},
    {Ease::OutSine, 0.5f, std::sqrt(0.5)},
    {Ease::InOutSine, 0.25f, (1.0 - std::sqrt(0.5)) / 2.0},
    {Ease::InQuad, 0.5f, 0.25},
    {Ease::OutQuad, 0.5f, 0.75},
    {Ease::InOutQuad, 0.75f, 0.875},
    {Ease::InCubic, 0.5f, 0.125},
    {Ease::OutCubic, 0.5f, 0.875},
    {Ease::InOutCubic, 0.25f, 0.0625},
    {Ease::InQuart, 0.5f, 0.0625},
    {Ease::OutQuart, 0.5f, 0.9375},
    {Ease::InOutQuart, 0.75f, 1.0 - 0.03125},
    {Ease::InExpo, 0.6f, 0.0625},
    {Ease::OutExpo, 0.4f, 0.9375},
    {Ease::InOutExpo, 0.25f, 0.015625},
    {Ease::InBack, 0.5f, 2.70158 * 0.125 - 1.70158 * 0.25},
    {Ease::OutBack, 0.5f, 1.0 - 2.70158 * 0.125 + 1.70158 * 0.25},
    {Ease::InElastic, 0.5f, -1.0 / 64.0},  // -2^-5 * sin(-23pi/6) = -2^-5 * 1/2
    {Ease::OutElastic, 0.5f, 1.0 + 1.0 / 64.0},
    {Ease::OutBounce, 0.5f, 7.5625 * std::pow(0.5 - 1.5 / 2.75, 2.0) + 0.75},
    {Ease::OutBounce, 1.f / 2.75f, 1.0},  // first touch-down
    {Ease::InBounce, 0.5f, 1.0 - (7.5625 * std::pow(0.5 - 1.5 / 2.75, 2.0) + 0.75)},
};

// Columns are in, out, in-out. Row order matters too, because a test below picks rows by index and
// leaves out 5 (back) and 6 (elastic).
const Ease kFamilies[][3] = {
    {Ease::InSine, Ease::OutSine, Ease::InOutSine},          {Ease::InQuad, Ease::OutQuad, Ease::InOutQuad},
    {Ease::InCubic, Ease::OutCubic, Ease::InOutCubic},       {Ease::InQuart, Ease::OutQuart, Ease::InOutQuart},
    {Ease::InExpo, Ease::OutExpo, Ease::InOutExpo},          {Ease::InBack, Ease::OutBack, Ease::InOutBack},
    {Ease::InElastic, Ease::OutElastic, Ease::InOutElastic}, {Ease::InBounce, Ease::OutBounce, Ease::InOutBounce},
};
}  // namespace

// The bounce point at 1/2.75 lies where two arcs meet. As 7.5625 is 2.75 squared, the first arc
// gives 1 there and the second gives 0.25 + 0.75, so rounding t to either side does not matter.
TEST(Ease, KnownPointsOfEachFamily) {
    for (const Point& p : kPoints)
        EXPECT_NEAR(EaseValue(p.ease, p.t), p.expected, 1e-5) << EaseName(p.ease) << " at " << p.t;
}

TEST(Ease, EveryEaseStartsAtZeroAndEndsAtOne) {
    // The loop relies on the enumerators running from 0 without gaps and on InOutBounce being the
    // last; an ease added after it would not be visited.
    for (int i = 0; i <= static_cast<int>(Ease::InOutBounce); ++i) {
        auto e = static_cast<Ease>(i);
        // The bare in-expo form gives 2^-10, about 0.001, at 0, so this tolerance demands an exact
        // start.
        EXPECT_NEAR(EaseValue(e, 0.f), 0.f, 1e-6) << EaseName(e);
        EXPECT_NEAR(EaseValue(e, 1.f), 1.f, 1e-6) << EaseName(e);
        EXPECT_NEAR(EaseValue(e, -3.f), 0.f, 1e-6) << EaseName(e) << " clamps below";
        EXPECT_NEAR(EaseValue(e, 7.f), 1.f, 1e-6) << EaseName(e) << " clamps above";
    }
}

TEST(Ease, OutMirrorsInAndInOutIsHalfwayAtHalf) {
    for (auto& f : kFamilies)
        for (float t = 0.05f; t < 1.f; t += 0.1f) {
            // For quad at t = 0.05 both sides are 1 - 0.95 * 0.95 = 0.0975.
            EXPECT_NEAR(EaseValue(f[1], t), 1.f - EaseValue(f[0], 1.f - t), 1e-5) << EaseName(f[1]) << " at " << t;
            EXPECT_NEAR(EaseValue(f[2], 0.5f), 0.5f, 1e-5) << EaseName(f[2]);
        }
}

// For quad at t = 0.02 the in-curve at 0.04 gives 0.0016, and half of that is 0.0008.
TEST(Ease, InOutIsInCompressedIntoTheFirstHalf) {
    // Holds for every family whose in-out is built from its in-curve (back and elastic
    // use a wider overshoot and period in their in-out form).
    for (int k : {0, 1, 2, 3, 4, 7})
        for (float t = 0.02f; t < 0.5f; t += 0.06f)
            EXPECT_NEAR(EaseValue(kFamilies[k][2], t), EaseValue(kFamilies[k][0], 2.f * t) / 2.f, 1e-5)
                << EaseName(kFamilies[k][2]) << " at " << t;
}

TEST(Ease, BackOvershootIsAdjustable) {
    // With the default overshoot this is 2.70158 * 0.027 - 1.70158 * 0.09, about -0.08.
    EXPECT_LT(EaseValue(Ease::InBack, 0.3f), 0.f);
    EXPECT_NEAR(EaseValue(Ease::InBack, 0.3f, 0.f), 0.027f, 1e-6);  // no overshoot: plain cubic
}

TEST(Ease, NamesRoundTrip) {
    for (int i = 0; i <= static_cast<int>(Ease::InOutBounce); ++i) {
        Ease e{};
        ASSERT_TRUE(EaseFromName(EaseName(static_cast<Ease>(i)), e));
        EXPECT_EQ(static_cast<int>(e), i);
    }
    Ease e{};
    // The name begins like OutQuad, so a lookup that accepted a matching prefix would fail here.
    EXPECT_FALSE(EaseFromName("OutQuadratic", e));
}
