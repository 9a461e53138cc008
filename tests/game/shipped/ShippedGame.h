// The shipped game booted headless the way runner-race boots it (content, boot scene, the
// autopilot when asked), for tests that watch a real level play: no rendering, virtual clock.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <unistd.h>

#include "engine/audio/Audio.h"
#include "engine/content/Content.h"
#include "engine/core/Engine.h"
#include "engine/core/LaunchOptions.h"
#include "engine/core/Paths.h"
#include "engine/core/Random.h"
#include "engine/platform/AppBackend.h"
#include "engine/prefs/Prefs.h"
#include "game/RegisterGame.h"
#include "game/race/PlayerRespawn.h"
#include "game/race/RaceCounter.h"
#include "host/DesktopHost.h"

namespace shipped {

using namespace engine;

class ShippedGame {
public:
    // `autopilot`: the autopilot touches and steers; otherwise nobody touches the screen.
    // `withAudio`: the loopback device runs as in a headless game (the game's sounds play into it).
    explicit ShippedGame(uint64_t seed, bool autopilot = true, int storedLevel = 0, bool withAudio = false) {
        static int counter = 0;
        dir_ = std::filesystem::temp_directory_path() /
               ("shipped-game-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        LaunchOptions& opt = LaunchOptions::Get();
        opt = LaunchOptions{};
        opt.autopilot = autopilot;
        opt.seed = seed;
        opt.headless = true;
        Paths::SetPersistentDataPath(dir_.string());
        Paths::SetContentDir(RUNNER_CONTENT_DIR);
        EngineConfig config;
        config.headless = true;
        config.seed = seed;
        eng_ = std::make_unique<Engine>(config);
        if (withAudio) {
            EXPECT_TRUE(Audio::Init({.device = AudioDevice::Loopback, .sampleRate = 22050}));
        }
        Random::Seed(seed);
        RegisterAllComponents();  // as the game does
        (void)Prefs::Open((dir_ / "prefs.json").string());
        if (storedLevel > 0) Prefs::SetInt("currentGameLevel", storedLevel);
        EXPECT_TRUE(host::ConfigureFromCommandLine("", ""));
        ContentErrors errors = Content::Get().Load(RUNNER_CONTENT_DIR);
        EXPECT_TRUE(errors.ok()) << errors.Joined();
        Content::Get().InstallSceneBuilder();
        EXPECT_TRUE(eng_->scenes().LoadScene(0));
        // The level is up once the race counter has built its texts (a second into the level).
        up_ = RunUntil(
            [] {
                auto* c = FindObjectOfType<game::RaceCounter>();
                return c && c->_initialized && game::PlayerRespawn::Instance;
            },
            600);
        EXPECT_TRUE(up_) << "the first level did not come up";
    }
    ~ShippedGame() {
        Content::Get().Clear();
        eng_.reset();
        Prefs::Close();
        std::filesystem::remove_all(dir_);
    }

    bool up() const { return up_; }
    Engine& engine() { return *eng_; }

    void Frame() { eng_->Frame(backend_.NextFrameDelta()); }
    void Run(int frames) {
        for (int i = 0; i < frames; ++i) Frame();
    }
    bool RunUntil(const std::function<bool()>& done, int limit) {
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            Frame();
        }
        return done();
    }

    static game::PlayerRespawn* Session() { return game::PlayerRespawn::Instance.Get(); }
    static game::PlayerRunner* Player() { return Session() ? Session()->currentPlayer.Get() : nullptr; }

private:
    std::filesystem::path dir_;
    std::unique_ptr<Engine> eng_;
    HeadlessBackend backend_;
    bool up_ = false;
};

}  // namespace shipped
