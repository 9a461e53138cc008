// Sits on the player's character: the finish animation raises OnFinish, which shows the
// victory screen.
#pragma once
#include "engine/core/Component.h"

namespace game {

class FinishAnimatorTrigger : public engine::Component {
    ENGINE_COMPONENT(FinishAnimatorTrigger)
public:
    void OnFinish();
    bool OnMessage(std::string_view method, const std::string& argument) override;
};

}  // namespace game
