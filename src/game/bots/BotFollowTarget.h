// Keeps an object at a target's position (a position constraint with one source, weight 1 and
// no offset): the death effect rides on the falling ragdoll.
#pragma once
#include "engine/core/Component.h"

namespace game {

class BotFollowTarget : public engine::Component {
    ENGINE_COMPONENT(BotFollowTarget)
public:
    engine::Ref<engine::Transform> target;

    void Bind(engine::SettingsBinder& b) override;
    void LateUpdate() override;
};

}  // namespace game
