// Widens the race camera's field of view during a speed boost and eases it back afterwards,
// along two response curves.
#pragma once
#include "engine/camera/VirtualCamera.h"
#include "engine/content/SettingsBinder.h"
#include "engine/core/Component.h"
#include "engine/core/Curve.h"

namespace game {

class CameraFOVControl : public engine::Component {
    ENGINE_COMPONENT(CameraFOVControl)
public:
    float beginFov = 60.f;
    float endFov = 75.f;
    float speedPositive = 4.f;
    float speedNegative = -1.f;
    engine::Curve boostCurve = engine::Curve::Linear(0.f, 0.f, 1.f, 1.f);
    engine::Curve downCurve = engine::Curve::Linear(0.f, 0.f, 1.f, 1.f);
    engine::Ref<engine::VirtualCamera> curVirtualCamera;
    float timeToNegative = 1.f;
    float currentFov = 60.f;
    float currentSpeed = 0.f;
    float value = 0.f;
    float startFov = 60.f;
    engine::Curve curCurve;

    // Starts a widening; the return afterwards takes `timeBoost` seconds.
    void addSpeedFOV(float timeBoost);
    // One fixed step of length `dt` (FixedUpdate runs it).
    void Step(float dt);

    void Bind(engine::SettingsBinder& b) override;
    void OnEnable() override;
    void FixedUpdate() override;
};

}  // namespace game
