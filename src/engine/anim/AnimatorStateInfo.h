// What an Animator reports about the state a layer is in (or is fading into).
#pragma once
#include <string_view>

#include "engine/anim/AnimatorController.h"

namespace engine {

struct AnimatorStateInfo {
    int shortNameHash = 0;
    int tagHash = 0;
    // Loops done plus the fraction of the current one; a non-looping state keeps counting past 1.
    float normalizedTime = 0.f;
    float length = 0.f;  // seconds of one loop
    float speed = 1.f;
    bool loop = false;

    bool IsName(std::string_view name) const { return shortNameHash == AnimatorHash(name); }
    bool IsTag(std::string_view tag) const { return !tag.empty() && tagHash == AnimatorHash(tag); }
};

}  // namespace engine
