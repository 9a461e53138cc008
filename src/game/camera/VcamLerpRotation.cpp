/*
 * Blends the camera's raw orientation with the follow target's as Euler angles, reading both in
 * the callback and writing Step's result back.
 */
#include "game/camera/VcamLerpRotation.h"

#include "engine/camera/VirtualCamera.h"
#include "engine/time/Time.h"

namespace game {

engine::Vec3 VcamLerpRotation::Step(engine::Vec3 f, engine::Vec3 c, float fixedDt) const {
    auto axis = [fixedDt](float cur, float g, float rate) {
        if (rate <= 0.f) return cur;
        // Rate 5 over 0.02 s gives a share of 0.1, so 10 heads for 30 by way of 12; the clamp
        // keeps high rates from overshooting.
        return cur + (g - cur) * engine::math::Clamp01(rate * fixedDt);
    };
    return {axis(c.x, f.x, lerpX), axis(c.y, f.y, lerpY), axis(c.z, f.z, lerpZ)};
}

void VcamLerpRotation::PostPipelineStageCallback(engine::VirtualCamera& vcam, engine::CameraStage stage,
                                                 engine::CameraState& state, float) {
    if (stage != engine::CameraStage::Noise) return;
    engine::Transform* target = vcam.follow.Get();
    if (!target) return;
    engine::Vec3 c =
        Step(target->eulerAngles(), engine::math::ToEuler(state.rawOrientation), engine::Time::fixedDeltaTime());
    state.rawOrientation = engine::math::Euler(c);
}

}  // namespace game
