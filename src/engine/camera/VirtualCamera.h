// A virtual camera: a priority, a follow target with a body offset and damping, an aim mode, a lens
// and optional noise. The CameraBrain on the real camera films the live virtual camera of highest
// priority and blends when that changes. Each update runs Body -> Aim -> Noise -> Finalize, calling
// the extensions on the object after every stage; the camera's own Transform then takes the raw pose.
#pragma once
#include <vector>

#include "engine/camera/CameraState.h"
#include "engine/core/Component.h"

namespace engine {

class VirtualCameraExtension;

enum class BindingMode {
    WorldSpace = 0,               // offset in world axes
    LockToTargetWithWorldUp = 1,  // offset turns with the target's heading
    LockToTarget = 2,             // offset turns with the target's full rotation
};
enum class AimMode {
    DoNothing = 0,           // keep the camera object's own rotation
    LookAtTarget = 1,        // look at `lookAt` (or the follow target)
    SameAsFollowTarget = 2,  // the follow target's rotation
};

class VirtualCamera : public Component {
    ENGINE_COMPONENT(VirtualCamera)
public:
    int priority = 10;
    Ref<Transform> follow;  // empty: the body keeps its last position
    Ref<Transform> lookAt;
    LensSettings lens;
    Vec3 followOffset{0.f, 3.f, -6.f};
    BindingMode bindingMode = BindingMode::WorldSpace;
    Vec3 damping{0.f};  // seconds to cover most of the gap, per axis of the binding space; 0 snaps
    AimMode aim = AimMode::DoNothing;
    float noiseAmplitude = 0.f;  // degrees of shake
    float noiseFrequency = 1.f;

    const CameraState& state() const { return state_; }
    // Runs the pipeline for this frame (the brain calls it for the cameras it films).
    void UpdateCameraState(float deltaTime);
    // Next update snaps (no damping), e.g. after a teleport.
    void PreviousStateIsValid(bool valid) { previousValid_ = valid; }
    uint64_t activationSequence() const { return activation_; }

    // Every enabled virtual camera.
    static const std::vector<VirtualCamera*>& All();

    void AddExtension(VirtualCameraExtension* e);
    void RemoveExtension(VirtualCameraExtension* e);

    void Bind(SettingsBinder& b) override;
    void OnEnable() override;
    void OnDisable() override;

private:
    void InvokeExtensions(CameraStage stage, float dt);
    CameraState state_;
    std::vector<Ref<VirtualCameraExtension>> extensions_;
    // The follow target counted on DrawnPose: what a camera follows is drawn between fixed
    // steps whether or not its body asks for it.
    void TrackDrawnFollow(Transform* target);
    Ref<Transform> drawnFollow_;
    bool previousValid_ = false;
    float noiseTime_ = 0.f;
    uint64_t activation_ = 0;
};

}  // namespace engine
