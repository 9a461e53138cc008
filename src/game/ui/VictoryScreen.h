// The screen after the player's finish: level number, final place out of the runners, the coins
// total (the stored coins with this level's), a restart offer unless the player won, and the
// next-level button (coins saved, level completed, an interstitial from the configured level on,
// then the next level).
#pragma once
#include "engine/content/SettingsBinder.h"
#include "engine/tween/Tween.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/UiText.h"
#include "game/ui/UIScreen.h"

namespace game {

class SpeedBarController;

class VictoryScreen : public UIScreen {
    ENGINE_COMPONENT(VictoryScreen)
public:
    engine::Ref<engine::CanvasGroup> group;
    engine::Ref<engine::UiText> levelLabel;
    engine::Ref<engine::UiText> postionLabel;
    engine::Ref<engine::UiText> coinsLabel;
    // The headline by place and the coins this level brought.
    engine::Ref<engine::UiText> titleLabel;
    engine::Ref<engine::UiText> coinsWonLabel;
    engine::Ref<engine::GameObject> restartButton;
    engine::Ref<SpeedBarController> spdCarContr;
    int offsetLevelsInLoop = 2;
    int countPlayer = 2;

    // The interstitial placement offered at the end of a level.
    static constexpr const char* kPlacement = "int_level_complete";

    void NextLevel();
    void Restart();

    void Bind(engine::SettingsBinder& b) override;
    bool OnMessage(std::string_view method, const std::string& argument) override;

protected:
    void OnStart() override;
    engine::Routine OnShow() override;
    engine::Routine OnHide() override;

private:
    engine::Tween groupFade_;
    engine::Tween labelScale_;
    // The scene reloads a few frames after a press; a second press meanwhile would complete the
    // level twice (or restart a level that is already being left).
    bool leaving_ = false;
};

}  // namespace game
