/*
 * Applies the ground lock on entry and renews it on every stay callback, then undoes it on exit.
 * An inactive zone ignores all three events.
 */
#include "game/track/PlayerNoFlyZone.h"

#include "engine/physics/Collider.h"
#include "game/runner/BaseRunner.h"

namespace game {

namespace {
BaseRunner* RunnerOf(engine::Collider& other) { return other.gameObject()->GetComponent<BaseRunner>(); }
}  // namespace

// Repeated calls are harmless to the state: each sets fixed values and accumulates nothing.
void PlayerNoFlyZone::Hold(BaseRunner& runner) {
    runner.LockYVelocity = true;
    if (dragIncreaseMode)
        if (engine::Rigidbody* body = runner.rigidbody.Get()) body->SetDrag(kDrag);
    if (bridgeMode) runner.isOnBridge = true;
}

void PlayerNoFlyZone::OnTriggerEnter(engine::Collider& other) {
    if (!active) return;
    BaseRunner* runner = RunnerOf(other);
    if (!runner || runner->inAir) return;
    Hold(*runner);
}

void PlayerNoFlyZone::OnTriggerStay(engine::Collider& other) {
    if (!active) return;
    BaseRunner* runner = RunnerOf(other);
    // This check, repeated while inside, is what catches a runner that flew in and has since
    // landed.
    if (!runner || runner->inAir) return;
    Hold(*runner);
    if (useResetVelocity) runner->ResetVerticalVelocity();
}

void PlayerNoFlyZone::OnTriggerExit(engine::Collider& other) {
    if (!active) return;
    BaseRunner* runner = RunnerOf(other);
    if (!runner) return;
    // Released even for an airborne runner, which would otherwise leave with its vertical velocity
    // still locked; only the reset below depends on being grounded.
    runner->LockYVelocity = false;
    if (bridgeMode) runner->isOnBridge = false;
    if (dragIncreaseMode) runner->SmoothDisableDrag();
    if (!runner->inAir) runner->ResetVerticalVelocity();
}

}  // namespace game
