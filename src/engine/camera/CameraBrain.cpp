/*
 * Each update picks one enabled virtual camera, runs its pipeline and copies the result, mixed
 * with the previous picture while a blend runs, to this object's transform and Camera. Enabled
 * brains add themselves to a shared list, which main() falls back on when the main Camera carries
 * no brain. The mixed result in output_ outlives the update, because the next blend starts from
 * it.
 */
#include "engine/camera/CameraBrain.h"

#include <algorithm>

#include "engine/camera/VirtualCamera.h"
#include "engine/content/SettingsBinder.h"
#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/time/Time.h"

namespace engine {

namespace {
std::vector<CameraBrain*>& Brains() {
    static std::vector<CameraBrain*> all;
    return all;
}
}  // namespace

CameraBrain* CameraBrain::main() {
    if (Camera* cam = Camera::main())
        if (auto* b = cam->GetComponent<CameraBrain>()) return b;
    return Brains().empty() ? nullptr : Brains().front();
}

void CameraBrain::OnEnable() { Brains().push_back(this); }
void CameraBrain::OnDisable() { std::erase(Brains(), this); }

void CameraBrain::ManualUpdate(float dt) {
    VirtualCamera* best = nullptr;
    for (VirtualCamera* v : VirtualCamera::All()) {
        if (!v->isActiveAndEnabled() || v->IsDestroying()) continue;
        if (!best || v->priority > best->priority ||
            (v->priority == best->priority && v->activationSequence() > best->activationSequence()))
            best = v;
    }
    if (best != active_.Get()) {
        // Blend from whatever is on screen now (also from the middle of another blend).
        if (hadActive_ && blendTime > 0.f && best && !cutNext_) {
            blendFrom_ = output_;
            blendElapsed_ = 0.f;
            blending_ = true;
        } else {
            blending_ = false;
        }
        active_ = best;
        // Only the live camera is updated here, so the stored pose of a newly chosen one may be
        // old; its first update must not damp from it.
        if (best) best->PreviousStateIsValid(false);
        // A switch to no camera leaves the cut request standing for the next real camera.
        if (best) cutNext_ = false;
    }
    // Stays true from the first live camera on, so a camera that appears after a gap blends from
    // the last output.
    hadActive_ = hadActive_ || best;
    if (!best) return;  // nothing live: the camera stays where it is
    best->UpdateCameraState(dt);
    if (blending_) {
        blendElapsed_ += dt;
        float t = math::Clamp01(blendElapsed_ / blendTime);
        // Smoothstep: t = 0.25 gives 0.0625 * 2.5 = 0.156, and the speed is zero at both ends.
        float e = t * t * (3.f - 2.f * t);
        // The source is frozen, but the destination is the new camera's state of this update, so
        // the blend lands on a moving camera.
        output_ = CameraState::Lerp(blendFrom_, best->state(), e);
        if (t >= 1.f) blending_ = false;
    } else {
        output_ = best->state();
    }
    transform().SetPositionAndRotation(output_.finalPosition(), output_.finalOrientation());
    if (Camera* cam = GetComponent<Camera>()) {
        cam->fieldOfView = output_.lens.fieldOfView;
        cam->nearClipPlane = output_.lens.nearClipPlane;
        cam->farClipPlane = output_.lens.farClipPlane;
    }
    if (syncOverlayFieldOfView)
        for (auto& o : overlayCameras)
            if (Camera* c = o.Get()) c->fieldOfView = output_.lens.fieldOfView;
}

void CameraBrain::LateUpdate() { ManualUpdate(Time::deltaTime()); }

void CameraBrain::Bind(SettingsBinder& b) {
    b("blendTime", blendTime)("syncOverlayFieldOfView", syncOverlayFieldOfView);
    b("overlayCameras", overlayCameras);
}

}  // namespace engine
