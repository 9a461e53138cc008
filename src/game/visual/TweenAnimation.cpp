/*
 * Turns the settings loaded from content into one engine tween on the target transform. Bind reads
 * and checks the names, Start plays at once if asked to, and Play builds the tween, whose handle
 * is kept so that a later Play or the component's destruction can kill it.
 */
#include "game/visual/TweenAnimation.h"

#include "engine/core/GameObject.h"
#include "engine/tween/Ease.h"
#include "engine/tween/Tweens.h"

namespace game {

void TweenAnimation::Bind(engine::SettingsBinder& b) {
    b("animationType", animationType)("target", target)("endValue", endValue)("duration", duration)("delay", delay)(
        "ease", ease)("loops", loops)("loopType", loopType)("isRelative", isRelative)("autoPlay", autoPlay);
    if (animationType != "LocalRotate" && animationType != "LocalMove" && animationType != "Scale")
        b.context().Error("animationType must be \"LocalRotate\", \"LocalMove\" or \"Scale\", not \"" + animationType +
                          "\"");
    // The value found here is dropped: this only checks the name, and Play looks it up again.
    engine::Ease e;
    if (!engine::EaseFromName(ease.c_str(), e)) b.context().Error("unknown ease \"" + ease + "\"");
    if (loopType != "Restart" && loopType != "Yoyo" && loopType != "Incremental")
        b.context().Error("loopType must be \"Restart\", \"Yoyo\" or \"Incremental\"");
}

void TweenAnimation::Start() {
    if (autoPlay) Play();
}

void TweenAnimation::Play() {
    // The old tween goes first, so that two never drive the same transform.
    tween_.Kill();
    engine::Transform& t = Target();
    engine::Vec3 end = endValue;
    if (animationType == "LocalRotate") {
        // The end is worked out from the value at the time of the call: a relative turn of 360
        // from 30 degrees aims at 390. Playing again adds endValue to wherever the target stands
        // by then.
        if (isRelative) end += t.localEulerAngles();
        tween_ = engine::Tweens::RotateLocal(t, end, duration, engine::RotateMode::FastBeyond360);
    } else if (animationType == "LocalMove") {
        if (isRelative) end += t.localPosition();
        tween_ = engine::Tweens::MoveLocal(t, end, duration);
    } else {
        if (isRelative) end += t.localScale();
        tween_ = engine::Tweens::Scale(t, end, duration);
    }
    engine::Ease e = engine::Ease::Linear;
    engine::EaseFromName(ease.c_str(), e);
    engine::LoopType lt = loopType == "Yoyo"          ? engine::LoopType::Yoyo
                          : loopType == "Incremental" ? engine::LoopType::Incremental
                                                      : engine::LoopType::Restart;
    tween_.SetEase(e).SetDelay(delay).SetLoops(loops, lt).SetLink(gameObject());
}

}  // namespace game
