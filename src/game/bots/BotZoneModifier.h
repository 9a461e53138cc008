// A trigger zone that changes the scan settings of the bots inside it and gives them back their
// own settings when they leave.
#pragma once
#include "engine/core/Component.h"
#include "game/bots/BotAgentOverrideSettings.h"

namespace game {

class BotZoneModifier : public engine::Component {
    ENGINE_COMPONENT(BotZoneModifier)
public:
    BotAgentOverrideSettings agentSettings;

    void Bind(engine::SettingsBinder& b) override { b("agentSettings", agentSettings); }
    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;
};

}  // namespace game
