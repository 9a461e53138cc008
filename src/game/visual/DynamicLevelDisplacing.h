// Bends the world more or less as the player advances: after every frame the bend's drop follows
// worldYChange at the player's way completeness.
#pragma once
#include "engine/content/SettingsBinder.h"
#include "engine/core/Component.h"
#include "engine/core/Curve.h"

namespace game {

class ToonCurvedControl;

class DynamicLevelDisplacing : public engine::Component {
    ENGINE_COMPONENT(DynamicLevelDisplacing)
public:
    engine::Ref<ToonCurvedControl> _curvedControl;
    engine::Curve worldXChange, worldYChange;
    int totalPoints = 0;

    void Bind(engine::SettingsBinder& b) override;
    void LateUpdate() override;
};

}  // namespace game
