// A vehicle standing on the track: the player's runner driving into it takes it over (its model
// moves onto the runner) unless it already drives one. Used once.
#pragma once
#include <string>

#include "engine/content/SettingsBinder.h"
#include "engine/core/Component.h"
#include "engine/physics/Collider.h"

namespace game {

class VehicleController : public engine::Component {
    ENGINE_COMPONENT(VehicleController)
public:
    std::string vehicleName;
    int vehicleAnimatorIndex = 0;
    int maxAdditionalSpeed = 0;
    engine::Ref<engine::Collider> trigger;
    engine::Ref<engine::Transform> vehicleDomain;

    void Bind(engine::SettingsBinder& b) override;
    // Every vehicle name used on the track must have a pose on the runners that drive.
    std::string ContentProblem() const override;
    void OnTriggerEnter(engine::Collider& other) override;
};

}  // namespace game
