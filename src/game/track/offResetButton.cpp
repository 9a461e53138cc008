#include "game/track/offResetButton.h"

#include "engine/physics/Collider.h"
#include "game/runner/PlayerRunner.h"
#include "game/ui/MainScreen.h"
#include "game/ui/UIManager.h"

namespace game {

void offResetButton::OnTriggerEnter(engine::Collider& other) {
    engine::GameObject* go = other.gameObject();
    if (go->layer() != kRunnerLayer && go->layer() != kInvincibleLayer) return;
    const PlayerRunner* player = go->GetComponent<PlayerRunner>();
    // A dead runner's body may still slide through: the respawned runner is the one that counts.
    if (!player || !go->CompareTag("MainPlayer") || player->isDead) return;
    if (UIManager* ui = UIManager::Get())
        if (MainScreen* hud = ui->GetScreen<MainScreen>()) hud->offInteractableButtonRestart();
}

}  // namespace game
