// Lays the level's bots out on a start grid ahead of the player when the level is created and
// gives each one a speed factor: the front row fastest, shuffled across the places.
#pragma once
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace game {

class BotsLevelSpawn : public engine::Component {
    ENGINE_COMPONENT(BotsLevelSpawn)
public:
    // Bots the pool keeps ready for a race whose bots respawn: kSparesPerBot per bot placed
    // and kExtraSpares more.
    static constexpr size_t kSparesPerBot = 2, kExtraSpares = 2;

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
    // How far the field's pace strays from race to race: when the grid is laid out every factor
    // moves by one value drawn uniformly in [-paceSpread, paceSpread], so in one race the whole
    // field runs ahead of the player and in another behind it, instead of every race ending in
    // the same order. 0 runs every race at the factors as set.
    float paceSpread = 0.f;

    // Bots laid out by the last Spawn (fewer than the places when the scene holds fewer bots).
    int placedBots = 0;
    // The pace the last Spawn drew and added to every factor.
    float racePace = 0.f;

    void Spawn();

    void Bind(engine::SettingsBinder& b) override;
    void Awake() override;
};

}  // namespace game
