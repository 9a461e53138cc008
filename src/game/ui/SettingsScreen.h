// The settings screen: a gear button on the screen before the first touch (under the coin and
// kill pills, away from the steering area) opens a panel of the player's settings (sound effects
// and music on/off with volume, steering sensitivity, reduced motion, render scale, particle
// density, the data-consent popup). Every change is stored and applied at once.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/ui/UiText.h"
#include "game/settings/GameSettings.h"

namespace game {

class SettingsScreen : public engine::Component {
    ENGINE_COMPONENT(SettingsScreen)
public:
    void Awake() override;
    void Update() override;

    void Open();
    void Close();
    bool isOpen() const;
    bool gearShown() const;

    // One step of a control, as its button does (tests press them by name).
    bool Press(std::string_view control);

private:
    struct Control {
        std::string name;
        std::function<void(GameSettings&)> change;
    };
    void Build();
    void AddRow(engine::Transform* card, float y, const char* title,
                std::function<std::string(const GameSettings&)> value,
                std::vector<std::pair<const char*, std::function<void(GameSettings&)>>> buttons);
    void Refresh();

    engine::Ref<engine::GameObject> gear_, panel_;
    std::vector<Control> controls_;
    std::vector<std::pair<engine::Ref<engine::UiText>, std::function<std::string(const GameSettings&)>>> values_;
    std::vector<std::pair<engine::Ref<engine::UiText>, std::string>> toggles_;
};

}  // namespace game
