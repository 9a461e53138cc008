// Sits on a bot's character: the finish animation the bots share with the player raises
// OnFinish, which for the player shows the victory screen. A bot has stopped already and has
// nothing to show; taking the event keeps it from going unanswered.
#pragma once
#include <string>
#include <string_view>

#include "engine/core/Component.h"

namespace game {

class BotFinishAnimatorTrigger : public engine::Component {
    ENGINE_COMPONENT(BotFinishAnimatorTrigger)
public:
    int finishEvents = 0;  // how many the bot's finish animation raised
    bool OnMessage(std::string_view method, const std::string&) override {
        if (method != "OnFinish") return false;
        ++finishEvents;
        return true;
    }
};

}  // namespace game
