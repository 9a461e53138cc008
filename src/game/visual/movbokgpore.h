// Moves an object along world +z at a constant 200 units per second.
#pragma once
#include "engine/core/Component.h"
#include "engine/time/Time.h"

namespace game {

class movbokgpore : public engine::Component {
    ENGINE_COMPONENT(movbokgpore)
public:
    void Update() override {
        transform().SetPosition(transform().position() + engine::Vec3(0.f, 0.f, 200.f * engine::Time::deltaTime()));
    }
};

}  // namespace game
