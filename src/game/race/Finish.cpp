#include "game/race/Finish.h"

#include "engine/core/GameObject.h"
#include "game/runner/PlayerRunner.h"
#include "game/ui/MainScreen.h"
#include "game/ui/UIManager.h"

namespace game {

void Finish::OnTriggerEnter(engine::Collider& other) {
    engine::GameObject* go = other.gameObject();
    if (go->layer() != kRunnerLayer && go->layer() != kInvincibleLayer) return;
    if (PlayerRunner* player = go->GetComponent<PlayerRunner>()) {
        // A player runner without the tag is one left behind by a mount swap.
        if (!go->CompareTag("MainPlayer")) return;
        player->StopOnFinish();
        if (UIManager* ui = UIManager::Get())
            if (MainScreen* hud = ui->GetScreen<MainScreen>()) hud->offInteractableButtonRestart();
        return;
    }
    // The only other runners are the bots.
    if (BaseRunner* bot = go->GetComponent<BaseRunner>()) bot->StopOnFinish();
}

}  // namespace game
