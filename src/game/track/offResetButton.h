// A trigger on the last stretch of a level: once the player's live runner passes it, the HUD's
// restart button is switched off (a restart there would throw away a race about to end).
#pragma once
#include "engine/core/Component.h"

namespace game {

class offResetButton : public engine::Component {
    ENGINE_COMPONENT(offResetButton)
public:
    static constexpr int kRunnerLayer = 6;
    static constexpr int kInvincibleLayer = 13;

    void OnTriggerEnter(engine::Collider& other) override;
};

}  // namespace game
