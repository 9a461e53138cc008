#include "game/bots/SpawnLayout.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "game/bots/PathPoints.h"

using engine::Vec3;
using game::PathPoints;
using game::SpawnLayout;

namespace {

struct GridCase {
    int botCount;
    int horizontalCount;
    std::vector<Vec3> places;
};

class SpawnPlaces : public ::testing::TestWithParam<GridCase> {};

TEST_P(SpawnPlaces, RowsThenTheRemainderOnThreeColumns) {
    const GridCase& c = GetParam();
    std::vector<Vec3> out;
    SpawnLayout::CalculatePlaces(c.botCount, c.horizontalCount, 2.f, out);
    ASSERT_EQ(out.size(), c.places.size());
    for (size_t i = 0; i < out.size(); ++i) EXPECT_EQ(out[i], c.places[i]) << "place " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Grids, SpawnPlaces,
    ::testing::Values(
        // 7 with 3 per row: two full rows and one bot in the middle of the third.
        GridCase{7, 3, {{0, 0, 0}, {2, 0, 0}, {4, 0, 0}, {0, 0, -2}, {2, 0, -2}, {4, 0, -2}, {2, 0, -4}}},
        // 8: the last two at the sides of the third row.
        GridCase{8, 3, {{0, 0, 0}, {2, 0, 0}, {4, 0, 0}, {0, 0, -2}, {2, 0, -2}, {4, 0, -2}, {0, 0, -4}, {4, 0, -4}}},
        GridCase{6, 3, {{0, 0, 0}, {2, 0, 0}, {4, 0, 0}, {0, 0, -2}, {2, 0, -2}, {4, 0, -2}}},
        // A remainder of three or more adds no places.
        GridCase{7, 4, {{0, 0, 0}, {2, 0, 0}, {4, 0, 0}, {6, 0, 0}}},
        // No columns cannot be laid out (no division by zero).
        GridCase{5, 0, {}}));

TEST(SpawnSpeedFactors, RowByRowFromTheFront) {
    std::vector<float> f;
    SpawnLayout::CalculateSpeedFactors(7, 3, 1.2f, 0.1f, f);
    ASSERT_EQ(f.size(), 7u);
    const float expected[] = {1.2f, 1.2f, 1.2f, 1.1f, 1.1f, 1.1f, 1.0f};
    for (size_t i = 0; i < 7; ++i) EXPECT_FLOAT_EQ(f[i], expected[i]);
}

TEST(SpawnSpeedFactors, ShuffleKeepsTheValuesAndFollowsTheGenerator) {
    std::vector<float> f;
    SpawnLayout::CalculateSpeedFactors(9, 3, 1.2f, 0.1f, f);
    auto a = f, b = f;
    engine::Random g1(7), g2(7);
    SpawnLayout::Shuffle(a, g1);
    SpawnLayout::Shuffle(b, g2);
    EXPECT_EQ(a, b);  // one seed, one layout
    auto sortedA = a, sortedF = f;
    std::sort(sortedA.begin(), sortedA.end());
    std::sort(sortedF.begin(), sortedF.end());
    EXPECT_EQ(sortedA, sortedF);
    // A generator that draws on gives (almost surely) another order.
    auto c = f;
    SpawnLayout::Shuffle(c, g1);
    EXPECT_NE(c, a);
}

TEST(SpawnSpeedFactors, ShuffleReachesEveryPositionForTheFirstValue) {
    // Fisher–Yates over the whole list: the value first in the list can end anywhere.
    engine::Random g(1);
    std::vector<int> seen(5, 0);
    for (int round = 0; round < 400; ++round) {
        std::vector<int> v = {0, 1, 2, 3, 4};
        SpawnLayout::Shuffle(v, g);
        ++seen[static_cast<size_t>(std::find(v.begin(), v.end(), 0) - v.begin())];
    }
    for (int s : seen) EXPECT_GT(s, 40);
}

std::vector<Vec3> Line(int n) {
    std::vector<Vec3> p;
    for (int i = 0; i < n; ++i) p.emplace_back(0.f, 0.f, static_cast<float>(i));
    return p;
}

TEST(PathPoints, SuitableIndicesClampOnShortPaths) {
    struct Case {
        int n;
        long back;
        float z;
    } cases[] = {
        {10, 6, 4.f}, {10, 8, 2.f},   // last / pre-last suitable on a long path
        {5, 6, 0.f},  {7, 8, 0.f},    // fewer than 6 (8) points: the oldest
        {6, 6, 0.f},  {1, 8, 0.f},    // one point answers every query
        {10, 1, 9.f}, {10, 11, 0.f},  // GetPosition(0) is the newest, far indices clamp
        {3, -4, 2.f},                 // an index past the newest clamps to it
    };
    for (const Case& c : cases) EXPECT_EQ(PathPoints::FromEnd(Line(c.n), c.back).z, c.z) << c.n << "/" << c.back;
    EXPECT_EQ(PathPoints::FromEnd({}, 6), Vec3(0.f));
}

TEST(PathPoints, CopyOfTenIsTheFiveNewestInRecordingOrder) {
    auto src = Line(10);
    std::vector<Vec3> copy = {{9, 9, 9}};
    PathPoints::CopyNewest(src, copy);
    ASSERT_EQ(copy.size(), 5u);
    for (int k = 0; k < 5; ++k) EXPECT_EQ(copy[static_cast<size_t>(k)].z, 5.f + k);
    // GetPosition(0) of the copy is still the newest point of the source.
    EXPECT_EQ(PathPoints::FromEnd(copy, 1).z, 9.f);
}

TEST(PathPoints, QuickDeathsAfterARespawnNeverComeBackAtTheNewestPoint) {
    // A runner that died with ten recorded points comes back at the sixth-newest (z = 4); its
    // successor starts from the copied points. If it dies again before recording anything new,
    // and again, it must keep coming back behind the spot of its first death, not at the newest
    // point (z = 9), which lies just before the hazard that killed it.
    std::vector<Vec3> path = Line(10);
    EXPECT_EQ(PathPoints::FromEnd(path, 6).z, 4.f);
    for (int death = 0; death < 4; ++death) {
        std::vector<Vec3> next;
        PathPoints::CopyNewest(path, next);
        path = next;
        EXPECT_LE(PathPoints::FromEnd(path, 6).z, 5.f) << "death " << death;  // the player's point
        EXPECT_LE(PathPoints::FromEnd(path, 8).z, 5.f) << "death " << death;  // a bot's point
    }
    // Running on records new points after the copied ones, and the respawn point moves on with them.
    for (int i = 10; i < 16; ++i) path.emplace_back(0.f, 0.f, static_cast<float>(i));
    EXPECT_EQ(PathPoints::FromEnd(path, 6).z, 10.f);
}

TEST(PathPoints, CopyOfAShortPathKeepsEveryPointInOrder) {
    for (int n : {1, 6}) {
        auto src = Line(n);
        std::vector<Vec3> copy;
        PathPoints::CopyNewest(src, copy);
        EXPECT_EQ(copy, src);
    }
    std::vector<Vec3> seven = Line(7), copy;
    PathPoints::CopyNewest(seven, copy);
    EXPECT_EQ(copy.size(), 5u);
}

}  // namespace
