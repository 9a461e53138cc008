/*
 * Implements objects in a scene tree and the calls their components get when objects are switched
 * on or off, reparented or given new components. A change of active state takes two passes: the
 * tree is walked first to update activeInHierarchy_ and list the objects whose value flipped, then
 * each listed object wakes and enables, or disables, its components through the Engine.
 * Component::SetEnabled does the same for a single component. While suspended_ is set the flags
 * still change, but these lifecycle calls are held back.
 */
#include "engine/core/GameObject.h"

#include <memory>
#include "engine/core/InvokeGuarded.h"

#include "engine/core/Engine.h"
#include "engine/core/Layers.h"

namespace engine {

GameObject::GameObject(std::string n, Scene* scene) : name(std::move(n)), transform_(this), scene_(scene) {}

GameObject::~GameObject() = default;

GameObject* GameObject::Create(std::string name, Transform* parent) {
    Scene* scene = parent ? parent->gameObject()->scene() : &Engine::Current().scenes().activeScene();
    GameObject* go = scene->NewObject(std::move(name));
    if (parent) {
        go->transform_.SetParent(parent, false);
    }
    return go;
}

void GameObject::SetTag(std::string tag) { tag_ = std::move(tag); }

void GameObject::SetLayer(int layer) {
    ENGINE_ASSERT(layer >= 0 && layer < 32, "layer out of range");
    if (layer == layer_) return;
    layer_ = layer;
    for (auto& c : components_)
        if (!c->destroyed_) c->OnLayerChanged();
}

namespace {
// The objects one SetActive changes, collected in a list per nesting level (a callback may switch
// other objects): reused, so switching objects on and off takes no heap memory once warm.
class ChangeList {
public:
    ChangeList() {
        // Depth() is the index this instance takes, so a list is made only when nesting goes
        // deeper than before on this thread. With one list and a depth of 1, a nested change adds
        // a second list, takes index 1 and leaves the outer list at index 0 alone.
        if (Lists().size() <= Depth()) Lists().push_back(std::make_unique<std::vector<GameObject*>>());
        list_ = Lists()[Depth()++].get();
        list_->clear();
    }
    // The list stays in Lists() for the next user and only the level is given back. This relies on
    // instances ending in reverse order of creation, as locals do.
    ~ChangeList() { --Depth(); }
    ChangeList(const ChangeList&) = delete;
    ChangeList& operator=(const ChangeList&) = delete;
    std::vector<GameObject*>& get() { return *list_; }

private:
    static std::vector<std::unique_ptr<std::vector<GameObject*>>>& Lists() {
        // The unique_ptr keeps each inner vector at a fixed address when the outer one grows, so
        // the list_ of an outer level stays valid during a nested change.
        thread_local std::vector<std::unique_ptr<std::vector<GameObject*>>> lists;
        return lists;
    }
    static size_t& Depth() {
        thread_local size_t depth = 0;
        return depth;
    }
    std::vector<GameObject*>* list_;
};
}  // namespace

// Works from the top down, so each child is judged by its parent's new value. A child with
// activeSelf_ false under a parent that goes off was already inactive, so it is not listed. No
// callback runs during the walk, so game code cannot alter the tree under it.
void GameObject::CollectActiveChanges(bool parentActive, std::vector<GameObject*>& changed) {
    bool now = parentActive && activeSelf_;
    if (now != activeInHierarchy_) {
        activeInHierarchy_ = now;
        changed.push_back(this);
    }
    for (Transform* ch : transform_.children()) ch->gameObject()->CollectActiveChanges(now, changed);
}

void GameObject::SetActive(bool active) {
    if (active == activeSelf_) return;
    activeSelf_ = active;
    // A root counts as having an active parent, so its own flag alone decides.
    bool parentActive = transform_.parent() ? transform_.parent()->gameObject()->activeInHierarchy_ : true;
    ChangeList list;
    std::vector<GameObject*>& changed = list.get();
    CollectActiveChanges(parentActive, changed);
    if (suspended_) return;
    for (GameObject* go : changed) {
        // The flag is read at the time of the call, not when the object was listed: a callback for
        // an earlier entry may have switched this one again, and it then gets the calls for its
        // present state.
        if (go->activeInHierarchy_)
            go->ActivateComponents();
        else
            go->DeactivateComponents();
    }
}

void GameObject::OnReparented() {
    for (auto& c : components_)
        if (!c->destroyed_) c->OnTransformParentChanged();
}

// Runs the two passes of SetActive with activeSelf_ left alone: an object that is itself on
// becomes inactive under an inactive parent, and its components are disabled.
void GameObject::PropagateActive() {
    bool parentActive = transform_.parent() ? transform_.parent()->gameObject()->activeInHierarchy_ : true;
    ChangeList list;
    std::vector<GameObject*>& changed = list.get();
    CollectActiveChanges(parentActive, changed);
    if (suspended_) return;
    for (GameObject* go : changed) {
        if (go->activeInHierarchy_)
            go->ActivateComponents();
        else
            go->DeactivateComponents();
    }
}

void GameObject::ActivateComponents() {
    auto& eng = Engine::Current();
    // Index loop: a callback may add components to this object.
    for (size_t i = 0; i < components_.size(); ++i) {
        Component* c = components_[i].get();
        // The object's flag is tested for each component, because a callback may switch the object
        // off midway; the rest are then left alone.
        if (c->destroyed_ || !activeInHierarchy_) continue;
        if (!c->awoken_) eng.OnComponentAwake(c);
        // Tested after the awake call, which may have changed enabled_ or the object's state.
        // enabledCalled_ prevents a second enable call.
        if (c->enabled_ && !c->enabledCalled_ && activeInHierarchy_) eng.OnComponentEnabled(c);
    }
}

void GameObject::DeactivateComponents() {
    auto& eng = Engine::Current();
    for (size_t i = 0; i < components_.size(); ++i) {
        Component* c = components_[i].get();
        // Goes by enabledCalled_ and not enabled_, so a component that never got its enable call
        // gets no disable call.
        if (!c->destroyed_ && c->enabledCalled_) eng.OnComponentDisabled(c);
    }
    eng.routines().StopAllOnObject(this);
}

void GameObject::Attach(std::unique_ptr<Component> c) {
    Component* raw = c.get();
    // The owner and sequence number are set before the awake call below, so the component can
    // already reach its object there.
    raw->gameObject_ = this;
    raw->sequence_ = Engine::Current().NextSequence();
    components_.push_back(std::move(c));
    // On an inactive object the component waits here until ActivateComponents wakes it.
    if (suspended_ || !activeInHierarchy_) return;
    auto& eng = Engine::Current();
    eng.OnComponentAwake(raw);
    // The awake call may have disabled or destroyed the component, switched the object off or
    // already enabled it, so all of this is tested after it.
    if (raw->enabled_ && !raw->destroyed_ && activeInHierarchy_ && !raw->enabledCalled_) eng.OnComponentEnabled(raw);
}

bool GameObject::SendMessage(std::string_view method, const std::string& argument) {
    bool handled = false;
    for (size_t i = 0; i < components_.size(); ++i) {
        Component* c = components_[i].get();
        if (c->destroyed_) continue;
        // The call comes before the "or", so every live component gets the message even after one
        // has handled it. One that throws leaves handled as it was and the loop goes on.
        InvokeGuarded(
            [&] { handled = c->OnMessage(method, argument) || handled; },
            [&] { return "message '" + std::string(method) + "' to " + c->typeName() + " on '" + name + "'"; });
    }
    return handled;
}

// ---- Component ----

Component::~Component() = default;

Transform& Component::transform() const { return gameObject_->transform(); }
const std::string& Component::name() const { return gameObject_->name; }
const std::string& Component::tag() const { return gameObject_->tag(); }
bool Component::CompareTag(std::string_view t) const { return gameObject_->CompareTag(t); }

bool Component::isActiveAndEnabled() const {
    return enabled_ && !destroyed_ && gameObject_ && gameObject_->activeInHierarchy();
}

void Component::SetEnabled(bool e) {
    if (e == enabled_) return;
    enabled_ = e;
    // enabled_ is already stored, so a change made on an inactive object takes effect when
    // ActivateComponents next reads it.
    if (destroyed_ || !gameObject_ || gameObject_->suspended_ || !gameObject_->activeInHierarchy()) return;
    auto& eng = Engine::Current();
    if (e) {
        if (!awoken_) eng.OnComponentAwake(this);
        if (!enabledCalled_) eng.OnComponentEnabled(this);
    } else if (enabledCalled_) {
        eng.OnComponentDisabled(this);
    }
}

RoutineHandle Component::StartRoutine(Routine routine) {
    return Engine::Current().routines().Start(std::move(routine), this);
}
void Component::StopRoutine(RoutineHandle handle) { Engine::Current().routines().Stop(handle); }
void Component::StopAllRoutines() { Engine::Current().routines().StopAllOwnedBy(this); }

}  // namespace engine
