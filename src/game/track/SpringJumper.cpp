/*
 * Throws a runner that touches the pad upward, then pulls it down harder than gravity alone. The
 * trigger starts Launch, which after a short wait sets the new velocity and hands over to
 * WaitForFall on the runner. Both depend on the runner's IgnoreYVelocityClamp: Launch raises it,
 * and WaitForFall stops once it finds it cleared.
 */
#include "game/track/SpringJumper.h"

#include <fmt/format.h>

#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "game/runner/BaseRunner.h"
#include "game/track/PickupStats.h"

namespace game {

std::string SpringJumper::LaunchLine(const std::string& colliderName, float lastVelocityZ) {
    return fmt::format("{}|LAST_VELOCITY_Z={}", colliderName, lastVelocityZ);
}

void SpringJumper::OnTriggerEnter(engine::Collider& other) { StartRoutine(Launch(other.gameObject())); }

engine::Routine SpringJumper::Launch(engine::Ref<engine::GameObject> colliderObject) {
    co_await engine::WaitSeconds(kLaunchWait);
    // The object may have gone during the wait, so the reference is resolved only now.
    engine::GameObject* go = colliderObject.Get();
    BaseRunner* runner = go ? go->GetComponent<BaseRunner>() : nullptr;
    // A runner whose clamp is already lifted, as by a rocket flight, is not launched on top of
    // that.
    if (!runner || runner->IgnoreYVelocityClamp) co_return;
    engine::Rigidbody* body = runner->rigidbody.Get();
    if (!body) co_return;
    runner->IgnoreYVelocityClamp = true;
    engine::Vec3 last = runner->LastVelocity;
    // Vertical speed is zeroed first so that the fall before the pad does not weaken the throw: a
    // LastVelocity.z of 20 with forcePower 1 adds 4 + 10 = 14.
    body->SetVelocity({last.x, 0.f, last.z});
    body->AddForce({0.f, last.z / 5.f + 10.f * forcePower, 0.f}, engine::ForceMode::VelocityChange);
    engine::Log::Debug("{}", LaunchLine(go->name, last.z));
    if (runner->IsMainPlayer) PickupStats::Add(PickupStats::SpringJumper);
    StartWaitForFall(*runner);
    if (auto* a = runner->playerAnimator.Get()) a->ActivateJumperAnimation();
}

void SpringJumper::StartWaitForFall(BaseRunner& player) {
    if (player.gameObject()->activeInHierarchy()) player.StartRoutine(WaitForFall(&player));
}

engine::Routine SpringJumper::WaitForFall(engine::Ref<BaseRunner> player) {
    // Gives the runner time to leave the ground; if inAir were still false at the first check, the
    // loop would end at once.
    co_await engine::WaitSeconds(0.1f);
    for (;;) {
        BaseRunner* r = player.Get();
        engine::Rigidbody* body = r ? r->rigidbody.Get() : nullptr;
        if (!body || !r->inAir || !body->useGravity() || !r->IgnoreYVelocityClamp) co_return;
        co_await engine::WaitFixedStep();
        r = player.Get();
        body = r ? r->rigidbody.Get() : nullptr;
        if (!body) co_return;
        // A velocity change is not scaled by mass or step length, so a gravity of -10 takes a full
        // 1 off the vertical speed each step.
        body->AddForce(engine::Physics::gravity() / 10.f, engine::ForceMode::VelocityChange);
    }
}

}  // namespace game
