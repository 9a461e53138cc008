/*
 * Checks the numeric helpers: remapping a range, rotating a 2-D vector, shuffling a list and
 * picking a random item. The first two run from tables of cases. The random ones depend on
 * generator state, and there are two generators: Shuffle draws from the one rng() returns, while
 * the picking test seeds the engine's global one. Each random test sets its seed first, so its
 * results repeat.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

#include "engine/core/Engine.h"
#include "engine/core/Random.h"
#include "game/ui/Utilities.h"

using game::Utilities;

namespace {

struct ConvertCase {
    float value, from1, from2, to1, to2, expected;
};

TEST(Utilities, ConvertRemapsWithoutClamping) {
    // Expected is to1 + (value - from1) / (from2 - from1) * (to2 - to1). For example, 15 in 0..10
    // is 1.5 of the way, so 0..1 gives 1.5; 3 in 0..5 is 0.6 of the way, so the falling range 1..0
    // gives 0.4.
    const ConvertCase cases[] = {
        {5, 0, 10, 0, 1, 0.5f},
        {15, 0, 10, 0, 1, 1.5f},
        {-5, 0, 10, 0, 1, -0.5f},
        {0, -45, 45, 11, -11, 0.f},
        {45, -45, 45, 11, -11, -11},
        {-45, -45, 45, 11, -11, 11},
        {0.8f, 0.75f, 0.9f, 1, 0, 1.f - 0.05f / 0.15f},
        {3, 0, 5, 1, 0, 0.4f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(Utilities::convert(c.value, c.from1, c.from2, c.to1, c.to2), c.expected, 1e-5f)
            << c.value << " from [" << c.from1 << ", " << c.from2 << "] to [" << c.to1 << ", " << c.to2 << "]";
}

TEST(Utilities, ConvertWithEqualSourceBoundsIsNotFinite) {
    // Equal bounds divide by zero: 3 - 2 over 0 is infinite, while 2 - 2 over 0 is not a number. A
    // caller has to keep the source bounds apart.
    EXPECT_FALSE(std::isfinite(Utilities::convert(3, 2, 2, 0, 1)));
    EXPECT_TRUE(std::isnan(Utilities::convert(2, 2, 2, 0, 1)));
}

struct RotateCase {
    engine::Vec2 in;
    float angle;
    engine::Vec2 expected;
};

TEST(Utilities, RotateVector2IsCounterClockwise) {
    // Angles are in degrees. Turning (1, 1) by 45 puts it on the y axis with its length kept,
    // hence the square root of 2.
    const RotateCase cases[] = {
        {{1, 0}, 90, {0, 1}},    {{0, 1}, 90, {-1, 0}}, {{1, 0}, -90, {0, -1}},
        {{1, 0}, 180, {-1, 0}},  {{2, 3}, 0, {2, 3}},   {{1, 1}, 45, {0, std::sqrt(2.f)}},
        {{3, -4}, 360, {3, -4}},
    };
    for (const auto& c : cases) {
        engine::Vec2 r = Utilities::rotateVector2(c.in, c.angle);
        EXPECT_NEAR(r.x, c.expected.x, 1e-5f) << c.angle;
        EXPECT_NEAR(r.y, c.expected.y, 1e-5f) << c.angle;
    }
}

TEST(Utilities, ShuffleOfShortListsDrawsNothing) {
    Utilities::rng().SetSeed(7);
    // A copy of the seeded state, not a reference: it stays put while Shuffle runs, so one stray
    // draw would make the two differ.
    engine::Random copy = Utilities::rng();
    std::vector<int> empty;
    std::vector<int> one{42};
    Utilities::Shuffle(empty);
    Utilities::Shuffle(one);
    EXPECT_TRUE(empty.empty());
    EXPECT_EQ(one, std::vector<int>{42});
    EXPECT_EQ(Utilities::rng().NextBits(), copy.NextBits()) << "a list of 0 or 1 items must not advance the generator";
}

TEST(Utilities, ShuffleIsFisherYatesFromTheEnd) {
    // Replay the documented draw order with an identical generator: k in [0, n) for n = size .. 2.
    for (uint32_t seed : {1u, 2u, 99u}) {
        std::vector<int> items(8);
        std::iota(items.begin(), items.end(), 0);
        std::vector<int> expected = items;
        engine::Random replay(seed);
        // Eight items take seven draws, n = 8 down to 2. Each swap settles slot n - 1, and k may
        // equal n - 1, which leaves that item where it is.
        for (size_t n = expected.size(); n > 1; --n) {
            size_t k = static_cast<size_t>(replay.NextInt(0, static_cast<int>(n)));
            std::swap(expected[k], expected[n - 1]);
        }
        Utilities::rng().SetSeed(seed);
        Utilities::Shuffle(items);
        EXPECT_EQ(items, expected) << seed;
        EXPECT_EQ(Utilities::rng().NextBits(), replay.NextBits()) << "exactly size-1 draws";
        std::vector<int> sorted = items;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7})) << "a permutation";
    }
}

TEST(Utilities, ShuffleReachesEveryPositionOfTwo) {
    Utilities::rng().SetSeed(3);
    int swapped = 0;
    for (int i = 0; i < 200; ++i) {
        std::vector<int> v{0, 1};
        Utilities::Shuffle(v);
        swapped += v[0] == 1;
    }
    // A fair shuffle swaps about 100 times in 200 with a standard deviation near 7, so these
    // limits allow for more than five deviations.
    EXPECT_GT(swapped, 60);
    EXPECT_LT(swapped, 140);
}

TEST(Utilities, RandomOfEmptyIsDefaultAndOtherwiseAMember) {
    engine::Engine eng;
    engine::Random::Seed(5);
    EXPECT_EQ(Utilities::Random(std::vector<int>{}), 0);
    EXPECT_EQ(Utilities::Random(std::vector<std::string>{}), "");
    std::vector<int> items{4, 8, 15};
    bool seen[3] = {};
    // With three items, 100 draws make it practically certain that each one turns up.
    for (int i = 0; i < 100; ++i) {
        int v = Utilities::Random(items);
        auto it = std::find(items.begin(), items.end(), v);
        ASSERT_NE(it, items.end());
        seen[it - items.begin()] = true;
    }
    EXPECT_TRUE(seen[0] && seen[1] && seen[2]);
}

}  // namespace
