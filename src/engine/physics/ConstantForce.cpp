/*
 * Keeps the component registered with its scene's physics world while it is enabled.
 */
#include "engine/physics/ConstantForce.h"

#include "engine/content/SettingsBinder.h"
#include "engine/core/GameObject.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

void ConstantForce::Bind(SettingsBinder& b) {
    b("force", force)("relativeForce", relativeForce)("torque", torque)("relativeTorque", relativeTorque);
}

void ConstantForce::OnEnable() { PhysicsWorld::Of(*gameObject()->scene()).Add(this); }

void ConstantForce::OnDisable() {
    // A null result from Find means there is nothing to unregister from.
    if (auto* w = PhysicsWorld::Find(*gameObject()->scene())) w->Remove(this);
}

}  // namespace engine
