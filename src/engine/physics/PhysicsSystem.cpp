#include "engine/physics/PhysicsSystem.h"

#include <algorithm>

#include "engine/physics/PhysicsWorld.h"

namespace engine {

PhysicsSystem& PhysicsSystem::Get() {
    auto& eng = Engine::Current();
    if (auto* s = eng.GetSystem<PhysicsSystem>()) return *s;
    return eng.AddSystem<PhysicsSystem>();
}

void PhysicsSystem::OnPhysicsStep(float fixedDt) {
    // Copy: a handler may load a scene or create the first collider of another scene.
    std::vector<PhysicsWorld*> list = worlds_;
    for (PhysicsWorld* w : list)
        if (std::find(worlds_.begin(), worlds_.end(), w) != worlds_.end()) w->Step(fixedDt);
}

void PhysicsSystem::SetGravity(Vec3 g) {
    gravity_ = g;
    for (PhysicsWorld* w : worlds_) w->SetGravity(g);
}

void PhysicsSystem::Register(PhysicsWorld* w) { worlds_.push_back(w); }
void PhysicsSystem::Unregister(PhysicsWorld* w) { std::erase(worlds_, w); }

}  // namespace engine
