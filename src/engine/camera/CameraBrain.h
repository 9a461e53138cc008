// Put on the object with the real Camera: every frame, after all LateUpdates, it films the live
// virtual camera with the highest priority (ties: the one enabled last), blending over
// `blendTime` with an ease-in-out when that camera changes, and writes the pose and the lens
// field of view to its object and Camera. Overlay cameras listed here take the same field of view
// (they draw on top of the main camera, e.g. the rocket carried by the player).
#pragma once
#include <vector>

#include "engine/camera/CameraState.h"
#include "engine/core/Component.h"

namespace engine {

class VirtualCamera;
class Camera;

class CameraBrain : public Component {
    ENGINE_COMPONENT(CameraBrain)
public:
    static constexpr int kExecutionOrder = 20000;
    int ExecutionOrder() const override { return kExecutionOrder; }

    float blendTime = 1.f;  // seconds; 0 cuts
    bool syncOverlayFieldOfView = true;
    std::vector<Ref<Camera>> overlayCameras;

    VirtualCamera* activeVirtualCamera() const { return active_.Get(); }
    bool isBlending() const { return blending_; }
    const CameraState& outputState() const { return output_; }
    // The brain on the main camera (or any brain), null when there is none.
    static CameraBrain* main();

    // The next change of the live virtual camera cuts instead of blending (a respawn shows the
    // new runner at once rather than sweeping across the level from where the old one died).
    void CutOnNextSwitch() { cutNext_ = true; }

    // Runs the brain now with a time step (LateUpdate does it with deltaTime).
    void ManualUpdate(float dt);

    void Bind(SettingsBinder& b) override;
    void LateUpdate() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    Ref<VirtualCamera> active_;
    bool hadActive_ = false;
    CameraState blendFrom_;
    CameraState output_;
    float blendElapsed_ = 0.f;
    bool blending_ = false;
    bool cutNext_ = false;
};

}  // namespace engine
