// Speed of the bots on a shipped level with a full field (Level13: 9 bots scanning 15
// directions each): the steering scan and choice per bot-frame, and the whole frame (fixed
// steps with physics, every component, tweens and routines). Heap allocations are counted.
#include <benchmark/benchmark.h>

#include <atomic>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <vector>
#include "../common/AllocationCounter.h"
#include "../common/ShippedGame.h"

#include "engine/content/Content.h"
#include "engine/core/Engine.h"
#include "engine/core/LaunchOptions.h"
#include "engine/core/Paths.h"
#include "game/RegisterGame.h"
#include "game/bots/BotRunner.h"
#include "game/race/GamePrefs.h"
#include "game/race/LevelManager.h"
#include "game/race/PlayerRespawn.h"

using namespace engine;

namespace {

constexpr int kLevelEntry = 12;  // Level13: 9 bots
constexpr float kFrame = 1.f / 60.f;

// The shipped game booted headless on Level13 with the autopilot driving, a few seconds into
// the race so every bot is running.
struct Race {
    Engine eng;
    std::vector<game::BotRunner*> bots;
    std::string error;

    Race() {
        error = bench::PrepareShippedGame({kLevelEntry, 0, 7});
        if (!error.empty()) return;
        eng.scenes().LoadScene(0);
        // The first touch comes half a second in; two seconds later every bot runs on the
        // first stretch of the track.
        for (int i = 0; i < 60 * 2; ++i) eng.Frame(kFrame);
        bots = FindObjectsOfType<game::BotRunner>();
        game::LevelManager* lm = game::LevelManager::Instance.Get();
        if (!lm || lm->loadedLevelEntry != kLevelEntry)
            error = "Level13 did not load (entry " + std::to_string(lm ? lm->loadedLevelEntry : -1) + ")";
        else if (bots.size() != 9)
            error = "expected 9 bots, found " + std::to_string(bots.size());
        else if (bots[0]->agent.scanRaysCount != 15)
            error = "expected 15 scan directions";
    }
    ~Race() { bench::ReleaseShippedGame(); }
};

// One iteration = one bot's steering step of a frame (scan of 15 box sweeps and ground probes,
// then the weighted choice).
void BM_BotSteeringPerBotFrame(benchmark::State& state) {
    Race race;
    if (!race.error.empty()) {
        state.SkipWithError(race.error.c_str());
        return;
    }
    size_t k = 0;
    uint64_t before = bench::AllocationCount();
    for (auto _ : state) {
        game::BotRunner* bot = race.bots[k];
        bot->CalculateAI();
        bot->ChooseDirection();
        benchmark::DoNotOptimize(bot->_moveDirection);
        k = (k + 1) % race.bots.size();
    }
    state.counters["allocs_per_bot_frame"] =
        benchmark::Counter(static_cast<double>(bench::AllocationCount() - before) / state.iterations());
    int running = 0;
    for (auto* b : race.bots) running += b->isRun && !b->isDead;
    state.counters["bots_running"] = running;
}
BENCHMARK(BM_BotSteeringPerBotFrame);

// One iteration = one rendered frame of the race at 60 Hz (its share of the 50 Hz fixed steps
// with physics, and every per-frame update: all bots' scans, the autopilot, the HUD).
void BM_RaceFrame(benchmark::State& state) {
    Race race;
    if (!race.error.empty()) {
        state.SkipWithError(race.error.c_str());
        return;
    }
    uint64_t before = bench::AllocationCount();
    for (auto _ : state) race.eng.Frame(kFrame);
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(bench::AllocationCount() - before) / state.iterations());
}
// Ten seconds of race: the level is not over by then.
BENCHMARK(BM_RaceFrame)->Unit(benchmark::kMicrosecond)->Iterations(600);

}  // namespace

BENCHMARK_MAIN();
