// Keeps a far bot readable: the further it runs from the player beyond where it started, the
// larger it is drawn, up to maxScale at maxDistance; a finished bot goes back to minScale.
#pragma once
#include "engine/content/SettingsBinder.h"
#include "engine/core/Component.h"
#include "engine/routine/Routine.h"

namespace game {

class BotRunner;

class InvertedDistanceScaler : public engine::Component {
    ENGINE_COMPONENT(InvertedDistanceScaler)
public:
    engine::Ref<engine::Transform> distanceTarget;
    float maxDistance = 100.f;
    float maxScale = 2.f;
    float minScale = 1.f;
    engine::Ref<BotRunner> _botRunner;
    float _step = 0.f;

    void Bind(engine::SettingsBinder& b) override;
    void Start() override;
    void FixedUpdate() override;

    // The scale for a bot d units further from the player than at start.
    float ScaleAt(float d) const;

private:
    engine::Routine Init();
};

}  // namespace game
