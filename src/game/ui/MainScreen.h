// The race HUD: level label, progress bar, place, coin and knock-down counters with their punches,
// the tutorial hint, damage and boost flashes, the restart button and the victory backdrop.
#pragma once
#include <string>

#include "engine/content/SettingsBinder.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/UiText.h"
#include "game/ui/UIScreen.h"

namespace game {

class MainScreen : public UIScreen {
    ENGINE_COMPONENT(MainScreen)
public:
    engine::Ref<engine::CanvasGroup> tutorialGroup;
    engine::Ref<engine::CanvasGroup> globalGroup;
    engine::Ref<engine::CanvasGroup> fadeBg;
    engine::Ref<engine::UiImage> levelProgressBar;
    engine::Ref<engine::UiImage> speedProgressBar;
    engine::Ref<engine::UiText> punchBoyLabel;
    engine::Ref<engine::UiText> moneyLabel;
    engine::Ref<engine::UiText> levelLabel;
    engine::Ref<engine::UiText> place;
    engine::Ref<engine::UiImage> damageImage;
    engine::Ref<engine::UiImage> speedBoostImage;
    engine::Ref<engine::Button> buttonRestart;
    engine::Ref<engine::UiText> pos;
    engine::Tween punchTween;
    engine::Tween moneyTween;
    int countMoney = 0;
    int countPunchBoy = 0;
    bool isHideAllUI = false;
    std::string _position;

    void ShowTutorial();
    void HideTutorial();
    void UpdatePositionText(const std::string& text);
    void SetLevelProgress(float fraction);
    void ShowSpeedBooster();
    void ShowDamage();
    void AddPunchMoney();
    void AddPunchBoy();
    void saveMoney();
    void HideAllUI();
    void FadeInBG();
    void Restart();
    void offInteractableButtonRestart();

    void Bind(engine::SettingsBinder& b) override;
    void OnEnable() override;
    bool OnMessage(std::string_view method, const std::string& argument) override;

protected:
    void OnStart() override;
    engine::Routine OnShow() override;
    engine::Routine OnHide() override;

private:
    // A label's count went up: show it, and punch the label unless its last punch still runs.
    static void Bump(engine::UiText* label, int value, engine::Tween& last);
};

}  // namespace game
