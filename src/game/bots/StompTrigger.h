// A stomp zone of a ridden mount: bots it touches are knocked away sideways, away from the player.
#pragma once
#include "engine/core/Component.h"

namespace game {

class PlayerRunner;

class StompTrigger : public engine::Component {
    ENGINE_COMPONENT(StompTrigger)
public:
    engine::Ref<PlayerRunner> player;

    void Bind(engine::SettingsBinder& b) override;
    void OnTriggerEnter(engine::Collider& other) override;
};

}  // namespace game
