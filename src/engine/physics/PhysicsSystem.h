// The physics module's hook into the frame: steps every scene's world in the fixed step and
// holds the per-Engine physics settings. Created on first use (the first body, collider or query).
#pragma once
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Math.h"

namespace engine {

class PhysicsWorld;

class PhysicsSystem : public EngineSystem {
public:
    // The current Engine's physics system, added when missing.
    static PhysicsSystem& Get();

    int Order() const override { return 0; }
    void OnPhysicsStep(float fixedDt) override;

    Vec3 gravity() const { return gravity_; }
    void SetGravity(Vec3 g);
    bool queriesHitTriggers = true;

    // Worlds register themselves while they exist.
    void Register(PhysicsWorld* w);
    void Unregister(PhysicsWorld* w);
    const std::vector<PhysicsWorld*>& worlds() const { return worlds_; }

private:
    Vec3 gravity_{0.f, -9.81f, 0.f};
    std::vector<PhysicsWorld*> worlds_;
    std::vector<PhysicsWorld*> stepScratch_;  // room for the step's copy of worlds_
};

}  // namespace engine
