/*
 * Drives the lens with one progress value that runs up to 1 during a boost and back to 0
 * afterwards. addSpeedFOV starts the climb and sets the speed of the return; Step advances the
 * value and switches direction at the top.
 */
#include "game/camera/CameraFOVControl.h"
#include "game/settings/GameSettings.h"

#include "engine/time/Time.h"

namespace game {

void CameraFOVControl::Bind(engine::SettingsBinder& b) {
    b("beginFov", beginFov)("endFov", endFov)("speedPositive", speedPositive)("boostCurve", boostCurve)(
        "downCurve", downCurve)("curVirtualCamera", curVirtualCamera)("timeToNegative", timeToNegative);
}

void CameraFOVControl::OnEnable() {
    currentFov = beginFov;
    currentSpeed = speedNegative = -1.f / timeToNegative;
}

void CameraFOVControl::addSpeedFOV(float timeBoost) {
    if (GameSettings::ReducedMotion()) return;  // the lens stays at its resting field of view
    currentSpeed = speedPositive;
    value = 0.f;
    // Starting from the current width lets a boost that interrupts a return widen without a jump.
    startFov = currentFov;
    speedNegative = -1.f / timeBoost;
}

void CameraFOVControl::Step(float dt) {
    // The camera receives the width computed by the previous step, as the new one is worked out
    // below.
    if (engine::VirtualCamera* cam = curVirtualCamera.Get()) cam->lens.fieldOfView = currentFov;
    value = engine::math::Clamp01(value + currentSpeed * dt);
    if (currentSpeed >= 0.f) {
        currentFov = engine::math::Clamp(startFov + boostCurve.Evaluate(value) * (endFov - startFov), beginFov, endFov);
        // At speedPositive 4 and dt 0.02 the value gains 0.08 a step and turns round on the 13th;
        // downCurve is then read from 1 back to 0.
        if (value >= 1.f) currentSpeed = speedNegative;
    } else {
        currentFov = beginFov + downCurve.Evaluate(value) * (endFov - beginFov);
    }
}

void CameraFOVControl::FixedUpdate() { Step(engine::Time::fixedDeltaTime()); }

}  // namespace game
