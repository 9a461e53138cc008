// The speed gauge beside the player's runner. This form keeps the values the runner feeds it
// every fixed step and the anchor it follows; the gauge's widgets draw them once the HUD joins.
#pragma once
#include "engine/content/SettingsBinder.h"
#include "engine/core/Component.h"
#include "engine/core/Transform.h"

namespace game {

class SpeedBarController : public engine::Component {
    ENGINE_COMPONENT(SpeedBarController)
public:
    float _speed = 0.f;
    float _currentForwardLimit = 0.f;
    float velocityForward = 0.f;
    float virtualLimit = 0.f;
    float groupAlpha = 1.f;
    engine::Ref<engine::Transform> anchor;  // the position constraint's first source

    void InitSpeedBar(float velocityForwardLimit) { _currentForwardLimit = velocityForwardLimit; }
    void SetSpeed(float realVelocity, float velocityForward_, float velocityForwardLimit, float virtualLimit_) {
        _speed = realVelocity;
        velocityForward = velocityForward_;
        _currentForwardLimit = velocityForwardLimit;
        virtualLimit = virtualLimit_;
    }
    void SetSpeedHard(float realVelocity, float velocityForward_, float velocityForwardLimit, float virtualLimit_) {
        SetSpeed(realVelocity, velocityForward_, velocityForwardLimit, virtualLimit_);
    }
    void Hide() { groupAlpha = 0.f; }
    void Show() { groupAlpha = 1.f; }
    void ReAssign(engine::Transform* playerSpeedBarPoint) { anchor = playerSpeedBarPoint; }
};

}  // namespace game
