#include "game/runner/PlayerPanelTouchArea.h"

#include "game/race/PlayerRespawn.h"
#include "game/runner/PlayerPanelControl.h"

namespace game {

void PlayerPanelTouchArea::Bind(engine::SettingsBinder& b) { b("panel", panel); }

PlayerPanelControl* PlayerPanelTouchArea::Target() {
    PlayerPanelControl* p = panel.Get();
    if (!p)
        if (PlayerRespawn* session = PlayerRespawn::Instance.Get()) p = session->playerPanelControl.Get();
    // The panel hears the pointer through this surface only; reading the raw pointer as well
    // would steer twice and let presses on HUD buttons start the race.
    if (p) p->useInputEvents = false;
    return p;
}

// Taken every frame, so the panel stops reading the raw pointer before the first touch.
void PlayerPanelTouchArea::Update() { Target(); }

void PlayerPanelTouchArea::OnPointerDown(engine::PointerEventData& e) {
    if (PlayerPanelControl* p = Target()) p->OnPointerDown(e.position);
}

void PlayerPanelTouchArea::OnPointerUp(engine::PointerEventData& e) {
    if (PlayerPanelControl* p = Target()) p->OnPointerUp(e.position);
}

// Drags carry the position of the pointer's current hit (zero over nothing), which the panel
// treats as "keep the last usable position".
void PlayerPanelTouchArea::OnBeginDrag(engine::PointerEventData& e) {
    if (PlayerPanelControl* p = Target()) p->OnBeginDrag(e.pointerCurrentRaycast.screenPosition);
}

void PlayerPanelTouchArea::OnDrag(engine::PointerEventData& e) {
    if (PlayerPanelControl* p = Target()) p->OnDrag(e.pointerCurrentRaycast.screenPosition);
}

}  // namespace game
