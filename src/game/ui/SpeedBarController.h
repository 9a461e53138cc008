// The speed gauge that floats beside the player's runner: the speed read-out in km/h, the
// forward-speed fill, and a background that widens with the forward-speed limit.
#pragma once
#include <string>

#include "engine/content/SettingsBinder.h"
#include "engine/core/Component.h"
#include "engine/core/Transform.h"
#include "engine/tween/Tween.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/PositionConstraint.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/UiText.h"

namespace game {

class SpeedBarController : public engine::Component {
    ENGINE_COMPONENT(SpeedBarController)
public:
    engine::Ref<engine::UiText> place;
    engine::Ref<engine::UiText> speedText;
    engine::Ref<engine::UiImage> speedProgressBar;
    engine::Ref<engine::UiImage> speedAdditionalProgress;
    engine::Ref<engine::UiImage> speedBarBG;
    engine::Ref<engine::PositionConstraint> positionConstraint;
    std::string _position;
    engine::Ref<engine::CanvasGroup> _group;
    float _sizeStep = 0.f;
    engine::Ref<engine::RectTransform> rect;
    float _speed = 0.f;
    float _prevSpeed = 0.f;
    float _currentForwardLimit = 0.f;

    // The read-out: the nearest integer (halves to even, never below 0) and the unit in small yellow type.
    static std::string SpeedText(float speed);

    void InitSpeedBar(float velocityForwardLimit);
    void SetSpeed(float realVelocity, float velocityForward, float velocityForwardLimit, float virtualLimit);
    void SetSpeedHard(float realVelocity, float velocityForward, float velocityForwardLimit, float virtualLimit);
    void VisualizeIncrease();
    void UpdatePositionText(const std::string& text);
    void Hide();
    void Show();
    void ReAssign(engine::Transform* playerSpeedBarPoint);

    void Bind(engine::SettingsBinder& b) override;

private:
    // Rebuilds the read-out only when the shown number changes (the bar is fed every step).
    void ShowSpeed(float speed);
    int shownSpeed_ = -1;
    engine::Ref<engine::UiText> shownOn_;
    engine::Tween hideTween_;
};

}  // namespace game
