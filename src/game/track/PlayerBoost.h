// A boost pad for the player: a timed speed bonus, and (when animated) a duration bar, the HUD's
// boost flash and the pad flying into the runner.
#pragma once
#include "engine/content/SettingsBinder.h"
#include "engine/core/Component.h"
#include "engine/core/Curve.h"
#include "engine/core/Guid.h"
#include "engine/physics/Collider.h"
#include "game/ui/DurationIndicatorsScreen.h"

namespace game {

class PlayerRunner;

class PlayerBoost : public engine::Component {
    ENGINE_COMPONENT(PlayerBoost)
public:
    float _boost = 0.f;
    bool animatedDestroy = true;
    float boostDuration = 0.f;
    float boostPower = 0.f;
    engine::Curve boostCurve;
    engine::Guid _guid;
    engine::TemplateRef boostBarIcon;
    DurationIndicatorsScreen::BarType barType = DurationIndicatorsScreen::BarType::Boost;

    static constexpr float kVirtualSpeedBonus = 50.f;
    static constexpr float kFlySeconds = 0.3f;

    // Flies the pad into the player's runner and destroys it (its running boost lives on).
    void DestroyAnimation();

    void Bind(engine::SettingsBinder& b) override;
    void Start() override;
    void OnTriggerEnter(engine::Collider& other) override;

private:
    void Boost(PlayerRunner& player);
};

}  // namespace game
