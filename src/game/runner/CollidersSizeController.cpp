/*
 * Start picks the first trigger capsule and the first solid one among the object and its children
 * and records their sizes. SetColliders then overwrites the live capsules and ResetColliders
 * writes the recorded sizes back, so Start has to run before either. A kind of capsule that was
 * not found is skipped throughout.
 */
#include "game/runner/CollidersSizeController.h"

#include "engine/core/GameObject.h"

namespace game {
namespace {
void CopyShape(engine::CapsuleCollider& to, const engine::CapsuleCollider& from) {
    to.SetHeight(from.height());
    to.SetRadius(from.radius());
    to.SetCenter(from.center());
}
}  // namespace

void CollidersSizeController::Start() {
    std::vector<engine::CapsuleCollider*> all;
    GetComponentsInChildren(all, true);
    for (auto* c : all) {
        if (c->isTrigger() && !_trigger) _trigger = c;
        if (!c->isTrigger() && !_regular) _regular = c;
    }
    if (auto* t = _trigger.Get()) {
        _triggerColliderHeight = t->height();
        _triggerColliderRadius = t->radius();
        _triggerColliderCenter = t->center();
    }
    if (auto* r = _regular.Get()) {
        _colliderHeight = r->height();
        _colliderRadius = r->radius();
        _colliderCenter = r->center();
    }
}

// Null entries are skipped, and a kind missing from the list leaves the runner's capsule of that
// kind unchanged. The recorded sizes are not touched, so several swaps in a row still reset to the
// sizes seen in Start.
void CollidersSizeController::SetColliders(const std::vector<engine::CapsuleCollider*>& colliders) {
    const engine::CapsuleCollider* trigger = nullptr;
    const engine::CapsuleCollider* solid = nullptr;
    for (auto* c : colliders) {
        if (!c) continue;
        if (c->isTrigger() && !trigger) trigger = c;
        if (!c->isTrigger() && !solid) solid = c;
    }
    if (trigger && _trigger) CopyShape(*_trigger, *trigger);
    if (solid && _regular) CopyShape(*_regular, *solid);
}

void CollidersSizeController::ResetColliders() {
    if (auto* t = _trigger.Get()) {
        t->SetHeight(_triggerColliderHeight);
        t->SetRadius(_triggerColliderRadius);
        t->SetCenter(_triggerColliderCenter);
    }
    if (auto* r = _regular.Get()) {
        r->SetHeight(_colliderHeight);
        r->SetRadius(_colliderRadius);
        r->SetCenter(_colliderCenter);
    }
}

}  // namespace game
