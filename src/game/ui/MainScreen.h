// The race HUD screen. This form keeps what the race writes to the HUD (progress, position
// text, tutorial and HUD visibility, counters, restart lock); the canvas with its labels, bars
// and flashes draws it once the HUD content joins.
#pragma once
#include <string>

#include "engine/content/SettingsBinder.h"
#include "game/ui/UIScreen.h"

namespace game {

class MainScreen : public UIScreen {
    ENGINE_COMPONENT(MainScreen)
public:
    int countMoney = 0;
    int countPunchBoy = 0;
    bool isHideAllUI = false;
    std::string _position;

    // What the HUD shows now.
    float levelProgress = 0.f;
    float tutorialAlpha = 1.f;
    float globalAlpha = 1.f;
    bool restartInteractable = true;
    int damageFlashes = 0;
    float fadeBgAlpha = 0.f;

    void ShowTutorial() { tutorialAlpha = 1.f; }
    void HideTutorial() { tutorialAlpha = 0.f; }
    void UpdatePositionText(const std::string& text) { _position = text; }
    void SetLevelProgress(float fraction) { levelProgress = fraction; }
    void ShowDamage() { ++damageFlashes; }
    void AddPunchMoney() { ++countMoney; }
    void AddPunchBoy() { ++countPunchBoy; }
    void HideAllUI() {
        isHideAllUI = true;
        globalAlpha = 0.f;
    }
    void offInteractableButtonRestart() { restartInteractable = false; }
    void FadeInBG() { fadeBgAlpha = 0.95f; }
    // Stores the coin total under "Money".
    void saveMoney();
    void Restart();

protected:
    void OnStart() override;
    engine::Routine OnShow() override;
    engine::Routine OnHide() override;
};

}  // namespace game
