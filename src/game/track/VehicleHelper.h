// The player's side of driving: puts a vehicle onto the runner in the pose named for it, raises
// the speed caps while it lasts, and gives it up (instead of the runner's life) on the first
// obstacle.
#pragma once
#include <string>

#include "engine/content/SettingsBinder.h"
#include "engine/core/Component.h"
#include "engine/tween/Tween.h"
#include "game/track/VehicleHelperDictionary.h"

namespace game {

class PlayerRunner;

class VehicleHelper : public engine::Component {
    ENGINE_COMPONENT(VehicleHelper)
public:
    engine::Ref<engine::Transform> domain;
    VehicleHelperDictionary vehiclesTransforms;
    bool IsVehicleActive = false;
    engine::Ref<PlayerRunner> _player;
    int _currentVehicleSpeed = 0;
    engine::Ref<engine::Transform> _currentVehicleDomain;
    float vehicleCrushInvincibilityDuration = 0.f;

    // How the wreck leaves the runner: thrown up, back and to a side, turning over.
    static constexpr float kTumbleSeconds = 0.9f;

    void Bind(engine::SettingsBinder& b) override;
    void Awake() override;
    void Start() override;

    // False (and nothing changes) when vehicleName has no pose: a content fault the load check
    // reports, logged here once per name.
    bool SetupVehicle(engine::Transform* vehicleDomain, const std::string& vehicleName, int vehicleAnimatorIndex,
                      int maxAdditionalSpeed);
    void DestroyVehicle();

private:
    PlayerRunner* Player();
    engine::Tween tumble_;
};

}  // namespace game
