// Base of everything that lives in a scene (objects and components) and the weak handle
// that refers to one: a handle to a destroyed object reads as empty, never dangles.
#pragma once
#include <cstdint>
#include <vector>

#include "engine/core/Log.h"

namespace engine {

struct ObjectId {
    uint32_t index = 0;  // 0 is never a live slot
    uint32_t generation = 0;
    bool operator==(const ObjectId&) const = default;
};

class Object;

// Slot table with a generation per slot: a lookup with a stale generation finds nothing.
// Main-thread only, like the rest of the object model.
class ObjectRegistry {
public:
    static ObjectId Register(Object* object);
    static void Unregister(ObjectId id);
    static Object* Lookup(ObjectId id) {
        auto& s = Slots();
        if (id.index == 0 || id.index >= s.size()) return nullptr;
        const Slot& slot = s[id.index];
        return slot.generation == id.generation ? slot.object : nullptr;
    }
    static size_t LiveCount();

private:
    struct Slot {
        Object* object = nullptr;
        uint32_t generation = 1;
    };
    static std::vector<Slot>& Slots();
    static std::vector<uint32_t>& FreeList();
};

class Object {
public:
    Object() : id_(ObjectRegistry::Register(this)) {}
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object() { ObjectRegistry::Unregister(id_); }

    ObjectId id() const { return id_; }
    // True from the moment Destroy was requested (the object still exists until the end of the frame).
    bool IsDestroying() const { return destroying_; }

protected:
    bool destroying_ = false;
    friend class Scene;
    friend class GameObject;

private:
    ObjectId id_;
};

// Weak reference to an Object subclass. Reads as empty after the object is destroyed;
// dereferencing an empty handle is a checked error.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* object) : ptr_(object), id_(object ? static_cast<const Object*>(object)->id() : ObjectId{}) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) : Ref(other.Get()) {}

    T* Get() const {
        if (!ptr_) return nullptr;
        return ObjectRegistry::Lookup(id_) ? ptr_ : nullptr;
    }
    explicit operator bool() const { return Get() != nullptr; }
    T* operator->() const {
        T* p = Get();
        ENGINE_ASSERT(p != nullptr, "use of an empty or destroyed object handle");
        return p;
    }
    T& operator*() const { return *operator->(); }
    bool operator==(const Ref& o) const { return Get() == o.Get(); }
    bool operator==(const T* p) const { return Get() == p; }
    void Reset() {
        ptr_ = nullptr;
        id_ = {};
    }
    ObjectId id() const { return id_; }

private:
    T* ptr_ = nullptr;
    ObjectId id_{};
};

}  // namespace engine
