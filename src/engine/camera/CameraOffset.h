// Extension that moves the camera by an offset in its own axes (x right, y up, z forward) after a
// chosen stage (Aim by default), e.g. back and down as the runner gets faster.
#pragma once
#include "engine/camera/VirtualCameraExtension.h"

namespace engine {

class CameraOffset : public VirtualCameraExtension {
    ENGINE_COMPONENT(CameraOffset)
public:
    Vec3 offset{0.f};
    CameraStage applyAfter = CameraStage::Aim;

    void PostPipelineStageCallback(VirtualCamera& vcam, CameraStage stage, CameraState& state, float dt) override;
    void Bind(SettingsBinder& b) override;
};

}  // namespace engine
