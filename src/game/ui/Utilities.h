// Static helpers used all over the game: the unclamped linear remap and the 2-D rotation the
// runners use to turn ground normals with their heading.
#pragma once
#include <cmath>

#include "engine/core/Math.h"

namespace game {

class Utilities {
public:
    // to1 + (value − from1) / (from2 − from1) × (to2 − to1), not clamped.
    static float convert(float value, float from1, float from2, float to1, float to2) {
        return to1 + (value - from1) / (from2 - from1) * (to2 - to1);
    }
    // Counter-clockwise rotation of (x, y) by `angle` degrees.
    static engine::Vec2 rotateVector2(engine::Vec2 v, float angle) {
        float a = angle * engine::math::kPi / 180.f;
        float c = std::cos(a), s = std::sin(a);
        return {v.x * c - v.y * s, v.x * s + v.y * c};
    }
};

}  // namespace game
