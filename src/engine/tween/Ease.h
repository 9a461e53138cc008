// Named easing curves for tweens: the standard Penner families, each mapping 0..1 to 0..1
// (back and elastic overshoot in between).
#pragma once
#include <cstdint>

namespace engine {

enum class Ease : uint8_t {
    Linear,
    InSine,
    OutSine,
    InOutSine,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InQuart,
    OutQuart,
    InOutQuart,
    InExpo,
    OutExpo,
    InOutExpo,
    InBack,
    OutBack,
    InOutBack,
    InElastic,
    OutElastic,
    InOutElastic,
    InBounce,
    OutBounce,
    InOutBounce,
};

// Default overshoot of the back eases (about 10 % past the end).
constexpr float kBackOvershoot = 1.70158f;

// Eased value of t in [0, 1]; t outside is clamped.
float EaseValue(Ease ease, float t, float overshoot = kBackOvershoot);

// Content name of an ease ("OutQuad"), and the reverse; false for an unknown name.
const char* EaseName(Ease ease);
bool EaseFromName(const char* name, Ease& out);

}  // namespace engine
