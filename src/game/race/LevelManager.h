// The one object that lives for the whole run: starts the SDK, keeps the stored level count,
// loads the gameplay scene and puts the level the loop formula picks into it.
#pragma once
#include <string>
#include <vector>

#include "engine/content/SettingsBinder.h"
#include "engine/core/Component.h"

namespace game {

class LevelManager : public engine::Component {
    ENGINE_COMPONENT(LevelManager)
public:
    std::vector<engine::TemplateRef> levels;
    int offsetLevelsInLoop = 10;
    bool _loadingTracked = false;
    // The list entry instantiated by the last level load (-1 before the first); read by the race report.
    int loadedLevelEntry = -1;

    static engine::Ref<LevelManager> Instance;
    // The process's exit code when the level picked from the list fails to instantiate.
    static constexpr int kLevelLoadFailedExitCode = 3;

    // List entry for stored level count `stored` in a list of `count` entries; -1 when the
    // list is too short for the loop (fewer than offset + 2 entries) or the offset is negative.
    static int LevelEntryFor(int stored, int count, int offset);
    // Why a list cannot be played, or "" when it can.
    static std::string CheckLevelList(int count, int offset);

    int CurrentLevel() const;
    void LoadNextLevel();
    void LevelStart();
    void LevelComplete();
    void Restart();

    void Bind(engine::SettingsBinder& b) override;
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    void OnLevelSceneLoaded();
};

}  // namespace game
