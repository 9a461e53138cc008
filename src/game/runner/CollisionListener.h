// Forwards an object's physics contacts and trigger events to subscribers, so a part that does
// not own the collider (a vehicle, a track object) can react to what touches it.
#pragma once
#include <functional>
#include <vector>

#include "engine/content/SettingsBinder.h"
#include "engine/core/Component.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"

namespace game {

// Each event has its own list, and handlers run in the order they were added; one added twice runs
// twice. A handler is held until ClearAll or the listener's end, so whatever it captured must live
// that long.
class CollisionListener : public engine::Component {
    ENGINE_COMPONENT(CollisionListener)
public:
    using CollisionHandler = std::function<void(const engine::Collision&)>;
    using TriggerHandler = std::function<void(engine::Collider&)>;

    // Tested once per event before the handlers run, so a handler that turns it off does not stop
    // the remaining ones for that event.
    bool IsActive = true;

    void AddOnCollisionEnter(CollisionHandler listener) { collisionEnter_.push_back(std::move(listener)); }
    void AddOnTriggerEnter(TriggerHandler listener) { triggerEnter_.push_back(std::move(listener)); }
    void AddOnTriggerStay(TriggerHandler listener) { triggerStay_.push_back(std::move(listener)); }
    void AddOnTriggerExit(TriggerHandler listener) { triggerExit_.push_back(std::move(listener)); }
    // Drops the subscribers of all four events, whoever added them. Called from inside a handler,
    // it takes effect from the next event, as the current one runs on a copy.
    void ClearAll();

    void Bind(engine::SettingsBinder& b) override { b("IsActive", IsActive); }
    void OnCollisionEnter(const engine::Collision& collision) override;
    void OnTriggerEnter(engine::Collider& other) override { Fire(triggerEnter_, other); }
    void OnTriggerStay(engine::Collider& other) override { Fire(triggerStay_, other); }
    void OnTriggerExit(engine::Collider& other) override { Fire(triggerExit_, other); }

private:
    void Fire(const std::vector<TriggerHandler>& list, engine::Collider& other);

    std::vector<CollisionHandler> collisionEnter_;
    std::vector<TriggerHandler> triggerEnter_;
    std::vector<TriggerHandler> triggerStay_;
    std::vector<TriggerHandler> triggerExit_;
};

}  // namespace game
