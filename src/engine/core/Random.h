// Random numbers: the global generator of the game (the Engine seeds it from `--seed` for a
// repeatable run) and independent generators for streams that must not disturb it. Every draw is
// computed here from the bits of a std::mt19937_64, whose sequence the standard fixes, rather than
// by the std distributions, whose results differ between standard libraries: a seeded run gives
// the same numbers everywhere.
#pragma once
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

class Random {
public:
    // Seeded from std::random_device.
    Random();
    explicit Random(uint64_t seed);

    void SetSeed(uint64_t seed);
    // Integer in [min, maxExclusive); min when the range is empty.
    int NextInt(int min, int maxExclusive);
    // Float in [min, maxInclusive].
    float NextFloat(float min, float maxInclusive);
    float NextValue();     // [0, 1]
    double NextDouble();   // [0, 1): for probabilities, where 1 must never be drawn
    float NextGaussian();  // standard normal (mean 0, deviation 1)
    Vec3 NextInsideUnitSphere();
    Vec3 NextOnUnitSphere();
    Vec2 NextInsideUnitCircle();
    uint64_t NextBits() { return gen_(); }
    // Fisher–Yates from the end: for n = size … 2, k uniform in [0, n), swap k and n − 1.
    template <class It>
    void Shuffle(It first, It last) {
        for (auto n = last - first; n > 1; --n) {
            auto k = NextInt(0, static_cast<int>(n));
            std::swap(first[k], first[n - 1]);
        }
    }
    template <class T>
    void Shuffle(std::vector<T>& items) {
        Shuffle(items.begin(), items.end());
    }

    // The global generator (main thread).
    static Random& Global();
    static void Seed(uint64_t seed) { Global().SetSeed(seed); }
    // A fresh unpredictable seed from std::random_device.
    static void SeedFromDevice();
    static int Range(int min, int maxExclusive) { return Global().NextInt(min, maxExclusive); }
    static float Range(float min, float maxInclusive) { return Global().NextFloat(min, maxInclusive); }
    static float value() { return Global().NextValue(); }
    static Vec3 InsideUnitSphere() { return Global().NextInsideUnitSphere(); }
    static Vec3 OnUnitSphere() { return Global().NextOnUnitSphere(); }
    static Vec2 InsideUnitCircle() { return Global().NextInsideUnitCircle(); }
    static float Gaussian() { return Global().NextGaussian(); }

private:
    std::mt19937_64 gen_;
};

}  // namespace engine
