// The stacked timed-effect bars (boost, mount, rocket). This form has no bars yet; the race
// clears it when the player dies.
#pragma once
#include "engine/content/SettingsBinder.h"
#include "game/ui/UIScreen.h"

namespace game {

class DurationIndicatorsScreen : public UIScreen {
    ENGINE_COMPONENT(DurationIndicatorsScreen)
public:
    enum class BarType { Boost = 0, Mount = 1, Rocket = 2 };

    int clears = 0;
    void Clear() { ++clears; }

protected:
    void OnStart() override;
    engine::Routine OnShow() override;
    engine::Routine OnHide() override;
};

}  // namespace game
