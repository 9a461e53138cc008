/*
 * Puts a track vehicle onto the runner and later throws it off as a wreck. SetupVehicle parents
 * the vehicle at the pose stored for its name, raises the speed limit and turns off the runner's
 * collision collider; DestroyVehicle reverses these and tumbles the vehicle away. The vehicle and
 * its speed bonus are remembered between the two calls, so the limit drops by the amount it rose.
 * SetupVehicle does not test IsVehicleActive, so its caller must.
 */
#include "game/track/VehicleHelper.h"

#include <set>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/physics/Collider.h"
#include "engine/tween/Tweens.h"
#include "game/runner/PlayerRunner.h"
#include "game/track/PickupStats.h"

namespace game {

void VehicleHelper::Bind(engine::SettingsBinder& b) {
    b("domain", domain)("vehiclesTransforms", vehiclesTransforms)("vehicleCrushInvincibilityDuration",
                                                                  vehicleCrushInvincibilityDuration);
}

void VehicleHelper::Awake() { vehiclesTransforms.OnAfterDeserialize(); }

void VehicleHelper::Start() { _player = GetComponentInParent<PlayerRunner>(); }

PlayerRunner* VehicleHelper::Player() {
    // Looks again when the reference is empty, which covers a call that arrives before Start.
    if (!_player) _player = GetComponentInParent<PlayerRunner>();
    return _player.Get();
}

bool VehicleHelper::SetupVehicle(engine::Transform* vehicleDomain, const std::string& vehicleName,
                                 int vehicleAnimatorIndex, int maxAdditionalSpeed) {
    engine::Transform* pose = vehiclesTransforms.Find(vehicleName);
    PlayerRunner* player = Player();
    // Everything is checked before anything changes, so a false return leaves vehicle and runner
    // as they were and the caller can keep its trigger on.
    if (!vehicleDomain || !pose || !domain || !player) {
        // Shared by all helpers, so a missing name is logged once and not at every touch.
        static std::set<std::string> told;
        if (!pose && told.insert(vehicleName).second)
            engine::Log::Error("{}: no pose for vehicle '{}' in vehiclesTransforms; the vehicle is not driven",
                               gameObject()->name, vehicleName);
        return false;
    }
    _currentVehicleDomain = vehicleDomain;
    _currentVehicleSpeed = maxAdditionalSpeed;
    IsVehicleActive = true;
    vehicleDomain->SetParent(domain.Get(), false);
    // The pose's local values are copied across, so they are meant relative to domain.
    vehicleDomain->SetLocalPosition(pose->localPosition());
    vehicleDomain->SetLocalRotation(pose->localRotation());
    if (auto* anim = player->playerAnimator.Get()) anim->PlayVehicleAnimation(vehicleAnimatorIndex);
    player->IncreaseMaxSpeedLimit(static_cast<float>(maxAdditionalSpeed));
    if (auto* c = player->collisionCollider.Get()) c->SetEnabled(false);
    return true;
}

void VehicleHelper::DestroyVehicle() {
    IsVehicleActive = false;
    PlayerRunner* player = Player();
    engine::Transform* vehicle = _currentVehicleDomain.Get();
    // Detached before the tumble, so the wreck does not follow the runner and the path below
    // starts from its place in the world.
    if (vehicle) vehicle->SetParent(nullptr, true);
    if (player) {
        if (auto* anim = player->playerAnimator.Get()) anim->PlayVehicleCrushAnimation();
        player->DecreaseMaxSpeedLimit(static_cast<float>(_currentVehicleSpeed));
        player->SlowdownSpeed();
    }
    if (vehicle) {
        std::vector<engine::Collider*> own;
        vehicle->gameObject()->GetComponents(own);
        // Covers the colliders on the vehicle object itself, not those on its children.
        for (engine::Collider* c : own) c->SetEnabled(false);
        // The wreck tumbles off to a side and comes to rest on the track, turned over.
        const float side = engine::Random::Range(0.f, 1.f) < 0.5f ? -1.f : 1.f;
        engine::Vec3 from = vehicle->position();
        // With side -1 the wreck lands 3.5 towards negative x and 6 further along z, passing a
        // point 1.8 out and 2.6 up on the way.
        engine::Vec3 to = from + engine::Vec3(side * 3.5f, 0.f, 6.f);
        tumble_.Kill();
        auto seq = engine::Tweens::NewSequence();
        seq.Append(
               engine::Tweens::Path(*vehicle, {from, from + engine::Vec3(side * 1.8f, 2.6f, 4.f), to}, kTumbleSeconds))
            .Join(engine::Tweens::Rotate(*vehicle, engine::Vec3(side * 25.f, 140.f * side, 180.f * side),
                                         kTumbleSeconds, engine::RotateMode::FastBeyond360))
            .SetLink(vehicle->gameObject());
        tumble_ = seq;
    }
    if (player) {
        // Invincibility is granted before the collider comes back on, so the runner is already
        // covered when it can collide again.
        player->SetTemporaryInvincible(vehicleCrushInvincibilityDuration);
        if (auto* c = player->collisionCollider.Get()) c->SetEnabled(true);
        if (player->IsMainPlayer) PickupStats::AddWreck();
    }
    // Cleared last, because the speed decrease and the tumble above still need both values.
    _currentVehicleDomain.Reset();
    _currentVehicleSpeed = 0;
}

}  // namespace game
