// Race camera extension for a runner's death: once the runner drops below the ground it ran on
// (off the track's edge) or dies, the camera stops following it and holds where it is, no lower
// than the track, turning to watch the fall instead of sinking with the body into the fog.
#pragma once
#include "engine/camera/VirtualCameraExtension.h"
#include "engine/content/SettingsBinder.h"
#include "engine/core/Math.h"

namespace game {

class BaseRunner;

class VcamDeathHold : public engine::VirtualCameraExtension {
    ENGINE_COMPONENT(VcamDeathHold)
public:
    // The runner filmed; the runner on this object's parents when left empty.
    engine::Ref<BaseRunner> runner;
    // How far below its last ground the airborne runner may drop before the camera holds, so a
    // step down onto lower track is still followed.
    float dropBeforeHold = 1.f;
    // The held camera stays at least this high above the runner's last ground.
    float minHeightAboveGround = 3.f;
    // How fast (per second) the held view turns toward the falling body, and how steeply at most
    // (degrees below the horizon) it looks down.
    float turnRate = 5.f;
    float maxPitch = 45.f;
    // The view follows the body down to this depth below the track and no further: the ground of
    // the valley has no colliders, so a body deeper than that is hidden under it.
    float watchDepth = 20.f;
    // Seconds to ease back into following when a held runner lands alive on lower ground.
    float releaseTime = 0.4f;

    bool holding() const { return holding_; }
    // The height of the ground the runner last stood on (the track's level at its edge).
    float groundLevel() const { return groundY_; }

    void Bind(engine::SettingsBinder& b) override;
    void Start() override;
    void PostPipelineStageCallback(engine::VirtualCamera& vcam, engine::CameraStage stage, engine::CameraState& state,
                                   float deltaTime) override;

private:
    engine::Vec3 WatchPoint(const BaseRunner& r) const;
    bool haveGround_ = false;
    float groundY_ = 0.f;
    bool holding_ = false;
    engine::Vec3 heldPosition_{0.f};
    engine::Quat heldOrientation_{1.f, 0.f, 0.f, 0.f};
    float releaseLeft_ = 0.f;
};

}  // namespace game
