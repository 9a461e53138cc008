// Lays the level's bots out on a start grid ahead of the player when the level is created and
// gives each one a speed factor: the front row fastest, shuffled across the places.
#pragma once
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace game {

class BotsLevelSpawn : public engine::Component {
    ENGINE_COMPONENT(BotsLevelSpawn)
public:
    int botCount = 0;
    float maxSpeedDiff = 1.f;
    float speedDiffIncrease = 0.f;
    bool canBotsRespawn = true;
    bool botsTutorialArrow = false;
    int horizontalCount = 3;
    int verticalCount = 0;
    float offset = 2.f;
    engine::Vec3 positionOffset{0.f};
    // Sideways shift of every second row, so no bot starts right behind another (their labels
    // would cover each other); 0 lays the rows out column behind column.
    float rowStagger = 0.f;

    // Bots laid out by the last Spawn (fewer than the places when the scene holds fewer bots).
    int placedBots = 0;

    void Spawn();

    void Bind(engine::SettingsBinder& b) override;
    void Awake() override;
};

}  // namespace game
