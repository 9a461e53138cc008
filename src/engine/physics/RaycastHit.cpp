#include "engine/physics/RaycastHit.h"

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/internal/PhysicsState.h"

namespace engine {

GameObject* RaycastHit::gameObject() const { return collider ? collider->gameObject() : nullptr; }
Transform* RaycastHit::transform() const { return collider ? &collider->gameObject()->transform() : nullptr; }
// The owner recorded when the world was last synced (the hit came from that world).
Rigidbody* RaycastHit::rigidbody() const { return collider ? collider->state().owner : nullptr; }

}  // namespace engine
