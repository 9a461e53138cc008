// A rocket pickup: the player climbs along a tweened vertical-speed profile with the rocket on
// its back and a duration bar in the HUD; one rocket at a time.
#pragma once
#include <memory>

#include "engine/content/SettingsBinder.h"
#include "engine/core/Component.h"
#include "engine/core/Guid.h"
#include "engine/physics/Collider.h"
#include "engine/routine/Routine.h"
#include "game/track/RocketAnimate.h"

namespace game {

class PlayerRunner;

class RocketBonus : public engine::Component {
    ENGINE_COMPONENT(RocketBonus)
public:
    float flyDuration = 5.f;
    float maxHeight = 30.f;
    engine::Ref<engine::Collider> collider;
    float fallDuration = 0.f;
    engine::Ref<RocketAnimate> _rocketAnimate;
    engine::TemplateRef rocketBarIcon;

    void Bind(engine::SettingsBinder& b) override;
    void OnTriggerEnter(engine::Collider& other) override;

    // The flight of `player` (the trigger's work once the player is known).
    void Launch(PlayerRunner& player);

private:
    struct Flight;
    static engine::Routine EndFlight(std::shared_ptr<Flight> flight, float seconds);
};

}  // namespace game
