// Run and fly particle switches and the jump variant, called from the start of running and from
// animation events on the character.
#pragma once
#include "engine/content/SettingsBinder.h"
#include "engine/core/Component.h"
#include "game/runner/PlayerAnimator.h"
#include "game/runner/PlayerParticlesController.h"

namespace game {

enum class TypeInnerJumps { normal = 0, FrontFlip = 1, BackFlip = 2 };

class StopParticlesRoll : public engine::Component {
    ENGINE_COMPONENT(StopParticlesRoll)
public:
    engine::Ref<PlayerParticlesController> _Particles;
    engine::Ref<PlayerAnimator> playerAnimator;

    void starRunParticles();
    void stopRunParticles();
    void starFlyParticles();
    void stopFlyParticles();
    void setTypeJump(TypeInnerJumps typeInnerJumps);

    void Bind(engine::SettingsBinder& b) override { b("_Particles", _Particles)("playerAnimator", playerAnimator); }
    // Animation events name these methods; the argument of setTypeJump is the jump type's number.
    bool OnMessage(std::string_view method, const std::string& argument) override;
};

}  // namespace game
