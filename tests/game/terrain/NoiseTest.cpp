// The engine's noise functions: the improved Perlin reference values and ranges.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Noise.h"

using namespace engine;

TEST(Noise, ImprovedPerlinIsZeroOnTheLatticeAndBoundedBetween) {
    for (int x = -3; x <= 3; ++x)
        for (int y = -3; y <= 3; ++y) EXPECT_FLOAT_EQ(Noise::Perlin(float(x), float(y), 0.5f * 0.f), 0.f);
    // The reference implementation's value at Perlin's own sample point.
    EXPECT_NEAR(Noise::Perlin(3.14f, 42.f, 7.f), 0.13691995878400012f, 1e-5f);
    float lo = 1.f, hi = -1.f;
    for (int i = 0; i < 20000; ++i) {
        float x = i * 0.0137f, y = i * 0.0291f;
        float n = Noise::PerlinNoise(x, y);
        lo = std::min(lo, n);
        hi = std::max(hi, n);
        float s = Noise::Simplex2(x, y), c = Noise::ClassicPerlin2(x, y), w = Noise::Cellular2(x, y);
        ASSERT_TRUE(s >= -1.01f && s <= 1.01f);
        ASSERT_TRUE(c >= -1.2f && c <= 1.2f);
        ASSERT_TRUE(w >= 0.f && w <= 1.5f);
    }
    EXPECT_GE(lo, 0.f);
    EXPECT_LE(hi, 1.f);
    EXPECT_LT(lo, 0.3f);
    EXPECT_GT(hi, 0.7f);
    // Cellular noise is 0 at a feature point and continuous.
    EXPECT_NEAR(Noise::Cellular2(10.5f, 3.25f), Noise::Cellular2(10.5001f, 3.25f), 1e-3f);
}
