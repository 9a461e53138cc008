// Points an emitter along the player's velocity (the dust and wind trail behind the runner's
// motion); at rest it keeps its rotation.
#pragma once
#include "engine/content/SettingsBinder.h"
#include "engine/core/Component.h"

#include "engine/physics/Rigidbody.h"

namespace game {

class ParticleDirectionController : public engine::Component {
    ENGINE_COMPONENT(ParticleDirectionController)
public:
    engine::Ref<engine::Rigidbody> playerRg;
    bool xAxisOnly = false;

    void Bind(engine::SettingsBinder& b) override { b("playerRg", playerRg)("xAxisOnly", xAxisOnly); }
    void Update() override;
};

}  // namespace game
