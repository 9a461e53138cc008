/*
 * Gathers the hits of all the pile's bodies in one place and answers each valid one with a burst.
 * Start attaches a forwarder to every element and holds it still; the forwarders and the pile's
 * own collision event both lead to OnElementCollision, which filters the hit and calls Burst.
 * Burst frees and throws the parts, and WatchParts then runs until they need no more watching.
 */
#include "game/track/DestructableObjects.h"

#include "engine/core/GameObject.h"
#include "game/runner/BaseRunner.h"
#include "game/track/LooseParts.h"
#include "game/track/PickupStats.h"

namespace game {

namespace {
// Hands the collisions of one of the pile's bodies to the pile: a body's collision events reach
// only its own object.
class DestructableElement : public engine::Component {
    ENGINE_COMPONENT(DestructableElement)
public:
    engine::Ref<DestructableObjects> pile;
    void OnCollisionEnter(const engine::Collision& collision) override {
        if (DestructableObjects* p = pile.Get()) p->OnElementCollision(collision);
    }
};
}  // namespace

void DestructableObjects::Start() {
    // A configured list is used as it is; only an empty one is filled from the children. The
    // pile's own body is left out, since its collisions arrive directly.
    if (elements.empty()) {
        std::vector<engine::Rigidbody*> found;
        GetComponentsInChildren(found);
        for (engine::Rigidbody* body : found)
            if (body->gameObject() != gameObject()) elements.emplace_back(body);
    }
    for (auto& ref : elements)
        if (engine::Rigidbody* body = ref.Get(); body && body->gameObject() != gameObject()) {
            body->gameObject()->AddComponent<DestructableElement>()->pile = this;
            // If a hit came before Start, the parts are already loose and must not be held again.
            if (!_burst) loose_parts::Hold(body);
        }
}

bool DestructableObjects::IsElement(const engine::Rigidbody* body) const {
    if (!body) return false;
    for (const auto& ref : elements)
        if (ref.Get() == body) return true;
    return false;
}

void DestructableObjects::OnCollisionEnter(const engine::Collision& collision) { OnElementCollision(collision); }

void DestructableObjects::OnElementCollision(const engine::Collision& collision) {
    // A barrel landing on static ground has no other rigidbody and two crates of one pile are both
    // elements, so neither case bursts the pile.
    if (!collision.rigidbody || IsElement(collision.rigidbody) || !collision.transform) return;
    // The statistic counts once per pile, though later hits still burst it again.
    if (!_countedForPlayer && collision.gameObject)
        if (const BaseRunner* runner = collision.gameObject->GetComponent<BaseRunner>();
            runner && runner->IsMainPlayer) {
            _countedForPlayer = true;
            PickupStats::Add(PickupStats::DestructableObjects);
        }
    Burst(collision.transform->position());
}

void DestructableObjects::Burst(engine::Vec3 center) {
    _burst = true;
    for (auto& ref : elements) {
        engine::Rigidbody* body = ref.Get();
        if (!body || !body->gameObject()->activeInHierarchy()) continue;
        // Released before the force is added, so that the explosion acts on a free body.
        loose_parts::LetGo(body);
        body->AddExplosionForce(hitPower, center, hitRadius);
    }
    // One watcher serves all bursts; a new one starts only after the last has finished and cleared
    // _watching.
    if (!_watching) StartRoutine(WatchParts());
}

engine::Routine DestructableObjects::WatchParts() {
    _watching = true;
    const float floor = transform().position().y - loose_parts::kFallOutDepth;
    do co_await engine::WaitFixedStep();
    while (loose_parts::SwitchOffFallen(elements, floor));
    _watching = false;
}

}  // namespace game
