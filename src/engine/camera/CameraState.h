// The state a virtual camera computes each frame (raw pose, corrections, lens) and the pipeline
// stages after which extensions may change it.
#pragma once
#include "engine/core/Math.h"

namespace engine {

enum class CameraStage { Body = 0, Aim = 1, Noise = 2, Finalize = 3 };

struct LensSettings {
    float fieldOfView = 60.f;  // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.f;
    void Bind(class SettingsBinder& b);
};

struct CameraState {
    Vec3 rawPosition{0.f};
    Quat rawOrientation{1.f, 0.f, 0.f, 0.f};
    // Added on top of the raw pose (noise writes here so it does not feed back into damping).
    Vec3 positionCorrection{0.f};
    Quat orientationCorrection{1.f, 0.f, 0.f, 0.f};
    LensSettings lens;

    Vec3 finalPosition() const { return rawPosition + positionCorrection; }
    Quat finalOrientation() const { return glm::normalize(rawOrientation * orientationCorrection); }

    // Blend of two states for camera switches (final poses, lens).
    static CameraState Lerp(const CameraState& a, const CameraState& b, float t);
};

}  // namespace engine
