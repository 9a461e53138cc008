/*
 * Turns a time fraction into an eased fraction through a single switch over the curve kinds, and
 * converts between curves and their content names. EaseValue clamps its input first, so each
 * formula can rely on t being within 0..1. The bounce cases share one helper, with the in and
 * in-out forms built by mirroring it. The name table is indexed by the enum's numeric value, so
 * the two have to keep the same order.
 */
#include "engine/tween/Ease.h"

#include <cmath>
#include <cstring>
#include <iterator>

namespace engine {
namespace {
constexpr float kPi = 3.14159265358979323846f;

// Four parabolas, each touching 1 where it meets the next. The first reaches 1 at t = 1/2.75. The
// second is centred on 1.5/2.75, so at either end its offset is 0.5/2.75, giving 7.5625 * 0.0331 +
// 0.75 = 1.
float OutBounce(float t) {
    constexpr float n1 = 7.5625f, d1 = 2.75f;
    if (t < 1.f / d1) return n1 * t * t;
    if (t < 2.f / d1) {
        t -= 1.5f / d1;
        return n1 * t * t + 0.75f;
    }
    if (t < 2.5f / d1) {
        t -= 2.25f / d1;
        return n1 * t * t + 0.9375f;
    }
    t -= 2.625f / d1;
    return n1 * t * t + 0.984375f;
}

constexpr const char* kNames[] = {
    "Linear",       "InSine",    "OutSine",    "InOutSine",   "InQuad",    "OutQuad",    "InOutQuad",
    "InCubic",      "OutCubic",  "InOutCubic", "InQuart",     "OutQuart",  "InOutQuart", "InExpo",
    "OutExpo",      "InOutExpo", "InBack",     "OutBack",     "InOutBack", "InElastic",  "OutElastic",
    "InOutElastic", "InBounce",  "OutBounce",  "InOutBounce",
};
// Catches a name or enum value added on one side. It compares the count, not the order, and relies
// on InOutBounce staying the last value.
static_assert(std::size(kNames) == static_cast<size_t>(Ease::InOutBounce) + 1);
}  // namespace

float EaseValue(Ease ease, float t, float s) {
    t = t < 0.f ? 0.f : (t > 1.f ? 1.f : t);
    switch (ease) {
        case Ease::Linear:
            return t;
        case Ease::InSine:
            return 1.f - std::cos(t * kPi / 2.f);
        case Ease::OutSine:
            return std::sin(t * kPi / 2.f);
        case Ease::InOutSine:
            return -(std::cos(kPi * t) - 1.f) / 2.f;
        case Ease::InQuad:
            return t * t;
        case Ease::OutQuad:
            return 1.f - (1.f - t) * (1.f - t);
        case Ease::InOutQuad:
            // The second half mirrors the first, and both give 0.5 at the middle. At t = 0.75 the
            // result is 1 - 0.5^2 / 2 = 0.875.
            return t < 0.5f ? 2.f * t * t : 1.f - std::pow(-2.f * t + 2.f, 2.f) / 2.f;
        case Ease::InCubic:
            return t * t * t;
        case Ease::OutCubic:
            return 1.f - std::pow(1.f - t, 3.f);
        case Ease::InOutCubic:
            return t < 0.5f ? 4.f * t * t * t : 1.f - std::pow(-2.f * t + 2.f, 3.f) / 2.f;
        case Ease::InQuart:
            return t * t * t * t;
        case Ease::OutQuart:
            return 1.f - std::pow(1.f - t, 4.f);
        case Ease::InOutQuart:
            return t < 0.5f ? 8.f * t * t * t * t : 1.f - std::pow(-2.f * t + 2.f, 4.f) / 2.f;
        case Ease::InExpo:
            // exp2(-10) is about 0.001, not 0, so the start is returned exactly to avoid a small
            // jump.
            return t == 0.f ? 0.f : std::exp2(10.f * t - 10.f);
        case Ease::OutExpo:
            return t == 1.f ? 1.f : 1.f - std::exp2(-10.f * t);
        case Ease::InOutExpo:
            if (t == 0.f || t == 1.f) return t;
            return t < 0.5f ? std::exp2(20.f * t - 10.f) / 2.f : (2.f - std::exp2(-20.f * t + 10.f)) / 2.f;
        case Ease::InBack:
            // Dips below 0 before rising: with s = 1.70158, t = 0.5 gives about -0.088.
            return (s + 1.f) * t * t * t - s * t * t;
        case Ease::OutBack: {
            float u = t - 1.f;
            return 1.f + (s + 1.f) * u * u * u + s * u * u;
        }
        case Ease::InOutBack: {
            // Each half is scaled by 0.5, which would halve the overshoot too. The larger factor
            // keeps it near 10 % for the default s.
            float c = s * 1.525f;
            return t < 0.5f ? (std::pow(2.f * t, 2.f) * ((c + 1.f) * 2.f * t - c)) / 2.f
                            : (std::pow(2.f * t - 2.f, 2.f) * ((c + 1.f) * (t * 2.f - 2.f) + c) + 2.f) / 2.f;
        }
        case Ease::InElastic:
            if (t == 0.f || t == 1.f) return t;
            return -std::exp2(10.f * t - 10.f) * std::sin((t * 10.f - 10.75f) * (2.f * kPi / 3.f));
        case Ease::OutElastic:
            if (t == 0.f || t == 1.f) return t;
            return std::exp2(-10.f * t) * std::sin((t * 10.f - 0.75f) * (2.f * kPi / 3.f)) + 1.f;
        case Ease::InOutElastic: {
            if (t == 0.f || t == 1.f) return t;
            constexpr float c5 = 2.f * kPi / 4.5f;
            return t < 0.5f ? -(std::exp2(20.f * t - 10.f) * std::sin((20.f * t - 11.125f) * c5)) / 2.f
                            : (std::exp2(-20.f * t + 10.f) * std::sin((20.f * t - 11.125f) * c5)) / 2.f + 1.f;
        }
        case Ease::InBounce:
            // Time and value are both flipped, so the small bounces come first.
            return 1.f - OutBounce(1.f - t);
        case Ease::OutBounce:
            return OutBounce(t);
        case Ease::InOutBounce:
            return t < 0.5f ? (1.f - OutBounce(1.f - 2.f * t)) / 2.f : (1.f + OutBounce(2.f * t - 1.f)) / 2.f;
    }
    // Reached for a value outside the enum, which then plays as linear. EaseName falls back the
    // same way.
    return t;
}

const char* EaseName(Ease ease) {
    auto i = static_cast<size_t>(ease);
    return i < std::size(kNames) ? kNames[i] : "Linear";
}

// Matches exact case. On failure out keeps its old value, so a caller can preset a default. The
// name must not be null.
bool EaseFromName(const char* name, Ease& out) {
    for (size_t i = 0; i < std::size(kNames); ++i)
        if (std::strcmp(kNames[i], name) == 0) {
            out = static_cast<Ease>(i);
            return true;
        }
    return false;
}

}  // namespace engine
