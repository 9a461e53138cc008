/*
 * Start records the local scale and the distance to the target; each FixedUpdate measures the
 * distance again and moves the scale toward the recorded one times the ratio.
 */
#include "game/visual/DistanceBasedScaler.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/time/Time.h"

namespace game {

void DistanceBasedScaler::Start() {
    _startScale = transform().localScale();
    engine::Transform* t = distanceTarget.Get();
    _step = t ? glm::distance(transform().position(), t->position()) : 0.f;
}

void DistanceBasedScaler::FixedUpdate() {
    engine::Transform* t = distanceTarget.Get();
    // Without a target or a start distance there is no ratio to keep.
    if (!t || _step <= 0.f) return;
    // Starting 10 units away and now at 20, k is 2 and the goal is twice the starting scale.
    float k = glm::distance(transform().position(), t->position()) / _step;
    engine::Vec3 current = transform().localScale();
    float blend = std::clamp(100.f * engine::Time::fixedDeltaTime(), 0.f, 1.f);
    transform().SetLocalScale(current + (_startScale * k - current) * blend);
}

}  // namespace game
