// One hit of a ray cast or shape cast.
#pragma once
#include "engine/core/Math.h"

namespace engine {

class Collider;
class Rigidbody;
class GameObject;
class Transform;

struct RaycastHit {
    Vec3 point{0.f};
    Vec3 normal{0.f};              // surface normal at the hit, facing the caster
    float distance = 0.f;          // along the cast direction from its origin
    Collider* collider = nullptr;  // null: no hit

    explicit operator bool() const { return collider != nullptr; }
    GameObject* gameObject() const;
    Transform* transform() const;
    Rigidbody* rigidbody() const;  // the collider's body, or null when static
};

}  // namespace engine
