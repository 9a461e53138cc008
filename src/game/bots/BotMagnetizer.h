// A trigger zone that pulls bots toward its position (a gap, a ramp) until they draw level
// with it; each bot belongs to at most one such zone at a time.
#pragma once
#include "engine/core/Component.h"
#include "engine/core/Guid.h"
#include "engine/core/Math.h"

namespace game {

class BotMagnetizer : public engine::Component {
    ENGINE_COMPONENT(BotMagnetizer)
public:
    bool airMode = false;
    float xDirectionOffset = 0.f;
    engine::Guid _id;
    engine::Vec3 _startPosition{0.f};

    void Bind(engine::SettingsBinder& b) override;
    void Start() override;
    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerStay(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;
};

}  // namespace game
