/*
 * Pushes runners along y for as long as they stay in the trigger, with a force that shrinks as
 * they get farther from the zone's position; entering only feeds the pickup statistics. Start
 * finds the collider whose height sets where the push changes sign.
 */
#include "game/track/WindZoneBonus.h"

#include "engine/physics/Rigidbody.h"
#include "game/runner/BaseRunner.h"
#include "game/track/PickupStats.h"

namespace game {

void WindZoneBonus::Bind(engine::SettingsBinder& b) { b("power", power); }

void WindZoneBonus::Start() { _collider = GetComponent<engine::CapsuleCollider>(); }

engine::Vec3 WindZoneBonus::Lift(engine::Vec3 runnerPosition) const {
    float fullHeight = _collider ? 2.f * _collider->bounds().extents.y : 0.f;
    // The distance is taken in all three axes, so a sideways offset weakens the lift too. With
    // full height 6 and power 10, distance 4 gives 20 upward and distance 8 gives 20 downward.
    float d = glm::length(runnerPosition - transform().position());
    return {0.f, (fullHeight - d) * power, 0.f};
}

void WindZoneBonus::OnTriggerEnter(engine::Collider& other) {
    // Counted once per entry of the player's own trigger, not per collider or step.
    if (other.isTrigger())
        if (BaseRunner* runner = other.gameObject()->GetComponent<BaseRunner>(); runner && runner->IsMainPlayer)
            PickupStats::Add(PickupStats::WindZoneBonus);
}

void WindZoneBonus::OnTriggerStay(engine::Collider& other) {
    BaseRunner* runner = other.gameObject()->GetComponent<BaseRunner>();
    if (!runner) return;
    engine::Rigidbody* body = runner->rigidbody.Get();
    if (!body) return;
    body->SetUseGravity(true);
    body->AddForce(Lift(runner->transform().position()), engine::ForceMode::Force);
}

}  // namespace game
