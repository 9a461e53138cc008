// The gravity the race is tuned for (a project setting): set once when the boot scene starts.
// Runners are fast, so the world falls faster than Earth's 9.81 to keep jumps short and readable.
#pragma once
#include "engine/content/SettingsBinder.h"
#include "engine/core/Component.h"
#include "engine/physics/Physics.h"

namespace game {

class RaceGravity : public engine::Component {
    ENGINE_COMPONENT(RaceGravity)
public:
    engine::Vec3 gravity{0.f, -9.81f, 0.f};
    void Bind(engine::SettingsBinder& b) override { b("gravity", gravity); }
    void Awake() override { engine::Physics::SetGravity(gravity); }
};

}  // namespace game
