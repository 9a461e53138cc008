// Race camera extension: after the noise stage the orientation eases toward the followed
// runner's orientation, axis by axis (axes with no rate keep what the pipeline computed).
#pragma once
#include "engine/camera/VirtualCameraExtension.h"
#include "engine/content/SettingsBinder.h"
#include "engine/core/Math.h"

namespace game {

class VcamLerpRotation : public engine::VirtualCameraExtension {
    ENGINE_COMPONENT(VcamLerpRotation)
public:
    float lerpX = 0.f, lerpY = 0.f, lerpZ = 0.f;

    engine::Vec3 Step(engine::Vec3 follow, engine::Vec3 current, float fixedDt) const;

    void Bind(engine::SettingsBinder& b) override { b("lerpX", lerpX)("lerpY", lerpY)("lerpZ", lerpZ); }
    void PostPipelineStageCallback(engine::VirtualCamera& vcam, engine::CameraStage stage, engine::CameraState& state,
                                   float deltaTime) override;
};

}  // namespace game
