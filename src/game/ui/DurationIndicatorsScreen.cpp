#include "game/ui/DurationIndicatorsScreen.h"

#include "game/ui/UIManager.h"

namespace game {

void DurationIndicatorsScreen::OnStart() {
    if (UIManager* m = UIManager::Get()) m->RegisterScreen<DurationIndicatorsScreen>(this);
}

engine::Routine DurationIndicatorsScreen::OnShow() { co_await engine::NextFrame(); }
engine::Routine DurationIndicatorsScreen::OnHide() { co_await engine::NextFrame(); }

}  // namespace game
