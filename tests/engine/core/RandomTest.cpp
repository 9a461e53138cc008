/*
 * Draws from seeded generators and checks that equal seeds repeat, that values stay in their
 * bounds and fill them, and that directions and Gaussian values are spread as expected. The seeds
 * are fixed, so the statistical limits meet the same draws on each run. The static functions share
 * one global stream, so a test that compares their results seeds that stream itself first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/core/Random.h"

using namespace engine;

TEST(Random, SameSeedSameSequence) {
    Random a(42), b(42), c(43);
    bool differs = false;
    for (int i = 0; i < 100; ++i) {
        int x = a.NextInt(0, 1000);
        EXPECT_EQ(x, b.NextInt(0, 1000));
        // Two different streams can agree on single draws out of 1000 values, so one difference in
        // the hundred is enough.
        differs |= x != c.NextInt(0, 1000);
    }
    EXPECT_TRUE(differs);
    Random::Seed(7);
    float first = Random::value();
    int second = Random::Range(-5, 5);
    // Seeding again rewinds the global stream; the draws must then come in the same order, value
    // before Range, to match.
    Random::Seed(7);
    EXPECT_EQ(Random::value(), first);
    EXPECT_EQ(Random::Range(-5, 5), second);
}

TEST(Random, IntegerRangeExcludesMaxAndCoversEveryValue) {
    Random r(1);
    std::vector<int> counts(7, 0);
    for (int i = 0; i < 7000; ++i) {
        int v = r.NextInt(-3, 4);
        ASSERT_GE(v, -3);
        ASSERT_LT(v, 4);
        // The seven values -3 to 3 map to slots 0 to 6. The ASSERTs above stop the test before a
        // stray value could index outside the vector.
        counts[v + 3]++;
    }
    for (int c : counts) EXPECT_GT(c, 800);  // about 1000 each
    // An empty or reversed range yields its lower argument: (5, 2) gives 5.
    EXPECT_EQ(r.NextInt(5, 5), 5);
    EXPECT_EQ(r.NextInt(5, 2), 5);
    // The full int range does not overflow.
    for (int i = 0; i < 100; ++i) (void)r.NextInt(INT32_MIN, INT32_MAX);
}

TEST(Random, FloatRangeIsInclusiveAndFillsIt) {
    Random r(2);
    // Both start beyond the opposite end of the range, so the first draw replaces them.
    float lo = 1e9f, hi = -1e9f;
    for (int i = 0; i < 20000; ++i) {
        float v = r.NextFloat(-2.f, 3.f);
        ASSERT_GE(v, -2.f);
        ASSERT_LE(v, 3.f);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
        float u = r.NextValue();
        ASSERT_GE(u, 0.f);
        ASSERT_LE(u, 1.f);
    }
    // The lowest 0.01 of a range 5 wide gets about 40 of the 20000 draws, so a generator that
    // fills the range reaches it.
    EXPECT_LT(lo, -1.99f);
    EXPECT_GT(hi, 2.99f);
}

TEST(Random, SpherePoints) {
    Random r(3);
    Vec3 mean(0.f);
    for (int i = 0; i < 5000; ++i) {
        Vec3 in = r.NextInsideUnitSphere();
        ASSERT_LE(glm::length(in), 1.f + 1e-6f);
        Vec3 on = r.NextOnUnitSphere();
        ASSERT_NEAR(glm::length(on), 1.f, 1e-5f);
        mean += on;
        ASSERT_LE(glm::length(r.NextInsideUnitCircle()), 1.f + 1e-6f);
    }
    mean /= 5000.f;
    // Random unit vectors largely cancel: the mean of 5000 has a typical length near 1/sqrt(5000),
    // about 0.014.
    EXPECT_LT(glm::length(mean), 0.05f);  // no direction favoured
}

TEST(Random, IndependentInstanceDoesNotDisturbTheGlobal) {
    Random::Seed(11);
    float expected = Random::value();
    Random::Seed(11);
    // The shuffle consumes draws; were they taken from the global stream, the value below would no
    // longer be the first after the seed.
    Random shuffle(99);
    std::vector<int> v{1, 2, 3, 4, 5};
    shuffle.Shuffle(v);
    EXPECT_EQ(Random::value(), expected);
}

// The draws are arithmetic on the generator's bits, never a std distribution, so a seed gives
// the same run on every standard library: the bits are the standard's own mt19937_64.
TEST(Random, SeededDrawsAreTheStandardGeneratorsBits) {
    Random r(5489);  // the standard's default seed, whose 10000th output it specifies
    uint64_t last = 0;
    for (int i = 0; i < 10000; ++i) last = r.NextBits();
    EXPECT_EQ(last, 9981545732273789042ull);
    Random a(42), b(42);
    std::vector<int> va{1, 2, 3, 4, 5, 6, 7, 8}, vb = va;
    a.Shuffle(va);
    b.Shuffle(vb);
    EXPECT_EQ(va, vb);
    // Matching draws after the shuffle also show that both generators have advanced equally far.
    EXPECT_EQ(a.NextGaussian(), b.NextGaussian());
    EXPECT_EQ(a.NextDouble(), b.NextDouble());
}

TEST(Random, GaussianAndUnitIntervalDraws) {
    Random r(9);
    double sum = 0, squares = 0;
    const int n = 20000;
    for (int i = 0; i < n; ++i) {
        double g = r.NextGaussian();
        sum += g;
        squares += g * g;
        double u = r.NextDouble();
        ASSERT_GE(u, 0.0);
        ASSERT_LT(u, 1.0);  // a probability check `u < p` with p = 1 always passes
    }
    EXPECT_NEAR(sum / n, 0.0, 0.03);
    // With a mean near 0 the average square is the variance. Its sampling error here is about
    // 0.01, so 0.04 leaves room for four times that.
    EXPECT_NEAR(squares / n, 1.0, 0.04);
    std::vector<int> v{0, 1, 2, 3, 4, 5};
    r.Shuffle(v);
    // Sorting a copy shows that the shuffle neither lost nor doubled an element.
    std::vector<int> sorted = v;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<int>{0, 1, 2, 3, 4, 5}));
}
