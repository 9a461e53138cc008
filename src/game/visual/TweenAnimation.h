// A tween set up in content: moves, turns or scales its target to an end value with an ease and
// loops, from start or when asked. Track props use it for their idle motion (swinging signs,
// turning wheels).
#pragma once
#include <string>

#include "engine/content/SettingsBinder.h"
#include "engine/core/Component.h"
#include "engine/tween/Tween.h"

namespace game {

class TweenAnimation : public engine::Component {
    ENGINE_COMPONENT(TweenAnimation)
public:
    // "LocalRotate" (Euler degrees), "LocalMove" or "Scale".
    std::string animationType = "LocalRotate";
    engine::Ref<engine::Transform> target;  // this object when not set
    engine::Vec3 endValue{0.f};
    float duration = 1.f;
    float delay = 0.f;
    std::string ease = "Linear";
    int loops = 1;                     // -1 repeats for ever
    std::string loopType = "Restart";  // "Restart", "Yoyo" or "Incremental"
    bool isRelative = false;           // endValue is added to the start value
    bool autoPlay = true;

    void Bind(engine::SettingsBinder& b) override;
    void Start() override;
    void OnDestroy() override { tween_.Kill(); }

    bool IsLocalRotation() const { return animationType == "LocalRotate"; }
    engine::Transform& Target() { return target ? *target.Get() : transform(); }
    // Starts the animation from the target's current value (a running one is replaced).
    void Play();
    bool IsPlaying() const { return tween_.IsPlaying(); }

private:
    engine::Tween tween_;
};

}  // namespace game
