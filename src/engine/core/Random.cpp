#include "engine/core/Random.h"

#include <cmath>

namespace engine {
namespace {
uint64_t DeviceSeed() {
    std::random_device rd;
    return (static_cast<uint64_t>(rd()) << 32) ^ rd();
}
}  // namespace

Random::Random() : gen_(DeviceSeed()) {}
Random::Random(uint64_t seed) : gen_(seed) {}

void Random::SetSeed(uint64_t seed) { gen_.seed(seed); }

int Random::NextInt(int min, int maxExclusive) {
    if (maxExclusive <= min) return min;
    // Multiply-shift keeps the result the same on every standard library for a given seed
    // (std::uniform_int_distribution is implementation-defined).
    const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - min);
    const auto scaled = static_cast<unsigned __int128>(gen_()) * span;
    return static_cast<int>(static_cast<int64_t>(min) + static_cast<int64_t>(scaled >> 64));
}

float Random::NextValue() {
    // 24 random bits over 2^24 - 1 steps: both 0 and 1 are reachable, as documented.
    return static_cast<float>(gen_() >> 40) / 16777215.f;
}

double Random::NextDouble() { return static_cast<double>(gen_() >> 11) * 0x1.0p-53; }

float Random::NextGaussian() {
    // Marsaglia's polar method; the second value of each pair is dropped so a draw never depends
    // on an earlier call.
    for (;;) {
        double u = 2.0 * NextDouble() - 1.0, v = 2.0 * NextDouble() - 1.0;
        double s = u * u + v * v;
        if (s > 0.0 && s < 1.0) return static_cast<float>(u * std::sqrt(-2.0 * std::log(s) / s));
    }
}

float Random::NextFloat(float min, float maxInclusive) {
    float v = min + (maxInclusive - min) * NextValue();
    return maxInclusive >= min ? math::Clamp(v, min, maxInclusive) : v;
}

Vec3 Random::NextInsideUnitSphere() {
    for (;;) {
        Vec3 p(NextFloat(-1.f, 1.f), NextFloat(-1.f, 1.f), NextFloat(-1.f, 1.f));
        if (glm::dot(p, p) <= 1.f) return p;
    }
}

Vec3 Random::NextOnUnitSphere() {
    for (;;) {
        Vec3 p = NextInsideUnitSphere();
        float len2 = glm::dot(p, p);
        if (len2 > 1e-4f) return p / std::sqrt(len2);
    }
}

Vec2 Random::NextInsideUnitCircle() {
    for (;;) {
        Vec2 p(NextFloat(-1.f, 1.f), NextFloat(-1.f, 1.f));
        if (glm::dot(p, p) <= 1.f) return p;
    }
}

void Random::SeedFromDevice() { Global().SetSeed(DeviceSeed()); }

Random& Random::Global() {
    static Random global;
    return global;
}

}  // namespace engine
