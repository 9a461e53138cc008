// Turns runner events into the character's animator parameters ("speedRun", "InAir",
// "Finished", "startRun"). This form keeps the parameter values itself; the character's
// animator controller takes them over when the presentation joins.
#pragma once
#include "engine/content/SettingsBinder.h"
#include "engine/core/Component.h"

namespace game {

class PlayerAnimator : public engine::Component {
    ENGINE_COMPONENT(PlayerAnimator)
public:
    bool AirMode() const { return inAir_; }
    void SetAirMode(bool v) { inAir_ = v; }
    float Speed() const { return speedRun_; }
    void SetSpeed(float v) { speedRun_ = v; }

    void StartRunAnimation() { ++startRunTriggers_; }
    void PlayFinishAnimation() { finished_ = true; }
    void Disable() { animatorEnabled_ = false; }

    bool finished() const { return finished_; }
    bool animatorEnabled() const { return animatorEnabled_; }
    int startRunTriggers() const { return startRunTriggers_; }

private:
    bool inAir_ = false;
    float speedRun_ = 0.f;
    bool finished_ = false;
    bool animatorEnabled_ = true;
    int startRunTriggers_ = 0;
};

}  // namespace game
