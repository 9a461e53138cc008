/*
 * Turns a runner's entry into the ring's trigger into one timed run of extra speed and weightless
 * flight. Apply puts an entry under the ring's identifier in the runner's speed table, switches
 * gravity off and starts a tween that rewrites the entry from the curve and erases it at the end.
 * Rings overlap through the shared flight count: each run adds one and gives it back on
 * completion, while a landing seen by any run clears it for all of them.
 */
#include "game/track/RingBoost.h"

#include <memory>

#include "engine/physics/Rigidbody.h"
#include "engine/tween/Tweens.h"
#include "game/camera/CameraFOVControl.h"
#include "game/race/PlayerRespawn.h"
#include "game/runner/BaseRunner.h"
#include "game/track/PickupStats.h"

namespace game {

void RingBoost::Bind(engine::SettingsBinder& b) {
    b("boostDuration", boostDuration)("boostPower", boostPower)("boostCurve", boostCurve)("boostBarIcon", boostBarIcon);
}

void RingBoost::Start() {
    _used.clear();
    // The key of this ring's entry in a runner's speed table; a separate key for each ring lets
    // several bonuses stand side by side.
    _guid = engine::Guid::NewGuid();
}

void RingBoost::OnTriggerEnter(engine::Collider& other) {
    if (BaseRunner* runner = other.gameObject()->GetComponent<BaseRunner>()) Apply(*runner);
}

namespace {
void SetGravity(BaseRunner& runner, bool on) {
    if (engine::Rigidbody* body = runner.rigidbody.Get()) body->SetUseGravity(on);
}

// One running boost. The tween is tied to neither the ring nor the runner, so it keeps its
// timing when either goes away; it writes only into what still exists.
struct RingRun {
    engine::Ref<BaseRunner> runner;
    engine::Ref<RingBoost> ring;
    engine::Guid key;
    engine::Guid runnerId;
    engine::Curve curve;
    float power = 0.f;
    bool faded = false;
};
}  // namespace

void RingBoost::Apply(BaseRunner& runner) {
    // A ring works once for each runner: a second touch fails to insert and changes nothing until
    // Start clears the set.
    if (!_used.insert(runner.Id).second) return;
    SetGravity(runner, false);
    runner.ResetVerticalVelocity();
    _applyedBoosts[runner.Id] += 1;
    if (runner.innerZVelocityModifiers.count(_guid)) return;
    runner.innerZVelocityModifiers[_guid] = _boost;
    runner.maxVirtualSpeed += kVirtualSpeedBonus;
    if (runner.IsMainPlayer) {
        PickupStats::Add(PickupStats::RingBoost);
        if (auto* p = runner.particlesController.Get()) p->SwitchToBoostedDust();
        // The argument comes to 0.8 of boostDuration plus 1, so a duration of 2 gives 2.6.
        if (PlayerRespawn* session = PlayerRespawn::Instance.Get())
            if (CameraFOVControl* fov = session->_FovControl.Get())
                fov->addSpeedFOV(boostDuration + 1.f - 0.2f * boostDuration);
    }

    auto run = std::make_shared<RingRun>();
    run->runner = &runner;
    run->ring = this;
    run->key = _guid;
    run->runnerId = runner.Id;
    run->curve = boostCurve;
    run->power = boostPower;
    // The curve is read over 0 to 1, whatever boostDuration is.
    engine::Tweens::To([] { return 0.f; },
                       [run](float x) {
                           float boost = run->curve.Evaluate(x) * run->power;
                           if (RingBoost* ring = run->ring.Get()) ring->_boost = boost;
                           BaseRunner* r = run->runner.Get();
                           if (!r) return;
                           r->innerZVelocityModifiers[run->key] = boost;
                           // Later steps also pass 0.8, so the flag keeps the speed limit from
                           // being lowered again on each of them.
                           if (x > 0.8f && !run->faded) {
                               run->faded = true;
                               r->maxVirtualSpeed -= kVirtualSpeedBonus;
                               if (r->IsMainPlayer)
                                   if (auto* p = r->particlesController.Get()) p->SwitchToRegularDust();
                           }
                           // Landing ends the flight at once, whatever rings are still running.
                           auto it = _applyedBoosts.find(run->runnerId);
                           if (it != _applyedBoosts.end() && it->second > 0 && !r->inAir) {
                               it->second = 0;
                               SetGravity(*r, true);
                           }
                       },
                       1.f, boostDuration)
        .OnComplete([run] {
            BaseRunner* r = run->runner.Get();
            if (!r) return;
            r->innerZVelocityModifiers.erase(run->key);
            // Looked up with find because ForgetRunner may have erased the count; indexing would
            // create it again.
            auto it = _applyedBoosts.find(run->runnerId);
            if (it == _applyedBoosts.end()) return;
            // A landing may already have set the count to 0, and it must not go negative.
            if (it->second >= 1) it->second -= 1;
            if (it->second > 0) return;  // another ring keeps the runner flying
            if (r->inAir) {
                it->second = 0;
                SetGravity(*r, true);
            }
        });
}

}  // namespace game
