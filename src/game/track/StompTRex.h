// On a mount character: each footfall of its run (an animation event calls stompR or stompL)
// kicks up dust and grows a short-lived stomp zone under that foot that knocks bots away. The
// dust fades in over the first footfalls.
#pragma once
#include <vector>

#include "engine/content/SettingsBinder.h"
#include "engine/core/Component.h"
#include "engine/render/ParticleSystem.h"
#include "engine/tween/Tween.h"

namespace game {

class StompTRex : public engine::Component {
    ENGINE_COMPONENT(StompTRex)
public:
    int offsetStart = 10;
    engine::Ref<engine::GameObject> colliderR, colliderL;
    engine::Ref<engine::ParticleSystem> _particlesR, _particlesL;
    engine::Tween _animationR, _animationL;
    int curCount = 0;
    std::vector<engine::Ref<engine::ParticleSystem>> _allParticles;

    static constexpr float kZoneSeconds = 0.25f;

    void Bind(engine::SettingsBinder& b) override {
        b("offsetStart", offsetStart)("colliderR", colliderR)("colliderL", colliderL)("_particlesR", _particlesR)(
            "_particlesL", _particlesL)("_allParticles", _allParticles);
    }
    bool OnMessage(std::string_view method, const std::string& argument) override;

    void stompR();
    void stompL();

private:
    void Stomp(engine::GameObject* zone, engine::ParticleSystem* dust, engine::Tween& animation);
};

}  // namespace game
