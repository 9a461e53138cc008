/*
 * Builds a goal from the follow target's angles and the fixed ones, eases the current angles
 * toward it and writes them back with _shake added. Without a follow target the orientation is
 * left as computed.
 */
#include "game/camera/VcamLockedRotation.h"

#include <cmath>

#include "engine/camera/VirtualCamera.h"
#include "engine/time/Time.h"

namespace game {

void VcamLockedRotation::Bind(engine::SettingsBinder& b) {
    b("m_Rotation", m_Rotation)("freezeX", freezeX)("freezeY", freezeY)("freezeZ", freezeZ)("strength", strength)(
        "duration", duration)("vibrato", vibrato)("lerpX", lerpX)("lerpY", lerpY)("lerpZ", lerpZ);
}

engine::Vec3 VcamLockedRotation::Step(engine::Vec3 f, engine::Vec3 c, float fixedDt) const {
    engine::Vec3 goal{freezeX ? m_Rotation.x : f.x, freezeY ? m_Rotation.y : f.y, freezeZ ? m_Rotation.z : f.z};
    auto axis = [fixedDt](float cur, float g, float rate) {
        // No rate means the axis jumps straight to its goal. With rate 5 and a 0.02 s step t is
        // 0.1, so 10 eases to 12 for a goal of 30.
        float t = rate > 0.f ? rate * fixedDt : 1.f;
        float v = cur + (g - cur) * t;
        // A NaN from the easing becomes 0 and so is not passed on.
        return std::isnan(v) ? 0.f : v;
    };
    return {axis(c.x, goal.x, lerpX), axis(c.y, goal.y, lerpY), axis(c.z, goal.z, lerpZ)};
}

void VcamLockedRotation::PostPipelineStageCallback(engine::VirtualCamera& vcam, engine::CameraStage stage,
                                                   engine::CameraState& state, float) {
    if (stage != engine::CameraStage::Aim) return;
    engine::Transform* target = vcam.follow.Get();
    if (!target) return;
    engine::Vec3 next =
        Step(target->eulerAngles(), engine::math::ToEuler(state.rawOrientation), engine::Time::fixedDeltaTime());
    state.rawOrientation = engine::math::Euler(next + _shake);
}

}  // namespace game
