#include "game/runner/CollisionListener.h"

namespace game {

void CollisionListener::ClearAll() {
    collisionEnter_.clear();
    triggerEnter_.clear();
    triggerStay_.clear();
    triggerExit_.clear();
}

void CollisionListener::OnCollisionEnter(const engine::Collision& collision) {
    if (!IsActive) return;
    // Copy: a subscriber may add or clear listeners while being called.
    auto list = collisionEnter_;
    for (auto& fn : list) fn(collision);
}

void CollisionListener::Fire(const std::vector<TriggerHandler>& handlers, engine::Collider& other) {
    if (!IsActive) return;
    auto list = handlers;
    for (auto& fn : list) fn(other);
}

}  // namespace game
