// What OnCollisionEnter receives: the other side of a new solid contact and its contact points.
#pragma once
#include <vector>

#include "engine/core/Math.h"

namespace engine {

class Collider;
class Rigidbody;
class GameObject;
class Transform;

struct ContactPoint {
    Vec3 point{0.f};
    // Surface normal at the contact, pointing from the other collider toward this one.
    Vec3 normal{0.f};
    float separation = 0.f;  // negative while penetrating
    Collider* thisCollider = nullptr;
    Collider* otherCollider = nullptr;
};

struct Collision {
    Collider* collider = nullptr;      // the other collider
    GameObject* gameObject = nullptr;  // the other collider's object
    Rigidbody* rigidbody = nullptr;    // the other collider's body, or null when static
    Transform* transform = nullptr;    // the other collider's transform
    // Velocity of the other body minus this one's, as they met (before the step resolved it).
    Vec3 relativeVelocity{0.f};
    std::vector<ContactPoint> contacts;

    int contactCount() const { return static_cast<int>(contacts.size()); }
    const ContactPoint& GetContact(int i) const { return contacts.at(static_cast<size_t>(i)); }
};

}  // namespace engine
