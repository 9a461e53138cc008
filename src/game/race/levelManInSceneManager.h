// Level progression for builds where every level is its own scene (scene 0 is the loader):
// the same stored count and loop arithmetic as LevelManager, over scene indices.
#pragma once
#include "engine/content/SettingsBinder.h"
#include "engine/core/Component.h"

namespace game {

class levelManInSceneManager : public engine::Component {
    ENGINE_COMPONENT(levelManInSceneManager)
public:
    int offsetLevelsInLoop = 2;

    // Build index of the scene to load for stored count `stored` with `sceneCount` scenes in the
    // build; -1 when the build has too few level scenes for the loop (fewer than offset + 2 scenes).
    static int SceneIndexFor(int stored, int sceneCount, int offset);

    void Bind(engine::SettingsBinder& b) override;
    void Start() override;
};

}  // namespace game
