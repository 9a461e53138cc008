// Authoring: switches on a random selection of a level's optional objects (boosts, props,
// mashka, rockets, T-Rexes) from its segment records, the rest off. The running game never calls
// it; `authoring interact-objects` does and writes the result into the level's file.
#pragma once
#include <vector>

#include "engine/content/SettingsBinder.h"
#include "engine/core/Component.h"
#include "game/terrain/ChunkTemplate.h"

namespace game {

class LevelInteractObjManager : public engine::Component {
    ENGINE_COMPONENT(LevelInteractObjManager)
public:
    int countBoosts = 0;
    int countRockets = 0;
    int countMashek = 0;
    int countDino = 0;
    int countDynamicObject = 0;
    std::vector<engine::Ref<ChunkTemplate>> chunks;
    std::vector<engine::Ref<engine::GameObject>> boosts, mashkas, rockets, dinos, dynamicObjects;
    std::vector<engine::Ref<engine::GameObject>> currentActiveObjects;
    float sum = 0.f;

    void Bind(engine::SettingsBinder& b) override {
        b("countBoosts", countBoosts)("countRockets", countRockets)("countMashek", countMashek)("countDino", countDino)(
            "countDynamicObject", countDynamicObject)("chunks", chunks);
    }

    // The random activation; returns false when there are no chunk records.
    bool ActivateRandomObjects();
};

}  // namespace game
