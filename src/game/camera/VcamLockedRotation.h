// Race camera extension: after the aim stage the camera takes the followed runner's orientation,
// with chosen axes held at fixed angles (the player runner drives the yaw every fixed step) and
// each axis eased toward its goal.
#pragma once
#include "engine/camera/VirtualCameraExtension.h"
#include "engine/content/SettingsBinder.h"
#include "engine/core/Math.h"

namespace game {

class VcamLockedRotation : public engine::VirtualCameraExtension {
    ENGINE_COMPONENT(VcamLockedRotation)
public:
    engine::Vec3 m_Rotation{0.f};
    bool freezeX = false, freezeY = false, freezeZ = false;
    float strength = 0.f, duration = 0.f;
    engine::Vec3 _shake{0.f};
    int vibrato = 10;
    float lerpX = 0.f, lerpY = 0.f, lerpZ = 0.f;

    // The eased angles for follow-target angles `follow` and current angles `current` (both
    // in [0, 360), eased on those numbers without wrapping), over one step of `fixedDt`.
    engine::Vec3 Step(engine::Vec3 follow, engine::Vec3 current, float fixedDt) const;

    // Knock-downs ask for a shake; the shake offset stays zero.
    void Shake() {}

    void Bind(engine::SettingsBinder& b) override;
    void PostPipelineStageCallback(engine::VirtualCamera& vcam, engine::CameraStage stage, engine::CameraState& state,
                                   float deltaTime) override;
};

}  // namespace game
