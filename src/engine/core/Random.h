// Random numbers: a global generator for game code (seed it from the command line for a
// repeatable run) and independent generators for streams that must not disturb it.
#pragma once
#include <cstdint>
#include <random>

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
    float NextValue();  // [0, 1]
    Vec3 NextInsideUnitSphere();
    Vec3 NextOnUnitSphere();
    Vec2 NextInsideUnitCircle();
    uint64_t NextBits() { return gen_(); }
    // For std::shuffle and the standard distributions.
    std::mt19937_64& generator() { return gen_; }

    // The global generator (main thread).
    static Random& Global();
    static void Seed(uint64_t seed) { Global().SetSeed(seed); }
    static int Range(int min, int maxExclusive) { return Global().NextInt(min, maxExclusive); }
    static float Range(float min, float maxInclusive) { return Global().NextFloat(min, maxInclusive); }
    static float value() { return Global().NextValue(); }
    static Vec3 InsideUnitSphere() { return Global().NextInsideUnitSphere(); }
    static Vec3 OnUnitSphere() { return Global().NextOnUnitSphere(); }
    static Vec2 InsideUnitCircle() { return Global().NextInsideUnitCircle(); }

private:
    std::mt19937_64 gen_;
};

}  // namespace engine
