// Base of components that adjust a virtual camera's state after pipeline stages. Put one on the
// object of a VirtualCamera; it is called after Body, Aim, Noise and Finalize with the stage just
// completed, the state (change raw orientation, position or lens) and the frame's time step.
#pragma once
#include "engine/camera/CameraState.h"
#include "engine/core/Component.h"

namespace engine {

class VirtualCamera;

class VirtualCameraExtension : public Component {
public:
    virtual void PostPipelineStageCallback(VirtualCamera& vcam, CameraStage stage, CameraState& state,
                                           float deltaTime) = 0;
    VirtualCamera* virtualCamera() const;

    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace engine
