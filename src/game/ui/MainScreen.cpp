/*
 * Drives the race HUD: other code calls in with events, and the screen updates labels, fill
 * amounts and short tweens. The coin count is read from GamePrefs on enable, raised in memory
 * during the race and written back only by saveMoney. Each reference is checked before use, so a
 * HUD with some elements left unset still works. HideAllUI is a one-way step that also blocks
 * Restart.
 */
#include "game/ui/MainScreen.h"

#include "engine/core/GameObject.h"
#include "engine/tween/Tweens.h"
#include "game/race/GamePrefs.h"
#include "game/race/LevelManager.h"
#include "game/ui/SkullFlyScreen.h"
#include "game/ui/UIManager.h"
#include "game/ui/Utilities.h"

namespace game {
namespace {
// A value tween written to an opacity group's alpha (from → to), linked to the group's object.
engine::Tween GroupAlpha(engine::CanvasGroup& group, float from, float to, float duration) {
    // The tween's getter reads the current alpha, so the start value has to be written before the
    // tween is made.
    group.alpha = from;
    engine::Ref<engine::CanvasGroup> ref(&group);
    return engine::Tweens::To([ref] { return ref ? ref->alpha : 0.f; },
                              [ref](float v) {
                                  if (ref) ref->alpha = v;
                              },
                              to, duration)
        .SetLink(group.gameObject());
}
}  // namespace

void MainScreen::Bind(engine::SettingsBinder& b) {
    UIScreen::Bind(b);
    b("tutorialGroup", tutorialGroup)("globalGroup", globalGroup)("fadeBg", fadeBg)(
        "levelProgressBar", levelProgressBar)("speedProgressBar", speedProgressBar)("punchBoyLabel", punchBoyLabel)(
        "moneyLabel", moneyLabel)("levelLabel", levelLabel)("place", place)("damageImage", damageImage)(
        "speedBoostImage", speedBoostImage)("buttonRestart", buttonRestart)("pos", pos);
}

bool MainScreen::OnMessage(std::string_view method, const std::string&) {
    // Lets a restart be requested by method name. The argument is ignored, and any other name
    // returns false as not handled here.
    if (method != "Restart") return false;
    Restart();
    return true;
}

void MainScreen::OnStart() {
    if (UIManager* m = UIManager::Get()) m->RegisterScreen<MainScreen>(this);
    // Levels count from zero but the label counts from one: index 0 reads "LEVEL 1", which is also
    // the text when there is no LevelManager.
    int level = LevelManager::Instance ? LevelManager::Instance->CurrentLevel() : 0;
    if (levelLabel) levelLabel->SetText("LEVEL " + std::to_string(level + 1));
}

engine::Routine MainScreen::OnShow() { co_await engine::NextFrame(); }
engine::Routine MainScreen::OnHide() { co_await engine::NextFrame(); }

void MainScreen::OnEnable() {
    // Enabling replaces the coin count with the stored one, so coins not yet passed to saveMoney
    // are dropped. The knock-down count lives only in its member and carries on.
    countMoney = GamePrefs::GetInt("Money", 0);
    if (punchBoyLabel) {
        punchBoyLabel->SetText(std::to_string(countPunchBoy));
        punchTween = engine::Tweens::PunchScale(punchBoyLabel->transform(), engine::Vec3(1.f), 0.1f, 1, 1.f);
    }
    if (moneyLabel) {
        moneyLabel->SetText(std::to_string(countMoney));
        moneyTween = engine::Tweens::PunchScale(moneyLabel->transform(), engine::Vec3(1.f), 0.1f, 1, 1.f);
    }
}

void MainScreen::ShowTutorial() {
    if (tutorialGroup) Utilities::Fade(*tutorialGroup, 1.f, 0.5f);
}

void MainScreen::HideTutorial() {
    if (tutorialGroup) Utilities::Fade(*tutorialGroup, 0.f, 0.5f);
}

void MainScreen::UpdatePositionText(const std::string& text) {
    _position = text;
    if (place) place->SetText(text);
}

void MainScreen::SetLevelProgress(float fraction) {
    if (levelProgressBar) levelProgressBar->SetFillAmount(fraction);
}

void MainScreen::ShowSpeedBooster() {
    engine::UiImage* image = speedBoostImage.Get();
    if (!image) return;
    // The rest position is taken before the move starts, so the image can be put back after it has
    // faded out. The whole run lasts 0.6 s rising, 0.2 s holding and 0.3 s fading, 1.1 s in all.
    engine::Vec3 home = image->transform().position();
    engine::Ref<engine::UiImage> ref(image);
    engine::Tweens::Move(image->transform(), home + engine::Vec3(0.f, 150.f, 0.f), 0.6f);
    Utilities::DOFadeAlphaUI(*image, 1.f, 0.6f).OnComplete([ref, home] {
        engine::Tweens::DelayedCall(
            0.2f,
            [ref, home] {
                if (!ref) return;
                Utilities::DOFadeAlphaUI(*ref, 0.f, 0.3f).OnComplete([ref, home] {
                    if (ref) ref->transform().SetPosition(home);
                });
            },
            true);
    });
}

void MainScreen::ShowDamage() {
    engine::UiImage* image = damageImage.Get();
    if (!image) return;
    engine::Ref<engine::UiImage> ref(image);
    Utilities::DOFadeAlphaUI(*image, 1.f, 0.3f).OnComplete([ref] {
        if (ref) Utilities::DOFadeAlphaUI(*ref, 0.f, 1.f);
    });
}

void MainScreen::Bump(engine::UiText* label, int value, engine::Tween& last) {
    if (!label) return;
    label->SetText(std::to_string(value));
    // Quick pickups still update the number above; they only share the punch that is already
    // running.
    if (last.IsActive()) return;
    last = engine::Tweens::PunchScale(label->transform(), engine::Vec3(0.125f), 0.1f, 1, 1.f);
}

// The increment happens before Bump checks the label, so the count that saveMoney stores stays
// right even without one.
void MainScreen::AddPunchMoney() { Bump(moneyLabel.Get(), ++countMoney, moneyTween); }

void MainScreen::AddPunchBoy() { Bump(punchBoyLabel.Get(), ++countPunchBoy, punchTween); }

void MainScreen::saveMoney() {
    GamePrefs::SetInt("Money", countMoney);
    GamePrefs::Save();
}

void MainScreen::HideAllUI() {
    // Restart tests this flag, so a press during or after the fade does nothing. No method here
    // clears it.
    isHideAllUI = true;
    // The knock-down counter goes with the rest: no skull flies on toward it.
    if (UIManager* ui = UIManager::Get())
        if (SkullFlyScreen* skulls = ui->GetScreen<SkullFlyScreen>()) skulls->EndFlights();
    if (globalGroup) GroupAlpha(*globalGroup, 1.f, 0.f, 0.25f);
}

void MainScreen::FadeInBG() {
    if (!fadeBg) return;
    // The backdrop's object is switched on before its fade starts from zero. The fade stops at
    // 0.95, leaving a trace of the scene visible.
    fadeBg->gameObject()->SetActive(true);
    GroupAlpha(*fadeBg, 0.f, 0.95f, 0.25f);
}

void MainScreen::Restart() {
    if (isHideAllUI) return;
    if (LevelManager* lm = LevelManager::Instance.Get()) lm->Restart();
}

void MainScreen::offInteractableButtonRestart() {
    if (buttonRestart) buttonRestart->interactable = false;
}

}  // namespace game
