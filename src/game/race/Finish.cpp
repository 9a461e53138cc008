#include "game/race/Finish.h"

#include "engine/core/GameObject.h"
#include "game/runner/PlayerRunner.h"
#include "game/ui/MainScreen.h"
#include "game/ui/UIManager.h"

namespace game {

void Finish::OnTriggerEnter(engine::Collider& other) {
    engine::GameObject* go = other.gameObject();
    const int layer = go->layer();
    if (layer != kRunnerLayer && layer != kInvincibleLayer && layer != kGhostLayer) return;
    if (PlayerRunner* player = go->GetComponent<PlayerRunner>()) {
        if (layer == kGhostLayer) return;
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
