#include "ShippedGame.h"

#include <filesystem>

#include "engine/content/Content.h"
#include "engine/core/Engine.h"
#include "engine/core/LaunchOptions.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/core/Random.h"
#include "game/RegisterGame.h"
#include "game/race/GamePrefs.h"
#include "game/race/LevelManager.h"
#include "game/race/PlayerRespawn.h"

namespace bench {

std::string PrepareShippedGame(const ShippedGameOptions& options) {
    using namespace engine;
    auto& opt = LaunchOptions::Get();
    opt.headless = true;
    opt.autopilot = options.autopilot;
    opt.levels = options.levels;
    opt.seed = options.seed;
    opt.contentDir = RUNNER_CONTENT_DIR;
    static const std::string dataDir = [] {
        auto dir = std::filesystem::temp_directory_path() / "runner-race-bench";
        std::filesystem::create_directories(dir);
        return dir.string();
    }();
    opt.dataDir = dataDir;
    // Content paths resolved at run time (animators, SDK settings) and the preference store
    // must not depend on the folder the benchmark is started from.
    Paths::SetContentDir(RUNNER_CONTENT_DIR);
    Paths::SetPersistentDataPath(dataDir);
    if (options.seed != 0) Random::Seed(static_cast<uint64_t>(options.seed));
    Log::SetQuiet(true);
    RegisterAllComponents();  // as the game does: the shipped content uses every module
    ContentErrors errors = Content::Get().Load(RUNNER_CONTENT_DIR);
    if (!errors.ok()) return "content does not load from " RUNNER_CONTENT_DIR ": " + errors.Joined();
    // Before the list loops, the stored level count is the list entry it loads (the loop never
    // comes back to the list's last entry).
    if (options.levelEntry < 0) return "no stored level count loads level entry " + std::to_string(options.levelEntry);
    game::GamePrefs::SetInt("currentGameLevel", options.levelEntry);
    Content::Get().InstallSceneBuilder();
    return {};
}

bool BootShippedLevel(engine::Engine& eng) {
    eng.scenes().LoadScene(0);
    for (int i = 0; i < 600 && !game::PlayerRespawn::Instance; ++i) eng.Frame(0.02f);
    if (!game::PlayerRespawn::Instance) return false;
    eng.Frame(0.02f);
    return true;
}

__attribute__((noinline)) void TimedFrame(engine::Engine& eng, float dt) { eng.Frame(dt); }

void ReleaseShippedGame() {
    engine::Content::Get().Clear();
    game::GamePrefs::DeleteKey("currentGameLevel");
    engine::Log::SetQuiet(false);
}

}  // namespace bench
