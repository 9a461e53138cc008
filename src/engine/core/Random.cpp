#include "engine/core/Random.h"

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

Random& Random::Global() {
    static Random global;
    return global;
}

}  // namespace engine
