// Race camera extension: keeps the overlay cameras stacked on the main camera (the carried rocket
// is drawn by one) at the virtual camera's field of view.
#pragma once
#include "engine/camera/CameraBrain.h"
#include "engine/camera/VirtualCameraExtension.h"
#include "engine/render/Camera.h"

namespace game {

class VcamOverlayCameraSync : public engine::VirtualCameraExtension {
    ENGINE_COMPONENT(VcamOverlayCameraSync)
public:
    engine::Ref<engine::Camera> _mainCamera;
    // The main camera's brain: its overlay list is the camera stack.
    engine::Ref<engine::CameraBrain> _additionalData;

    void PostPipelineStageCallback(engine::VirtualCamera& vcam, engine::CameraStage stage, engine::CameraState& state,
                                   float deltaTime) override;
};

}  // namespace game
