// Behaviour attached to a GameObject. The engine calls the lifecycle methods in the order of
// the frame (see docs/ARCHITECTURE.md): Awake, OnEnable, Start, FixedUpdate, Update,
// LateUpdate, OnDisable, OnDestroy, plus physics and application events.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Transform.h"

namespace engine {

class GameObject;
class Collider;
struct Collision;
class SettingsBinder;
class Routine;
struct RoutineHandle;

// Declares the content name of a component type (what templates write in "type").
#define ENGINE_COMPONENT(Name)                     \
public:                                            \
    static constexpr const char* TypeName = #Name; \
    const char* typeName() const override { return TypeName; }

class Component : public Object {
public:
    Component() = default;
    ~Component() override;
    // A component's settings and state may be copied from another of its type (a snapshot kept
    // for re-arming a reused object); its identity — object, owner, lifecycle — never is.
    Component& operator=(const Component&) { return *this; }

    virtual const char* typeName() const = 0;

    GameObject* gameObject() const { return gameObject_; }
    Transform& transform() const;
    const std::string& name() const;
    const std::string& tag() const;
    bool CompareTag(std::string_view t) const;

    bool enabled() const { return enabled_; }
    void SetEnabled(bool e);
    bool isActiveAndEnabled() const;

    // Lower runs earlier in every phase; equal orders run in creation order.
    virtual int ExecutionOrder() const { return 0; }

    // Content settings: called once when a template is instantiated (see SettingsBinder).
    virtual void Bind(SettingsBinder&) {}
    // A content fault only the built object can see (its references resolved, its place in the
    // template known): checked when content is validated, reported at this component's JSON path.
    // Empty when all is well.
    virtual std::string ContentProblem() const { return {}; }

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    // The base versions note that the type has none of its own, so the engine stops calling it
    // in that phase (a scene holds thousands of components, most without any per-frame work).
    virtual void FixedUpdate() { phasesWithout_ |= kFixedPhase; }
    virtual void Update() { phasesWithout_ |= kUpdatePhase; }
    virtual void LateUpdate() { phasesWithout_ |= kLatePhase; }
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    // Likewise for the physics messages, which go to every component of both objects of a pair
    // on every step a trigger pair lasts.
    virtual void OnTriggerEnter(Collider&) { messagesWithout_ |= kTriggerEnterMessage; }
    virtual void OnTriggerStay(Collider&) { messagesWithout_ |= kTriggerStayMessage; }
    virtual void OnTriggerExit(Collider&) { messagesWithout_ |= kTriggerExitMessage; }
    virtual void OnCollisionEnter(const Collision&) { messagesWithout_ |= kCollisionEnterMessage; }
    virtual void OnApplicationFocus(bool focused) {}
    virtual void OnApplicationPause(bool paused) {}
    // Named message (animation events, native callbacks). Return true when handled.
    virtual bool OnMessage(std::string_view method, const std::string& argument) { return false; }
    // The object's layer changed (physics refilters at once).
    virtual void OnLayerChanged() {}
    virtual void OnTransformParentChanged() {}

    template <class T>
    T* GetComponent() const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent() const;
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const;

    // Starts a routine owned by this component's object; it runs at once until its first wait.
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(RoutineHandle handle);
    void StopAllRoutines();

    bool started() const { return started_; }
    bool awoken() const { return awoken_; }

    // Physics messages by bit; Hears(bit) is false once the type's handler is known to be the
    // empty base one.
    static constexpr uint8_t kTriggerEnterMessage = 1, kTriggerStayMessage = 2, kTriggerExitMessage = 4,
                             kCollisionEnterMessage = 8;
    bool Hears(uint8_t message) const { return (messagesWithout_ & message) == 0; }

    // What the physics sync looks for on a moved object, told without a dynamic_cast.
    enum class PhysicsRole : uint8_t { None, Collider, Body };
    PhysicsRole physicsRole() const { return physicsRole_; }

protected:
    PhysicsRole physicsRole_ = PhysicsRole::None;  // set by Collider and Rigidbody

private:
    friend class GameObject;
    friend class Engine;
    GameObject* gameObject_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enabledCalled_ = false;  // OnEnable ran without a matching OnDisable
    bool destroyed_ = false;
    static constexpr uint8_t kFixedPhase = 1, kUpdatePhase = 2, kLatePhase = 4;
    uint8_t phasesWithout_ = 0;    // phases whose method is the empty base one
    uint8_t messagesWithout_ = 0;  // physics messages whose handler is the empty base one
    uint64_t sequence_ = 0;
};

}  // namespace engine
