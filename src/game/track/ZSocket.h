// Follows a target along the track: every fixed step it stands at x = 0, y = 0 and the target's z.
#pragma once
#include "engine/content/SettingsBinder.h"
#include "engine/core/Component.h"

namespace game {

class ZSocket : public engine::Component {
    ENGINE_COMPONENT(ZSocket)
public:
    engine::Ref<engine::Transform> target;

    void Bind(engine::SettingsBinder& b) override { b("target", target); }
    void FixedUpdate() override {
        if (engine::Transform* t = target.Get()) transform().SetPosition({0.f, 0.f, t->position().z});
    }
};

}  // namespace game
