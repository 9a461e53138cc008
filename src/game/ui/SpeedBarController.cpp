/*
 * Turns the runner's velocity into a smoothed read-out, a fill amount and a background width.
 * InitSpeedBar measures how much width one unit of the limit is worth, so it has to run before
 * SetSpeed or SetSpeedHard can size the background. SetSpeed eases toward the new values in each
 * fixed step, while SetSpeedHard jumps to them. Hide and Show share one fade tween.
 */
#include "game/ui/SpeedBarController.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/time/Time.h"
#include "engine/tween/Tweens.h"
#include "game/ui/Utilities.h"

namespace game {

void SpeedBarController::Bind(engine::SettingsBinder& b) {
    b("place", place)("speedText", speedText)("speedProgressBar", speedProgressBar)(
        "speedAdditionalProgress", speedAdditionalProgress)("speedBarBG", speedBarBG)(
        "positionConstraint", positionConstraint)("_group", _group);
}

namespace {
constexpr std::string_view kSpeedUnit = "<size=12><color=#FDDF40>KM/H</color></size>";
}

std::string SpeedBarController::SpeedText(float speed) {
    // nearbyint rounds halves to the even neighbour in the default rounding mode.
    int shown = std::max(0, engine::math::RoundToInt(speed));
    return std::to_string(shown) + std::string(kSpeedUnit);
}

void SpeedBarController::ShowSpeed(float speed) {
    engine::UiText* text = speedText.Get();
    if (!text) return;
    int shown = std::max(0, engine::math::RoundToInt(speed));
    // The text object is compared too, so a read-out bound to another object is written even when
    // the number is the same. shownSpeed_ starts at -1, which a clamped number cannot equal, so
    // the first call writes.
    if (shown == shownSpeed_ && text == shownOn_.Get()) return;
    shownSpeed_ = shown;
    shownOn_ = text;
    // Written into a buffer of its own: the text keeps its storage, so a new number takes no memory.
    char buffer[64];
    // The unit takes 43 characters and an int at most 10 digits, so 53 of the 64 bytes are enough.
    // The returned size is the untruncated length, hence the min below.
    const auto written = fmt::format_to_n(buffer, sizeof buffer, "{}{}", shown, kSpeedUnit);
    text->SetText(std::string_view(buffer, std::min(written.size, sizeof buffer)));
}

void SpeedBarController::InitSpeedBar(float velocityForwardLimit) {
    if (speedBarBG) rect = speedBarBG->rectTransform();
    _currentForwardLimit = velocityForwardLimit;
    // With a right offset of 100 and a limit of 20 the step is 5, so a limit of 24 later gives
    // 120. The current offset is read, so call this while the background has the width that
    // belongs to this limit. A zero limit gives a zero step instead of a division by zero.
    _sizeStep = rect && velocityForwardLimit != 0.f ? rect->offsetMax().x / velocityForwardLimit : 0.f;
}

void SpeedBarController::SetSpeed(float realVelocity, float velocityForward, float velocityForwardLimit,
                                  float virtualLimit) {
    // Fed from the fixed step: its length is the step duration.
    float dt = engine::Time::fixedDeltaTime();
    // Closes a share of the gap per step: at a 0.02 s step 2% here, 10% for the shown speed and
    // 30% for the width. The clamp to 1 keeps a long step from overshooting.
    _currentForwardLimit += (velocityForwardLimit - _currentForwardLimit) * engine::math::Clamp(dt, 0.f, 1.f);
    _speed = engine::math::Clamp(realVelocity, 0.f, virtualLimit);
    float ratio = velocityForward / velocityForwardLimit;
    // At speed 20 with half the forward limit reached, the target is 10; from 0, a 0.02 s step
    // then shows 1.
    float target = _speed * engine::math::Clamp01(ratio);
    _prevSpeed += (target - _prevSpeed) * engine::math::Clamp(5.f * dt, 0.f, 1.f);
    ShowSpeed(_prevSpeed);
    if (speedProgressBar) speedProgressBar->SetFillAmount(ratio);
    if (engine::RectTransform* r = rect.Get()) {
        float w = _sizeStep * _currentForwardLimit;
        float k = engine::math::Clamp(15.f * dt, 0.f, 1.f);
        engine::Vec2 mn = r->offsetMin(), mx = r->offsetMax();
        r->SetOffsetMin({mn.x + (-w - mn.x) * k, mn.y});
        r->SetOffsetMax({mx.x + (w - mx.x) * k, mx.y});
    }
}

void SpeedBarController::SetSpeedHard(float realVelocity, float velocityForward, float velocityForwardLimit,
                                      float virtualLimit) {
    _currentForwardLimit = velocityForwardLimit;
    // The smoothed speed jumps as well, so the next SetSpeed eases on from here and not from the
    // old value.
    _speed = _prevSpeed = engine::math::Clamp(realVelocity, 0.f, virtualLimit);
    ShowSpeed(_prevSpeed);
    if (speedProgressBar) speedProgressBar->SetFillAmount(velocityForward / velocityForwardLimit);
    if (engine::RectTransform* r = rect.Get()) {
        float w = _sizeStep * _currentForwardLimit;
        r->SetOffsetMin({-w, r->offsetMin().y});
        r->SetOffsetMax({w, r->offsetMax().y});
    }
}

void SpeedBarController::VisualizeIncrease() {
    engine::UiImage* image = speedAdditionalProgress.Get();
    if (!image) return;
    image->color = engine::Color(1.f, 1.f, 1.f, 1.f);
    // Stays fully white for 0.75 s, then fades, so it is gone 1.25 s after the call.
    Utilities::DOFadeAlphaUI(*image, 0.f, 0.5f).SetDelay(0.75f);
}

void SpeedBarController::UpdatePositionText(const std::string& text) {
    _position = text;
    if (place) place->SetText(text);
}

void SpeedBarController::Hide() {
    engine::CanvasGroup* g = _group.Get();
    if (!g) return;
    // An earlier fade must stop first, or two tweens would write the same alpha.
    hideTween_.Kill();
    g->alpha = 1.f;
    engine::Ref<engine::CanvasGroup> ref(g);
    hideTween_ = engine::Tweens::To([ref] { return ref ? ref->alpha : 0.f; },
                                    [ref](float v) {
                                        if (ref) ref->alpha = v;
                                    },
                                    0.f, 0.25f)
                     .SetLink(g->gameObject());
}

void SpeedBarController::Show() {
    // A pending fade-out would otherwise hide the gauge of the new runner again.
    hideTween_.Kill();
    if (_group) _group->alpha = 1.f;
}

void SpeedBarController::ReAssign(engine::Transform* playerSpeedBarPoint) {
    engine::PositionConstraint* c = positionConstraint.Get();
    if (!c) return;
    if (c->sourceCount() == 0) {
        c->AddSource({playerSpeedBarPoint, 1.f});
        return;
    }
    // The source is read back and changed in place, so its weight is kept and a second source is
    // not added.
    engine::ConstraintSource s = c->GetSource(0);
    s.sourceTransform = playerSpeedBarPoint;
    c->SetSource(0, s);
}

}  // namespace game
