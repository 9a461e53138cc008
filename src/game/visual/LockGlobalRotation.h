// Keeps an object's world orientation at no rotation whatever its parent does.
#pragma once
#include "engine/core/Component.h"

namespace game {

class LockGlobalRotation : public engine::Component {
    ENGINE_COMPONENT(LockGlobalRotation)
public:
    void FixedUpdate() override { transform().SetRotation(engine::Quat(1.f, 0.f, 0.f, 0.f)); }
};

}  // namespace game
