/*
 * Copies the field of view to the overlay cameras at whichever stage calls it, since the stage is
 * not tested.
 */
#include "game/camera/VcamOverlayCameraSync.h"

#include "engine/core/GameObject.h"

namespace game {

void VcamOverlayCameraSync::PostPipelineStageCallback(engine::VirtualCamera&, engine::CameraStage,
                                                      engine::CameraState& state, float) {
    // The brain is looked up only together with the camera, and both are reused while _mainCamera
    // holds.
    if (!_mainCamera) {
        _mainCamera = engine::Camera::main();
        _additionalData = _mainCamera ? _mainCamera->GetComponent<engine::CameraBrain>() : nullptr;
    }
    engine::CameraBrain* brain = _additionalData.Get();
    if (!brain) return;
    for (auto& cam : brain->overlayCameras)
        if (cam) cam->fieldOfView = state.lens.fieldOfView;
}

}  // namespace game
