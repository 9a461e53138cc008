/*
 * Switches a screen's canvas on before its show routine starts and off after its hide routine
 * ends. Awake finds the manager before it calls OnStart, so a subclass can register itself there.
 */
#include "game/ui/UIScreen.h"

#include "game/ui/UIManager.h"

namespace game {

void UIScreen::Bind(engine::SettingsBinder& b) {
    b("domainCanvas", domainCanvas)("deactivateOnStart", deactivateOnStart);
}

void UIScreen::Awake() {
    manager = UIManager::Get();
    OnStart();
    if (deactivateOnStart) SetCanvasActive(false);
}

bool UIScreen::CanvasActive() const {
    engine::Canvas* canvas = domainCanvas.Get();
    return canvas && canvas->isActiveAndEnabled();
}

void UIScreen::SetCanvasActive(bool on) {
    if (engine::Canvas* canvas = domainCanvas.Get()) canvas->gameObject()->SetActive(on);
}

void UIScreen::Show() {
    mustBeVisible = true;
    SetCanvasActive(true);
    if (gameObject()->activeInHierarchy()) StartRoutine(OnShow());
}

void UIScreen::Hide() {
    mustBeVisible = false;
    // If the canvas is already off or this object is inactive, no routine starts and just the flag
    // changes.
    if (CanvasActive() && gameObject()->activeInHierarchy()) StartRoutine(HideRoutine());
}

engine::Routine UIScreen::HideRoutine() {
    co_await OnHide();
    // A Show that came in meanwhile switched the canvas on; the pending hide still ends it.
    SetCanvasActive(false);
}

}  // namespace game
