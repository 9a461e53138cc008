/*
 * Turns the OnFinish message into showing the victory screen, if the UI manager and screen exist;
 * a message of another name returns false.
 */
#include "game/race/FinishAnimatorTrigger.h"

#include "game/ui/UIManager.h"
#include "game/ui/VictoryScreen.h"

namespace game {

void FinishAnimatorTrigger::OnFinish() {
    if (UIManager* m = UIManager::Get())
        if (VictoryScreen* v = m->GetScreen<VictoryScreen>()) v->Show();
}

bool FinishAnimatorTrigger::OnMessage(std::string_view method, const std::string&) {
    if (method != "OnFinish") return false;
    OnFinish();
    return true;
}

}  // namespace game
