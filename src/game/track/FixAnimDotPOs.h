// Restarts a prop's rotation animation cleanly each time the prop appears: from the rest pose,
// half a second after it shows.
#pragma once
#include "engine/content/SettingsBinder.h"
#include "engine/core/Component.h"
#include "engine/routine/Routine.h"
#include "game/visual/TweenAnimation.h"

namespace game {

class FixAnimDotPOs : public engine::Component {
    ENGINE_COMPONENT(FixAnimDotPOs)
public:
    engine::Ref<TweenAnimation> anim;

    static constexpr float kDelay = 0.5f;

    void Bind(engine::SettingsBinder& b) override { b("anim", anim); }
    void OnEnable() override;

private:
    engine::Routine PlayLater();
};

}  // namespace game
