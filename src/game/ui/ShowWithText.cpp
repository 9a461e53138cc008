/*
 * Sets a group's opacity to 1 while the text holds something and to 0 otherwise, on enable and
 * again in each late update.
 */
#include "game/ui/ShowWithText.h"

#include "engine/core/GameObject.h"

namespace game {

void ShowWithText::Bind(engine::SettingsBinder& b) { b("text", text)("group", group); }

void ShowWithText::OnEnable() {
    if (!group) group = GetComponent<engine::CanvasGroup>();
    Apply();
}

void ShowWithText::LateUpdate() { Apply(); }

void ShowWithText::Apply() {
    engine::CanvasGroup* g = group.Get();
    if (!g) return;
    const engine::UiText* t = text.Get();
    g->alpha = t && !t->text().empty() ? 1.f : 0.f;
}

}  // namespace game
