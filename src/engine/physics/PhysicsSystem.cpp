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
    // Copy: a handler may load a scene or create the first collider of another scene. The copy
    // borrows reused room (a nested step would simply make its own).
    std::vector<PhysicsWorld*> list;
    list.swap(stepScratch_);
    list.assign(worlds_.begin(), worlds_.end());
    for (PhysicsWorld* w : list)
        if (std::find(worlds_.begin(), worlds_.end(), w) != worlds_.end()) w->Step(fixedDt);
    list.clear();
    stepScratch_.swap(list);
}

void PhysicsSystem::SetGravity(Vec3 g) {
    gravity_ = g;
    for (PhysicsWorld* w : worlds_) w->SetGravity(g);
}

void PhysicsSystem::Register(PhysicsWorld* w) { worlds_.push_back(w); }
void PhysicsSystem::Unregister(PhysicsWorld* w) { std::erase(worlds_, w); }

}  // namespace engine
