// Track objects in the race test scene: a trigger volume with one track component, placed where
// a runner is, with the shipped gravity.
#pragma once
#include "../race/RaceTestWorld.h"
#include "engine/physics/SphereCollider.h"
#include "game/race/PlayerRespawn.h"

namespace tracktest {

using namespace engine;

class TrackWorld : public racetest::RaceWorld {
public:
    TrackWorld() { Physics::SetGravity({0.f, -30.f, 0.f}); }

    // A trigger sphere of `radius` at `at` carrying a new T.
    template <class T>
    T* Trigger(Vec3 at, float radius = 2.f, const char* name = "Trigger") {
        GameObject* go = GameObject::Create(name);
        go->transform().SetPosition(at);
        auto* s = go->AddComponent<SphereCollider>();
        s->SetIsTrigger(true);
        s->SetRadius(radius);
        return go->AddComponent<T>();
    }

    // The race session, pointed at the runner tagged "MainPlayer" when it wakes.
    game::PlayerRespawn* Session() { return GameObject::Create("Session")->AddComponent<game::PlayerRespawn>(); }
};

}  // namespace tracktest
