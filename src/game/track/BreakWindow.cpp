/*
 * Turns a runner's entry into one delayed break. OnTriggerEnter checks who came in and starts
 * BreakAfter, which waits and calls Break; Break hides the pane, throws the shards and starts
 * WatchShards. _pending covers the time between entry and break, and isBreak the time after it.
 */
#include "game/track/BreakWindow.h"

#include <glm/geometric.hpp>

#include "engine/core/Layers.h"
#include "engine/physics/Collider.h"
#include "game/runner/BaseRunner.h"
#include "game/track/LooseParts.h"
#include "game/track/PickupStats.h"

namespace game {

namespace {
float BodySpeed(const BaseRunner& runner) {
    const engine::Rigidbody* body = runner.rigidbody.Get();
    return body ? glm::length(body->velocity()) : 0.f;
}
}  // namespace

void BreakWindow::Start() {
    // A pane broken before Start keeps its shards loose.
    if (isBreak) return;
    for (auto& ref : partsWindow) loose_parts::Hold(ref.Get());
}

void BreakWindow::OnTriggerEnter(engine::Collider& other) {
    if (isBreak || _pending) return;
    engine::GameObject* go = other.gameObject();
    if (go->layer() != engine::LayerMask::NameToLayer("Player")) return;
    BaseRunner* runner = go->GetComponent<BaseRunner>();
    if (!runner) return;
    float wait = kBotWait;
    if (runner->IsMainPlayer) {
        if (auto* anim = runner->playerAnimator.Get()) anim->KickAnimation();
        wait = kPlayerWait;
        // Counted on entry, before the wait, and for the main player only.
        PickupStats::Add(PickupStats::BreakWindow);
    }
    _pending = true;
    // The speed is taken now as a fallback, because the runner may be gone when the wait ends.
    StartRoutine(BreakAfter(runner, wait, BodySpeed(*runner)));
}

engine::Routine BreakWindow::BreakAfter(engine::Ref<BaseRunner> runner, float wait, float speedAtEntry) {
    co_await engine::WaitSeconds(wait);
    // A runner gone meanwhile (a death) still breaks the pane with the speed it came in at.
    const BaseRunner* r = runner.Get();
    Break(r ? BodySpeed(*r) : speedAtEntry);
}

void BreakWindow::Break(float force) {
    if (isBreak) return;
    if (engine::GameObject* pane = window.Get()) pane->SetActive(false);
    // The fixed 100 throws the shards even at zero speed. At speed 12 the push is 112, and a shard
    // at local x 0.5 gets the impulse (-56, 0, 112).
    const float push = force + 100.f;
    for (auto& ref : partsWindow) {
        engine::Rigidbody* shard = ref.Get();
        if (!shard || !shard->gameObject()->activeInHierarchy()) continue;
        // A shard's own kinematic flag is kept: only a held one is let go as a free body.
        if (loose_parts::IsHeld(shard)) shard->SetEnabled(true);
        // Constraints are lifted before the impulse, as a frozen axis would not respond to it.
        shard->SetConstraints(engine::RigidbodyConstraints::None);
        const float x = shard->transform().localPosition().x;
        shard->AddForce({-x * push, 0.f, push}, engine::ForceMode::Impulse);
    }
    isBreak = true;
    StartRoutine(WatchShards());
}

engine::Routine BreakWindow::WatchShards() {
    // Measured once from the pane's own height; the loop checks after each physics step until no
    // shard needs watching.
    const float floor = transform().position().y - loose_parts::kFallOutDepth;
    do co_await engine::WaitFixedStep();
    while (loose_parts::SwitchOffFallen(partsWindow, floor));
}

}  // namespace game
