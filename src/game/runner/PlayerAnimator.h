// Turns runner events into the character's animator parameters: running speed, air, finish,
// kicks, rockets and springs, vehicles and jump variants. The parameter names are turned into
// the animator's integer ids once. Values are mirrored here too, so a runner without an
// animator (a bare physics test rig) still reads back what it wrote.
#pragma once
#include "engine/anim/Animator.h"
#include "engine/content/SettingsBinder.h"
#include "engine/core/Component.h"
#include "engine/routine/Routine.h"

namespace game {

class PlayerAnimator : public engine::Component {
    ENGINE_COMPONENT(PlayerAnimator)
public:
    engine::Ref<engine::Animator> animator;

    // The animator's ids of the names the character's controller provides.
    struct Ids {
        int speedRun, InAir, Finished, startRun, vehicleActivate, vehicleIndex, vehicleCrush, rocketFree,
            jumpAnimationBlend, airAnimationBlend, KickSide, Kick, _idleCycle, idle, Reset, KickReset;
    };
    static const Ids& ids();

    bool AirMode() const;
    void SetAirMode(bool v);
    float Speed() const;
    void SetSpeed(float v);
    float IdleOffset() const;
    void SetIdleOffset(float v);

    void setPlayIdleAnimation(float time);
    void StartRunAnimation();
    void PlayFinishAnimation();
    void Disable();
    void KickAnimation(bool right);
    void KickAnimation();
    void ActivateRocketAnimation();
    void ActivateJumperAnimation();
    void FreeRocketAir();
    void PlayVehicleAnimation(int vehicleIndex);
    void PlayVehicleCrushAnimation();
    void SetJumpVariant(int typeInnerJumps);

    // Read-backs for the race code and tests.
    bool finished() const;
    bool animatorEnabled() const;
    int startRunTriggers() const { return startRunTriggers_; }
    float jumpAnimationBlend() const;
    float airAnimationBlend() const;
    bool kick() const;

    void Bind(engine::SettingsBinder& b) override { b("animator", animator); }
    void Awake() override;

    // Before a bot's model is reused: the animator back at its start and on, every mirrored
    // parameter at its default.
    void ResetForReuse();

private:
    engine::Routine AirResetWait();
    engine::Routine KickResetWait();
    bool LayerZeroTagged(int tagHash) const;
    void SetFloat(int id, float v, float& mirror);
    void SetBool(int id, bool v, bool& mirror);

    bool inAir_ = false, finished_ = false, kick_ = false, disabled_ = false;
    float speedRun_ = 0.f, idleCycle_ = 0.f, jumpBlend_ = 0.f, airBlend_ = 0.f, kickSide_ = 0.f;
    int vehicleIndex_ = 0;
    int startRunTriggers_ = 0;
};

}  // namespace game
