/*
 * Runs a timed gauge in the fixed step: the countdown becomes a progress from 0 to 1 that drains
 * the fill image, while a second value that only rises drives the group's opacity. startTimer
 * begins a run and FixedUpdate advances it. resetValue has to come before another run, because the
 * start, shown and hidden flags stay set until then.
 */
#include "game/ui/FlyBarComtroll.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/time/Time.h"
#include "engine/tween/Tweens.h"
#include "game/ui/Utilities.h"

namespace game {

void FlyBarComtroll::Bind(engine::SettingsBinder& b) {
    b("_circularHealthBar", _circularHealthBar)("_fillImage", _fillImage)("_group", _group)("timerLimit", timerLimit)(
        "curTime", curTime)("timeShow", timeShow)("distantValueFly", distantValueFly);
}

void FlyBarComtroll::startTimer() {
    if (isStart) return;
    isStart = true;
    curTime = timerLimit;
}

void FlyBarComtroll::resetValue() {
    globalValueFly = distantValueFly = currentValue = startDist = 0.f;
    if (_circularHealthBar) _circularHealthBar->SetLineWidth(0.f);
    if (_group) _group->alpha = 0.f;
    isShow = isHide = isStart = false;
    curTime = timerLimit;
}

void FlyBarComtroll::FixedUpdate() {
    float dt = engine::Time::deltaTime();
    // Opacity falls as currentValue goes from 0.75 to 0.9, so 0.825 gives 0.5. At 0.1 or less it
    // snaps to zero and isHide ends the fade.
    if (currentValue > 0.75f && !isHide && _group) {
        float a = engine::math::Clamp01(Utilities::convert(currentValue, 0.75f, 0.9f, 1.f, 0.f));
        if (a <= 0.1f) {
            a = 0.f;
            isHide = true;
        }
        _group->alpha = a;
    }
    if (currentValue > 0.01f && !isShow && _group) {
        engine::Ref<engine::CanvasGroup> g(_group.Get());
        _group->alpha = 0.f;
        engine::Tweens::To([g] { return g ? g->alpha : 0.f; },
                           [g](float v) {
                               if (g) g->alpha = v;
                           },
                           1.f, timeShow)
            .SetLink(gameObject());
        isShow = true;
    }
    if (isStart) {
        curTime -= dt;
        globalValueFly = engine::math::Clamp01(Utilities::convert(curTime, 0.f, timerLimit, 1.f, 0.f));
    }
    // currentValue follows the larger of timer progress and distantValueFly but never drops here,
    // so the gauge can't fade back in mid-run.
    if (globalValueFly >= distantValueFly)
        currentValue = std::max(currentValue, globalValueFly);
    else if (distantValueFly > currentValue)
        currentValue = engine::math::Clamp01(distantValueFly);
    if (_fillImage) _fillImage->SetFillAmount(1.f - globalValueFly);
}

}  // namespace game
