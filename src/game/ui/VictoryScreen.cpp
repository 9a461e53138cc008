/*
 * Fills the end-of-level screen from the HUD and takes the player onward. OnShow reads the
 * position text and coin count from MainScreen and lets VictoryText turn them into labels, while
 * the coins are stored only when NextLevel calls saveMoney. NextLevel and Restart are reached by
 * name through OnMessage and share leaving_, so whichever comes first wins and the other does
 * nothing.
 */
#include "game/ui/VictoryScreen.h"

#include "engine/core/GameObject.h"
#include "engine/tween/Tweens.h"
#include "game/race/GamePrefs.h"
#include "game/race/LevelManager.h"
#include "game/race/RaceSdk.h"
#include "game/ui/MainScreen.h"
#include "game/ui/SpeedBarController.h"
#include "game/ui/UIManager.h"
#include "game/ui/VictoryText.h"

namespace game {

void VictoryScreen::Bind(engine::SettingsBinder& b) {
    UIScreen::Bind(b);
    b("group", group)("levelLabel", levelLabel)("postionLabel", postionLabel)("coinsLabel", coinsLabel)(
        "restartButton", restartButton)("titleLabel", titleLabel)("coinsWonLabel", coinsWonLabel)(
        "spdCarContr", spdCarContr)("offsetLevelsInLoop", offsetLevelsInLoop)("countPlayer", countPlayer);
}

bool VictoryScreen::OnMessage(std::string_view method, const std::string&) {
    if (method == "NextLevel") {
        NextLevel();
        return true;
    }
    if (method == "Restart") {
        Restart();
        return true;
    }
    return false;
}

void VictoryScreen::OnStart() {
    if (UIManager* m = UIManager::Get()) m->RegisterScreen<VictoryScreen>(this);
}

engine::Routine VictoryScreen::OnShow() {
    int level = LevelManager::Instance ? LevelManager::Instance->CurrentLevel() : 0;
    // The label is one-based: a CurrentLevel of 0 reads "LEVEL 1", and so does a missing
    // LevelManager.
    if (levelLabel) levelLabel->SetText("LEVEL " + std::to_string(level + 1));
    if (engine::CanvasGroup* g = group.Get()) {
        // A fade still running from an earlier show is stopped first, or two tweens would write
        // the same alpha.
        groupFade_.Kill();
        g->alpha = 0.f;
        // The lambdas run on later frames, so they hold a Ref and test it instead of relying on
        // the raw pointer.
        engine::Ref<engine::CanvasGroup> ref(g);
        groupFade_ = engine::Tweens::To([ref] { return ref ? ref->alpha : 0.f; },
                                        [ref](float v) {
                                            if (ref) ref->alpha = v;
                                        },
                                        1.f, 0.25f)
                         .SetLink(g->gameObject());
    }
    MainScreen* hud = UIManager::Get() ? UIManager::Get()->GetScreen<MainScreen>() : nullptr;
    // Without a HUD the text is empty, which leads to the title "FINISHED", a visible restart
    // button and a label with nothing before the slash.
    std::string position = hud ? hud->_position : std::string();
    if (hud) hud->FadeInBG();
    // The HUD's count already holds this level's coins; they are stored when the player goes on.
    if (coinsLabel) coinsLabel->SetText(std::to_string(hud ? hud->countMoney : GamePrefs::GetInt("Money", 0)));
    if (postionLabel) {
        postionLabel->SetText(VictoryText::PositionLabel(position, countPlayer));
        labelScale_.Kill();
        labelScale_ = engine::Tweens::Scale(postionLabel->transform(), engine::Vec3(1.f), 0.5f);
    }
    if (restartButton) restartButton->SetActive(VictoryText::RestartShown(position));
    if (titleLabel) titleLabel->SetText(VictoryText::Title(position));
    if (coinsWonLabel && hud)
        coinsWonLabel->SetText(VictoryText::CoinsWon(hud->countMoney, GamePrefs::GetInt("Money", 0)));
    co_await engine::NextFrame();
}

engine::Routine VictoryScreen::OnHide() { co_await engine::NextFrame(); }

void VictoryScreen::NextLevel() {
    if (leaving_) return;
    leaving_ = true;
    if (UIManager* m = UIManager::Get())
        if (MainScreen* hud = m->GetScreen<MainScreen>()) hud->saveMoney();
    LevelManager* lm = LevelManager::Instance.Get();
    if (!lm) return;
    lm->LevelComplete();
    // Read after LevelComplete, so that a change it makes to the stored level counts in the
    // comparison below. With a threshold of 3, a value of 2 loads the next level at once and 3
    // goes through the interstitial.
    int completed = GamePrefs::GetInt("currentGameLevel", 0);
    if (completed < RaceSdk::LevelToShowAd()) {
        lm->LoadNextLevel();
        return;
    }
    RaceSdk::ShowInterstitial(kPlacement, [] {
        // The manager is looked up again because the one found above may be gone when the callback
        // runs.
        if (LevelManager* m = LevelManager::Instance.Get()) m->LoadNextLevel();
    });
}

void VictoryScreen::Restart() {
    if (leaving_) return;
    leaving_ = true;
    if (LevelManager* lm = LevelManager::Instance.Get()) lm->Restart();
}

}  // namespace game
