#include "game/race/LevelManager.h"

#include "engine/content/Content.h"
#include "engine/core/Engine.h"
#include "engine/time/Time.h"
#include "game/race/GamePrefs.h"
#include "game/race/RaceSdk.h"

#include "engine/input/Input.h"

namespace game {

engine::Ref<LevelManager> LevelManager::Instance;

int LevelManager::LevelEntryFor(int stored, int count, int offset) {
    if (!CheckLevelList(count, offset).empty()) return -1;
    int n = stored < 0 ? 0 : stored;  // a damaged store must not index before the list
    if (n >= count - 1) n = ((n + 1) % (count - 1 - offset)) + offset;
    return n;
}

std::string LevelManager::CheckLevelList(int count, int offset) {
    if (offset < 0) return "offsetLevelsInLoop must not be negative (it is " + std::to_string(offset) + ")";
    if (count < offset + 2)
        return "levels holds " + std::to_string(count) +
               " entries; the level loop needs at least offsetLevelsInLoop + 2 = " + std::to_string(offset + 2);
    return {};
}

void LevelManager::Bind(engine::SettingsBinder& b) {
    b("levels", levels)("offsetLevelsInLoop", offsetLevelsInLoop);
    // Refused here, at load, so a short list is a content error naming the file instead of a
    // division by zero (or an index past the list) once the player has completed enough levels.
    std::string why = CheckLevelList(static_cast<int>(levels.size()), offsetLevelsInLoop);
    if (!why.empty()) b.context().Error(why);
}

int LevelManager::CurrentLevel() const { return GamePrefs::GetInt("currentGameLevel", 0); }

void LevelManager::Awake() {
    RaceSdk::Init();
    // The banner sits at the bottom for the whole run (the race HUD keeps that strip free); the
    // SDK shows it once it has been created.
    RaceSdk::ShowBanner();
    Instance = this;
    GamePrefs::DeleteKey("isRestar");
    engine::Time::SetTargetFrameRate(60);
    engine::DontDestroyOnLoad(gameObject());
}

void LevelManager::Start() { LoadNextLevel(); }

void LevelManager::OnDestroy() {
    if (Instance.Get() == this) Instance.Reset();
}

void LevelManager::LoadNextLevel() {
    auto op = engine::Engine::Current().scenes().LoadSceneAsync(1);
    engine::Ref<LevelManager> self(this);
    op->completed.push_back([self](engine::AsyncOperation& o) {
        if (self && !o.failed) self->OnLevelSceneLoaded();
    });
}

void LevelManager::OnLevelSceneLoaded() {
    int L = static_cast<int>(levels.size());
    int n = LevelEntryFor(CurrentLevel(), L, offsetLevelsInLoop);
    if (n < 0) {
        // Only reachable for a manager built in code: content with such a list is refused at load.
        engine::Log::Error("LevelManager: {}; no level is loaded", CheckLevelList(L, offsetLevelsInLoop));
        return;
    }
    const engine::Template* t = levels[n].get();
    if (!t) {
        engine::Log::Error("LevelManager: level entry {} names no template ('{}')", n, levels[n].name);
        return;
    }
    // At the template's own position and rotation, with no parent.
    if (!engine::Content::Get().Instantiate(*t, nullptr)) {
        // The instance's errors are logged above it. Without its level the gameplay scene has no
        // race to run or finish: stop with a failure rather than idle for ever on an empty scene.
        engine::Log::Error("LevelManager: level entry {} ('{}') could not be loaded; the game stops", n,
                           levels[n].name);
        engine::Engine::Current().RequestQuit(kLevelLoadFailedExitCode);
        return;
    }
    loadedLevelEntry = n;
    if (!_loadingTracked) {
        RaceSdk::LogGameLoadTime();
        _loadingTracked = true;
    }
}

void LevelManager::LevelStart() {
    int n = CurrentLevel();
    if (GamePrefs::GetInt("isRestar", 0) == 0) RaceSdk::LevelStart(n + 1, "");
}

void LevelManager::LevelComplete() {
    int n = CurrentLevel();
    GamePrefs::SetInt("currentGameLevel", n + 1);
    GamePrefs::SetInt("isRestar", 0);
    GamePrefs::Save();
    RaceSdk::LevelComplete(n + 1, "");
    engine::Log::Debug("Call");
}

void LevelManager::Restart() {
    GamePrefs::SetInt("isRestar", 1);
    LoadNextLevel();
}

void LevelManager::Update() {
    if (engine::Input::GetKeyDown(engine::kBackKey)) Restart();
}

}  // namespace game
