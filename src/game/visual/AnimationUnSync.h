// Gives identical animated props their own rate and phase: a random "Speed" and "Offset" on the
// object's animator when it starts.
#pragma once
#include "engine/content/SettingsBinder.h"
#include "engine/core/Component.h"

namespace game {

class AnimationUnSync : public engine::Component {
    ENGINE_COMPONENT(AnimationUnSync)
public:
    float speedMin = 0.8f;
    float speedMax = 1.2f;

    void Bind(engine::SettingsBinder& b) override { b("speedMin", speedMin)("speedMax", speedMax); }
    void Start() override;
};

}  // namespace game
