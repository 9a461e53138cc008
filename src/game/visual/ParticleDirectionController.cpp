/*
 * Turns the object toward the rigidbody's velocity each frame, either completely or, with
 * xAxisOnly, in pitch alone.
 */
#include "game/visual/ParticleDirectionController.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/physics/Rigidbody.h"

namespace game {

void ParticleDirectionController::Update() {
    engine::Rigidbody* rb = playerRg.Get();
    if (!rb) return;
    engine::Vec3 v = rb->velocity();
    float len = glm::length(v);
    // Near rest the direction becomes zero and the next check returns, because LookRotation needs
    // a direction.
    v = len > 0.00001f ? v / len : engine::Vec3(0.f);
    if (glm::dot(v, v) < 1e-10f) return;
    engine::Quat r = engine::math::LookRotation(v, engine::math::kUp);
    if (xAxisOnly) {
        engine::Vec3 current = transform().eulerAngles();
        float x = engine::math::ToEuler(r).x;
        x = std::fmod(x, 360.f);
        // fmod keeps the sign, so −30 becomes 330 here.
        if (x < 0.f) x += 360.f;
        transform().SetEulerAngles({x, current.y, current.z});
    } else {
        transform().SetRotation(r);
    }
}

}  // namespace game
