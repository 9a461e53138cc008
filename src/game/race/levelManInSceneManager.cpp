/*
 * Turns the saved level count into a scene index and loads that scene on start; a build too small
 * for the loop is logged and loads nothing.
 */
#include "game/race/levelManInSceneManager.h"

#include "engine/core/Engine.h"
#include "game/race/GamePrefs.h"

namespace game {

int levelManInSceneManager::SceneIndexFor(int stored, int sceneCount, int offset) {
    int N = sceneCount - 1;  // scene 0 is the loader; scenes 1 … N are levels 0 … N − 1
    if (offset < 0 || N - offset < 1) return -1;
    int n = stored < 0 ? 0 : stored;
    // With 6 scenes and offset 2, N is 5: stored 5 gives 6 % 3 + 2 = 2, so scene 3, and stored 8
    // gives scene 3 again.
    if (n >= N) n = ((n + 1) % (N - offset)) + offset;
    return n + 1;
}

void levelManInSceneManager::Bind(engine::SettingsBinder& b) { b("offsetLevelsInLoop", offsetLevelsInLoop); }

void levelManInSceneManager::Start() {
    auto& scenes = engine::Engine::Current().scenes();
    int count = scenes.sceneCountInBuildSettings();
    int index = SceneIndexFor(GamePrefs::GetInt("currentGameLevel", 0), count, offsetLevelsInLoop);
    if (index < 0) {
        engine::Log::Error(
            "levelManInSceneManager: the build has {} scenes; the level loop needs at least "
            "offsetLevelsInLoop + 2 = {}",
            count, offsetLevelsInLoop + 2);
        return;
    }
    scenes.LoadScene(index);
}

}  // namespace game
