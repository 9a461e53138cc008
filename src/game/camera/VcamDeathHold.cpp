/*
 * Freezes the camera's position when the runner dies or drops well below its last ground, and
 * turns it to watch the body. The callback tracks the ground height, decides whether to hold, and
 * captures the incoming pose once as a hold begins. While holding, it overwrites the pose with the
 * held one; when the hold ends, it blends from there back to the incoming pose. The ground height
 * and held pose persist between frames, so the order of these steps matters.
 */
#include "game/camera/VcamDeathHold.h"

#include <cmath>

#include "engine/anim/Ragdoll.h"
#include "engine/camera/VirtualCamera.h"
#include "engine/core/DrawnPose.h"
#include "engine/core/GameObject.h"
#include "engine/physics/Rigidbody.h"
#include "game/runner/BaseRunner.h"

namespace game {

namespace math = engine::math;
using engine::Quat;
using engine::Vec3;

void VcamDeathHold::Bind(engine::SettingsBinder& b) {
    b("runner", runner)("dropBeforeHold", dropBeforeHold)("minHeightAboveGround", minHeightAboveGround)(
        "turnRate", turnRate)("maxPitch", maxPitch)("watchDepth", watchDepth)("releaseTime", releaseTime);
}

void VcamDeathHold::Start() {
    if (!runner) runner = GetComponentInParent<BaseRunner>();
}

Vec3 VcamDeathHold::WatchPoint(const BaseRunner& r) const {
    // A dead runner's body is its detached model gone limp: watch its chest, not the empty root.
    if (r.isDead)
        if (engine::Transform* model = r._model.Get())
            if (auto* ragdoll = model->gameObject()->GetComponentInChildren<engine::Ragdoll>())
                if (ragdoll->active())
                    if (engine::Rigidbody* chest = ragdoll->body(engine::HumanBone::Chest))
                        return engine::DrawnPose::Position(chest->transform());
    // Where the runner is drawn this frame, so the held camera turns with what is on screen.
    return engine::DrawnPose::Position(r.transform()) + Vec3(0.f, 1.f, 0.f);
}

void VcamDeathHold::PostPipelineStageCallback(engine::VirtualCamera&, engine::CameraStage stage,
                                              engine::CameraState& state, float dt) {
    if (stage != engine::CameraStage::Finalize) return;
    const BaseRunner* r = runner.Get();
    if (!r) return;
    float y = r->transform().position().y;
    // The height freezes at takeoff or death, so later drops are measured from the last ground the
    // runner stood on.
    if (!r->isDead && !r->inAir) {
        groundY_ = y;
        haveGround_ = true;
    }
    // With ground at 10 and dropBeforeHold 3, an airborne runner triggers the hold below 7; an
    // ordinary jump does not.
    bool below = haveGround_ && r->inAir && y < groundY_ - dropBeforeHold;
    bool hold = haveGround_ && (r->isDead || below);
    // Captured only on the first held frame; repeating it would let the camera follow the fall.
    if (hold && !holding_) {
        heldPosition_ = state.rawPosition;
        heldPosition_.y = std::max(heldPosition_.y, groundY_ + minHeightAboveGround);
        heldOrientation_ = state.rawOrientation;
    }
    if (!hold && holding_) releaseLeft_ = releaseTime;
    holding_ = hold;

    if (holding_) {
        Vec3 watch = WatchPoint(*r);
        // Limits how far down the watched point may go, so a long fall stops pulling the view
        // lower.
        watch.y = std::max(watch.y, groundY_ - watchDepth);
        Vec3 look = watch - heldPosition_;
        Vec3 flat = math::ProjectOnPlane(look, math::kUp);
        if (glm::length(flat) > 1e-3f || std::fabs(look.y) > 1e-3f) {
            // Never straight down: the view stays on the fall without flipping over the camera.
            float flatLen = std::max(glm::length(flat), 1e-3f);
            // With the target almost straight above or below, the flat direction is useless, so
            // the held heading stands in, and world forward if that is vertical too.
            Vec3 dir = glm::length(flat) > 1e-3f ? flat / flatLen : heldOrientation_ * Vec3(0.f, 0.f, 1.f);
            dir = math::ProjectOnPlane(dir, math::kUp);
            if (glm::length(dir) < 1e-3f) dir = Vec3(0.f, 0.f, 1.f);
            dir = glm::normalize(dir);
            // Positive pitch looks down: a point 3 below and 3 ahead gives 45 degrees, before the
            // limit of maxPitch.
            float pitch = std::atan2(-look.y, flatLen) * math::kRad2Deg;
            pitch = math::Clamp(pitch, -maxPitch, maxPitch);
            float p = pitch * math::kDeg2Rad;
            Vec3 aim = dir * std::cos(p) - math::kUp * std::sin(p);
            Quat goal = math::LookRotation(aim, math::kUp);
            // Turns by a share of the remaining angle; the clamp keeps a long frame from swinging
            // past the goal.
            heldOrientation_ = math::Slerp(heldOrientation_, goal, math::Clamp01(turnRate * dt));
        }
        state.rawPosition = heldPosition_;
        state.rawOrientation = heldOrientation_;
        return;
    }
    if (releaseLeft_ > 0.f && releaseTime > 0.f) {
        // Landed alive below: ease from the held view back into following.
        releaseLeft_ = std::max(0.f, releaseLeft_ - dt);
        float t = 1.f - releaseLeft_ / releaseTime;
        // Smoothstep gives a soft start and end: t = 0.25 yields about 0.16, and t = 0.5 yields
        // 0.5.
        float e = t * t * (3.f - 2.f * t);
        state.rawPosition = heldPosition_ + (state.rawPosition - heldPosition_) * e;
        state.rawOrientation = math::Slerp(heldOrientation_, state.rawOrientation, e);
    }
}

}  // namespace game
