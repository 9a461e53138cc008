#include "game/ui/Utilities.h"

#include <chrono>
#include <cmath>

namespace game {

std::mt19937& Utilities::rng() {
    static std::mt19937 generator(
        static_cast<uint32_t>(std::chrono::system_clock::now().time_since_epoch().count()));
    return generator;
}

engine::Vec2 Utilities::rotateVector2(engine::Vec2 v, float angle) {
    float a = angle * engine::math::kPi / 180.f;
    float c = std::cos(a), s = std::sin(a);
    return {v.x * c - v.y * s, v.x * s + v.y * c};
}

}  // namespace game
