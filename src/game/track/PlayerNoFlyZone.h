// A stretch of track where runners stay glued to the ground (a jump there would skip part of the
// track): a runner that is on the ground inside cannot rise, may be slowed by drag and may count
// as on a bridge. A runner that flies in is left alone until it lands inside.
#pragma once
#include "engine/content/SettingsBinder.h"
#include "engine/core/Component.h"
#include "engine/tween/Tween.h"

namespace game {

class BaseRunner;

class PlayerNoFlyZone : public engine::Component {
    ENGINE_COMPONENT(PlayerNoFlyZone)
public:
    bool active = false;
    bool dragIncreaseMode = false;
    bool useResetVelocity = false;
    engine::Tween _dragTween;
    bool bridgeMode = false;

    static constexpr float kDrag = 5.f;

    void Bind(engine::SettingsBinder& b) override {
        b("active", active)("dragIncreaseMode", dragIncreaseMode)("useResetVelocity", useResetVelocity)("bridgeMode",
                                                                                                        bridgeMode);
    }
    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerStay(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;

private:
    void Hold(BaseRunner& runner);
};

}  // namespace game
