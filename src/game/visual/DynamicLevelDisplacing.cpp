/*
 * Each LateUpdate finds the current player through PlayerRespawn, samples the curve at that
 * player's progress and hands the value to ToonCurvedControl.
 */
#include "game/visual/DynamicLevelDisplacing.h"

#include "game/race/PlayerRespawn.h"
#include "game/runner/PlayerRunner.h"
#include "game/visual/ToonCurvedControl.h"

namespace game {

void DynamicLevelDisplacing::Bind(engine::SettingsBinder& b) {
    b("_curvedControl", _curvedControl)("worldXChange", worldXChange)("worldYChange", worldYChange)("totalPoints",
                                                                                                    totalPoints);
}

void DynamicLevelDisplacing::LateUpdate() {
    ToonCurvedControl* control = _curvedControl.Get();
    PlayerRespawn* session = PlayerRespawn::Instance.Get();
    PlayerRunner* player = session ? session->currentPlayer.Get() : nullptr;
    if (!control || !player) return;
    control->Blend.x = worldYChange.Evaluate(player->_wayCompleteness);
    // Setting Blend changes only the member; without this call the shaders would keep the bend
    // written before.
    control->UpdateNow();
}

}  // namespace game
