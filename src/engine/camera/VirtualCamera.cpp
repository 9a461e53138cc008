/*
 * Computes a virtual camera's state on request: it starts from the object's transform, follows,
 * aims, adds noise and writes the raw pose back for the next update to start from. Extensions
 * attach themselves to the camera on their object when enabled and may edit the state after each
 * stage. Enabled cameras sit in a shared list that the brain searches, and a rising counter
 * settles equal priorities.
 */
#include "engine/camera/VirtualCamera.h"

#include <glm/gtc/noise.hpp>

#include <algorithm>
#include <cmath>

#include "engine/camera/VirtualCameraExtension.h"
#include "engine/content/SettingsBinder.h"
#include "engine/core/DrawnPose.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"

namespace engine {

void LensSettings::Bind(SettingsBinder& b) {
    b("fieldOfView", fieldOfView)("nearClipPlane", nearClipPlane)("farClipPlane", farClipPlane);
}

// Both inputs are flattened to their final poses, so the result carries everything in its raw
// fields and its corrections stay at identity. Noise in either camera therefore fades with the
// blend.
CameraState CameraState::Lerp(const CameraState& a, const CameraState& b, float t) {
    t = math::Clamp01(t);
    CameraState s;
    s.rawPosition = a.finalPosition() + (b.finalPosition() - a.finalPosition()) * t;
    s.rawOrientation = math::Slerp(a.finalOrientation(), b.finalOrientation(), t);
    s.lens.fieldOfView = a.lens.fieldOfView + (b.lens.fieldOfView - a.lens.fieldOfView) * t;
    s.lens.nearClipPlane = a.lens.nearClipPlane + (b.lens.nearClipPlane - a.lens.nearClipPlane) * t;
    s.lens.farClipPlane = a.lens.farClipPlane + (b.lens.farClipPlane - a.lens.farClipPlane) * t;
    return s;
}

namespace {
std::vector<VirtualCamera*>& Registry() {
    static std::vector<VirtualCamera*> all;
    return all;
}
uint64_t& ActivationCounter() {
    static uint64_t n = 0;
    return n;
}
}  // namespace

const std::vector<VirtualCamera*>& VirtualCamera::All() { return Registry(); }

void VirtualCamera::OnEnable() {
    Registry().push_back(this);
    // Enabling again takes a new, higher number, so the camera wins ties as the latest one.
    activation_ = ++ActivationCounter();
    previousValid_ = false;
    // Gives state() a pose that matches the object before the first update, which then snaps
    // because previousValid_ is false.
    state_.rawPosition = transform().position();
    state_.rawOrientation = transform().rotation();
    state_.lens = lens;
    TrackDrawnFollow(follow.Get());
}

void VirtualCamera::OnDisable() {
    std::erase(Registry(), this);
    TrackDrawnFollow(nullptr);
}

// Moves this camera's one count on DrawnPose from the old target to the new one. The same target
// again changes nothing, so each update can call it to notice a reassigned follow.
void VirtualCamera::TrackDrawnFollow(Transform* target) {
    if (drawnFollow_.Get() == target) return;
    // A target that went away took its count with it.
    if (Transform* old = drawnFollow_.Get()) DrawnPose::Remove(*old);
    drawnFollow_ = Ref<Transform>(target);
    if (target) DrawnPose::Add(*target);
}

void VirtualCamera::AddExtension(VirtualCameraExtension* e) {
    for (auto& r : extensions_)
        if (r.Get() == e) return;
    extensions_.emplace_back(e);
}

void VirtualCamera::RemoveExtension(VirtualCameraExtension* e) {
    // Empty references are swept out on the same pass.
    std::erase_if(extensions_, [e](const Ref<VirtualCameraExtension>& r) { return !r || r.Get() == e; });
}

void VirtualCamera::InvokeExtensions(CameraStage stage, float dt) {
    // Indexing with a fresh size each round keeps the loop valid if a callback adds an extension
    // and the vector reallocates.
    for (size_t i = 0; i < extensions_.size(); ++i)
        if (VirtualCameraExtension* e = extensions_[i].Get(); e && e->isActiveAndEnabled())
            e->PostPipelineStageCallback(*this, stage, state_, dt);
}

void VirtualCamera::UpdateCameraState(float dt) {
    // Damping measures from this copy because the raw position is overwritten below.
    CameraState prev = state_;
    state_.positionCorrection = Vec3(0.f);
    state_.orientationCorrection = Quat(1.f, 0.f, 0.f, 0.f);
    state_.lens = lens;
    // The raw pose starts from where the camera object is (the last frame's raw pose, or a teleport).
    state_.rawPosition = transform().position();
    state_.rawOrientation = transform().rotation();

    TrackDrawnFollow(follow.Get());
    // Body: keep the offset from the follow target.
    if (Transform* t = follow.Get()) {
        // The target as it is drawn this frame (between fixed steps), so the camera and what it
        // follows move together on screen.
        const Vec3 targetPosition = DrawnPose::Position(*t);
        const Quat targetRotation = DrawnPose::Rotation(*t);
        Quat bind(1.f, 0.f, 0.f, 0.f);
        if (bindingMode == BindingMode::LockToTarget) {
            bind = targetRotation;
        } else if (bindingMode == BindingMode::LockToTargetWithWorldUp) {
            // Only the heading is kept. A target facing straight up or down leaves almost no
            // forward vector, and bind then stays at world axes.
            Vec3 f = math::ProjectOnPlane(targetRotation * math::kForward, math::kUp);
            if (glm::length(f) > 1e-4f) bind = math::LookRotation(f, math::kUp);
        }
        Vec3 desired = targetPosition + bind * followOffset;
        Vec3 pos = desired;
        if (previousValid_ && dt > 0.f && (damping.x > 0.f || damping.y > 0.f || damping.z > 0.f)) {
            // Damp in the binding's axes: each axis closes 1 - e^(-dt/damping) of its gap per frame.
            Vec3 gap = glm::inverse(bind) * (desired - prev.rawPosition);
            Vec3 moved;
            // With damping 0.5 and dt 0.1 an axis closes 1 - e^-0.2 = 0.18 of its gap. Two steps
            // of 0.05 leave the same remainder, so the pace towards a still target does not depend
            // on the frame rate.
            for (int i = 0; i < 3; ++i)
                moved[i] = damping[i] > 0.f ? gap[i] * (1.f - std::exp(-dt / damping[i])) : gap[i];
            pos = prev.rawPosition + bind * moved;
        }
        state_.rawPosition = pos;
    }
    InvokeExtensions(CameraStage::Body, dt);

    // Aim.
    if (aim == AimMode::LookAtTarget) {
        Transform* t = lookAt ? lookAt.Get() : follow.Get();
        if (t) {
            Vec3 d = DrawnPose::Position(*t) - state_.rawPosition;
            // A target almost at the camera's position gives no usable direction, so the rotation
            // is kept.
            if (glm::length(d) > 1e-4f) state_.rawOrientation = math::LookRotation(d, math::kUp);
        }
    } else if (aim == AimMode::SameAsFollowTarget) {
        if (Transform* t = follow.Get()) state_.rawOrientation = DrawnPose::Rotation(*t);
    }
    InvokeExtensions(CameraStage::Aim, dt);

    // Noise: a smooth shake as a correction, so it never feeds back into the raw pose.
    if (noiseAmplitude > 0.f) {
        noiseTime_ += dt * noiseFrequency;
        // One time value read along three separate rows of the noise field gives each angle its
        // own smooth path.
        Vec3 e{glm::perlin(Vec2(noiseTime_, 0.3f)), glm::perlin(Vec2(noiseTime_, 7.1f)),
               glm::perlin(Vec2(noiseTime_, 13.7f))};
        state_.orientationCorrection = math::Euler(e * noiseAmplitude);
    }
    // Sent even when there is no noise, so extensions waiting for this stage still run.
    InvokeExtensions(CameraStage::Noise, dt);
    InvokeExtensions(CameraStage::Finalize, dt);

    // The corrections are left out because the next update starts from this transform and would
    // pile them up.
    transform().SetPositionAndRotation(state_.rawPosition, state_.rawOrientation);
    previousValid_ = true;
}

void VirtualCamera::Bind(SettingsBinder& b) {
    b("priority", priority)("follow", follow)("lookAt", lookAt)("lens", lens)("followOffset", followOffset)(
        "bindingMode", bindingMode)("damping", damping)("aim", aim)("noiseAmplitude", noiseAmplitude)("noiseFrequency",
                                                                                                      noiseFrequency);
}

VirtualCamera* VirtualCameraExtension::virtualCamera() const { return GetComponent<VirtualCamera>(); }

// The camera is looked up at the moment of enabling; on an object without one the extension stays
// unattached.
void VirtualCameraExtension::OnEnable() {
    if (VirtualCamera* v = virtualCamera()) v->AddExtension(this);
}

void VirtualCameraExtension::OnDisable() {
    if (VirtualCamera* v = virtualCamera()) v->RemoveExtension(this);
}

}  // namespace engine
