#include "game/ui/MainScreen.h"

#include "game/race/GamePrefs.h"
#include "game/race/LevelManager.h"
#include "game/ui/UIManager.h"

namespace game {

void MainScreen::OnStart() {
    if (UIManager* m = UIManager::Get()) m->RegisterScreen<MainScreen>(this);
}

engine::Routine MainScreen::OnShow() { co_await engine::NextFrame(); }
engine::Routine MainScreen::OnHide() { co_await engine::NextFrame(); }

void MainScreen::saveMoney() { GamePrefs::SetInt("Money", countMoney); }

void MainScreen::Restart() {
    if (isHideAllUI) return;
    if (LevelManager* lm = LevelManager::Instance.Get()) lm->Restart();
}

}  // namespace game
