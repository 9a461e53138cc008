// The runner the player steers: turns the heading and the growing forward-speed factor into a
// limited velocity, leans the camera, feeds the HUD, dies on obstacles and slows to a stop at
// the finish.
#pragma once
#include <map>

#include "engine/camera/CameraOffset.h"
#include "engine/camera/VirtualCamera.h"
#include "engine/core/Guid.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Collision.h"
#include "engine/routine/Routine.h"
#include "engine/tween/Tween.h"
#include "game/runner/BaseRunner.h"
#include "game/runner/StopParticlesRoll.h"
#include "game/ui/MainScreen.h"
#include "game/ui/SpeedBarController.h"
#include "game/visual/ToonMaterial.h"

#include "engine/render/Material.h"
#include "engine/render/MotionBlur.h"

namespace game {

class VehicleHelper;

class PlayerRunner : public BaseRunner {
    ENGINE_COMPONENT(PlayerRunner)
public:
    float limitSpeedBegin = 0.f;
    float limitSpeedEnd = 0.f;
    float minHeightColider = 0.f;
    float maxHeightColider = 0.f;
    float _slowdown = 0.f;
    engine::Ref<SpeedBarController> speedBarController;
    float botSlowdown = 0.f;
    float resultSpeed = 0.f;
    std::map<engine::Guid, float> innerYVelocityApplicant;
    engine::Color regularWindColor, boostedWindColor;
    engine::Ref<MainScreen> _mainScreen;
    Vec3 conceptFinished{0.f};
    engine::Ref<engine::CapsuleCollider> collisionCollider;
    // Drives vehicles; an obstacle costs the vehicle instead of the life while one is active.
    engine::Ref<VehicleHelper> vehicleHelper;
    // This runner's follow camera: the virtual camera on the object that carries _cameraOffset.
    engine::Ref<engine::VirtualCamera> virtCam;
    // The camera-offset extension of that camera; its offset moves back and down with speed.
    engine::Ref<engine::CameraOffset> _cameraOffset;
    // The screen's motion blur (the one on the main camera when content names none).
    engine::Ref<engine::MotionBlur> mobileMotionBlur;
    // The character's toon colour, whose alpha blinks while invincible. Content may name one; without
    // it the model gets one over its own renderers, each blinking on its own copy (parts share
    // materials with the bots).
    engine::Ref<ToonMaterial> playerMaterial;
    engine::Ref<StopParticlesRoll> _stopParticlesRoll;
    engine::Ref<engine::Transform> speedBarPoint;
    bool isBaseCharacter = true;
    bool useDirectionalRotation = false;

    void startRun();
    void CopyFromAnother(const PlayerRunner& other);
    void IncreaseMaxSpeedLimit(float maxAdditionalSpeed);
    void DecreaseMaxSpeedLimit(float maxAdditionalSpeed);
    void SlowdownSpeed();
    void SetTemporaryInvincible(float vehicleCrushInvincibilityDuration);
    void ResetDirectionalRotation();
    void addMoney();
    void addPunchBoy();
    // Two real seconds later the camera stops following; 0.75 s after that the victory screen shows.
    // Nothing for a finished or dead runner; `pos` is not used.
    void setMoveFinishCam(Vec3 pos);

    bool Die() override;
    bool GuardsAgainstStalls() const override { return true; }
    void StopOnFinish() override;
    void CalculateOther() override;

    void Bind(engine::SettingsBinder& b) override;
    void OnCollisionEnter(const engine::Collision& collision) override;
    // An obstacle's hit: it costs the vehicle while one is driven, otherwise the life.
    void HitObstacle();
    // Whether the body is in contact with an object tagged "Obsticle" now.
    bool TouchesObstacle() const;

    // Σ of innerYVelocityApplicant (the vertical override of launchers).
    float YApplicantSum() const;
    // The linear map of velocityForward from [0.5, limitVelocityForward] to [limitSpeedBegin, limitSpeedEnd].
    float SpeedCap() const;

protected:
    void OnStart() override;
    void CalculateSpeed() override;
    void CalculateRotation() override;
    void OnRunnerUpdate() override;
    void OnLanding() override;
    void OnJump() override;

private:
    void ApplyWindParticle();
    void ApplyMotionBlur();
    void ResetMotionBlur();
    void SetMotionBlur(float intensity);
    void ApplyCameraOffset();
    engine::Routine FinishSlowdown(Vec3 v, float f);
    engine::Routine InvincibleFor(float seconds);
    engine::Routine ShakeCameraOffset(float seconds, Vec3 strength);
    engine::Routine MoveFinishCam();
    void SetBlinkAlpha(float alpha);
    engine::Sequence blink_;
};

}  // namespace game
