// Run and fly particle switches called from the start of running and from animation events.
#pragma once
#include "engine/content/SettingsBinder.h"
#include "engine/core/Component.h"
#include "game/runner/PlayerAnimator.h"
#include "game/runner/PlayerParticlesController.h"

namespace game {

class StopParticlesRoll : public engine::Component {
    ENGINE_COMPONENT(StopParticlesRoll)
public:
    engine::Ref<PlayerParticlesController> _Particles;
    engine::Ref<PlayerAnimator> playerAnimator;

    void Bind(engine::SettingsBinder& b) override { b("_Particles", _Particles)("playerAnimator", playerAnimator); }

    void starRunParticles() {
        if (_Particles) _Particles->PlayDustParticles();
    }
    void stopRunParticles() {
        if (_Particles) _Particles->StopDustParticles();
    }
};

}  // namespace game
