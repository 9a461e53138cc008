// A coin on the track: the player collects it by running through it, and it flies into the
// runner while the HUD counter goes up.
#pragma once
#include "engine/content/SettingsBinder.h"
#include "engine/core/Component.h"
#include "engine/physics/SphereCollider.h"

namespace game {

class Coin : public engine::Component {
    ENGINE_COMPONENT(Coin)
public:
    float offset = 0.f;
    engine::Ref<engine::SphereCollider> sphere;

    static constexpr float kFlySeconds = 0.25f;

    void Bind(engine::SettingsBinder& b) override;
    void OnEnable() override;
    void OnTriggerEnter(engine::Collider& other) override;
};

}  // namespace game
