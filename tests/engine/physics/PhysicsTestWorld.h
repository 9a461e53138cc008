// Test context: one Engine, helpers that build objects with colliders, and a step counter
// (one frame of exactly one fixed step per Step()).
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Layers.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/ConstantForce.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"

namespace engine::test {

// Fixture base that gives a test its own Engine and runs it by hand through Step(). The layer
// setup is reached through a global accessor and so outlives a test, which is why it is reset on
// both sides: a test that changes layers neither inherits nor leaves changes. The helpers return
// the object itself, so a test can go on moving, re-layering or extending it.
class PhysicsTest : public ::testing::Test {
protected:
    // Members are constructed before this body runs, so eng already exists when the layers are
    // reset; in the destructor the reset likewise comes before eng is destroyed.
    PhysicsTest() { LayerSetup::Get().ResetToDefaults(); }
    ~PhysicsTest() override { LayerSetup::Get().ResetToDefaults(); }

    static constexpr float dt = 0.02f;

    void Step(int n = 1) {
        for (int i = 0; i < n; ++i) eng.Frame(dt);
    }
    int steps() const { return static_cast<int>(Time::State().fixedStepCount); }

    // size is the full edge length, not the half extent: a box at y 0 with height 1 has its top at
    // 0.5. No Rigidbody is added.
    GameObject* Box(const std::string& name, Vec3 pos, Vec3 size, int layer = 0, bool trigger = false) {
        GameObject* go = GameObject::Create(name);
        go->SetLayer(layer);
        go->transform().SetPosition(pos);
        auto* c = go->AddComponent<BoxCollider>();
        c->SetSize(size);
        c->SetIsTrigger(trigger);
        return go;
    }
    // With body set, a Rigidbody with default settings is added after the collider, so the sphere
    // falls once steps run.
    GameObject* Sphere(const std::string& name, Vec3 pos, float r, bool body, int layer = 0) {
        GameObject* go = GameObject::Create(name);
        go->SetLayer(layer);
        go->transform().SetPosition(pos);
        go->AddComponent<SphereCollider>()->SetRadius(r);
        if (body) go->AddComponent<Rigidbody>();
        return go;
    }

    Engine eng;
};

// Records every physics event with the fixed step it happened in.
class EventLog : public Component {
    ENGINE_COMPONENT(EventLog)
public:
    // Must be set before the first event arrives, since Add and the collision handler write
    // through it unchecked. Several components may share one vector to get a single ordered
    // record.
    std::vector<std::string>* log = nullptr;
    Collision lastCollision;
    int collisions = 0;
    // Builds entries such as "12 A enter B": step count, own name, event, other name.
    void Add(const char* what, const Component& other) {
        log->push_back(std::to_string(Time::State().fixedStepCount) + " " + name() + " " + what + " " + other.name());
    }
    void OnTriggerEnter(Collider& c) override { Add("enter", c); }
    void OnTriggerStay(Collider& c) override { Add("stay", c); }
    void OnTriggerExit(Collider& c) override { Add("exit", c); }
    void OnCollisionEnter(const Collision& c) override {
        ++collisions;
        lastCollision = c;
        log->push_back(std::to_string(Time::State().fixedStepCount) + " " + name() + " collide " + c.gameObject->name);
    }
};

}  // namespace engine::test
