// Speed of the race core: the player runner's fixed-step pipeline alone, a whole fixed step
// with physics, and every shipped level raced headless with its bots (simulated seconds per
// wall second, frame time median / p99, heap allocations per race frame).
#include <benchmark/benchmark.h>

#include <atomic>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>
#include "../common/AllocationCounter.h"
#include "../common/ShippedGame.h"

#include "engine/content/Content.h"
#include "engine/core/Engine.h"
#include "engine/core/LaunchOptions.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Physics.h"
#include "game/RegisterGame.h"
#include "game/race/GamePrefs.h"
#include "game/race/LevelManager.h"
#include "game/race/PlayerRespawn.h"
#include "game/race/RaceAutopilot.h"
#include "game/runner/PlayerRunner.h"

using namespace engine;

namespace {

// A long flat track with the player runner already running.
struct Track {
    Engine eng;
    game::PlayerRunner* runner = nullptr;

    Track() {
        Log::SetQuiet(true);
        LayerSetup::Get().ResetToDefaults();
        RegisterGameComponents();
        Physics::SetGravity({0.f, -30.f, 0.f});
        GameObject* g = GameObject::Create("Ground");
        g->SetTag("Ground");
        g->SetLayer(LayerMask::NameToLayer("Ground"));
        g->transform().SetPosition({0.f, -0.5f, 50000.f});
        g->AddComponent<BoxCollider>()->SetSize({40.f, 1.f, 100100.f});
        GameObject* f = GameObject::Create("FinishMarker");
        f->SetTag("FinishMarker");
        f->transform().SetPosition({0.f, 0.f, 100000.f});
        GameObject* go = GameObject::Create("Player");
        go->SetTag("MainPlayer");
        go->SetLayer(LayerMask::NameToLayer("Player"));
        go->transform().SetPosition({0.f, 1.5f, 0.f});
        auto* body = go->AddComponent<Rigidbody>();
        auto* solid = go->AddComponent<CapsuleCollider>();
        auto* trigger = go->AddComponent<CapsuleCollider>();
        trigger->SetIsTrigger(true);
        trigger->SetRadius(0.65f);
        trigger->SetHeight(2.6f);
        GameObject* model = GameObject::Create("Model", &go->transform());
        runner = go->AddComponent<game::PlayerRunner>();
        runner->rigidbody = body;
        runner->_model = &model->transform();
        runner->collisionCollider = solid;
        runner->speed = 2.f;
        runner->limitSpeedBegin = 22.f;
        runner->limitSpeedEnd = 46.f;
        runner->minHeightColider = 1.4f;
        runner->maxHeightColider = 2.f;
        eng.RunFrames(30, 0.02f);
        runner->startRun();
        eng.RunFrames(100, 0.02f);
    }
    ~Track() { Log::SetQuiet(false); }
};

void BM_RunnerPipeline(benchmark::State& state) {
    Track t;
    uint64_t before = bench::AllocationCount();
    for (auto _ : state) t.runner->FixedUpdate();
    state.counters["allocs_per_step"] =
        benchmark::Counter(static_cast<double>(bench::AllocationCount() - before) / state.iterations());
}
BENCHMARK(BM_RunnerPipeline);

void BM_FixedStepWithPhysics(benchmark::State& state) {
    Track t;
    uint64_t before = bench::AllocationCount();
    for (auto _ : state) t.eng.Frame(0.02f);
    state.counters["allocs_per_step"] =
        benchmark::Counter(static_cast<double>(bench::AllocationCount() - before) / state.iterations());
}
BENCHMARK(BM_FixedStepWithPhysics);

// A shipped level raced headless from its load to the end of the level (the autopilot steers
// the player against the level's bots), one rendered frame of 1/60 s at a time. Reported per
// level: simulated seconds per wall second over the whole level, the game-logic frame time
// (median and 99th percentile) and the heap allocations per frame while the race runs (from
// two seconds after the load until the player crosses the line; loading, the countdown and the
// victory screen are outside that window). With RUNNER_ALLOC_TRACE=1 in the environment, the
// call stacks of the race window's allocations are printed after each level.
void BM_ShippedLevel(benchmark::State& state) {
    const int entry = static_cast<int>(state.range(0));
    double simulated = 0, wall = 0;
    std::vector<double> frameMs;
    uint64_t raceAllocations = 0, raceFrames = 0, allocatingFrames = 0;
    const bool trace = bench::AllocationTraceRequested();
    for (auto _ : state) {
        game::GamePrefs::DeleteKey("currentGameLevel");
        EngineConfig config;
        config.headless = true;
        config.seed = 7;
        Engine eng(config);
        std::string error = bench::PrepareShippedGame({entry, 1, 7});
        if (!error.empty()) {
            state.SkipWithError(error.c_str());
            bench::ReleaseShippedGame();
            return;
        }
        eng.scenes().LoadScene(0);
        int loaded = -1;
        frameMs.clear();
        frameMs.reserve(60 * 400);
        auto t0 = std::chrono::steady_clock::now();
        int frames = 0;
        while (!eng.quitRequested() && frames < 60 * 400) {
            if (auto* lm = game::LevelManager::Instance.Get(); lm && loaded < 0 && lm->loadedLevelEntry >= 0) {
                loaded = lm->loadedLevelEntry;
                state.SetLabel(lm->levels[static_cast<size_t>(loaded)].name);
            }
            game::PlayerRespawn* session = game::PlayerRespawn::Instance.Get();
            game::PlayerRunner* player = session ? session->currentPlayer.Get() : nullptr;
            bool racing = frames >= 120 && player && !player->isFinished;
            if (trace) bench::TraceAllocations(racing);
            uint64_t a0 = bench::AllocationCount();
            auto f0 = std::chrono::steady_clock::now();
            eng.Frame(1.f / 60.f);
            auto f1 = std::chrono::steady_clock::now();
            frameMs.push_back(std::chrono::duration<double, std::milli>(f1 - f0).count());
            if (racing) {
                uint64_t n = bench::AllocationCount() - a0;
                raceAllocations += n;
                allocatingFrames += n != 0;
                ++raceFrames;
            }
            ++frames;
        }
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (trace) bench::PrintAllocationSites(1 << 20);
        simulated += eng.time().time;
        bench::ReleaseShippedGame();
        if (loaded != entry) {
            state.SkipWithError(("level entry " + std::to_string(entry) + " did not load").c_str());
            return;
        }
    }
    std::sort(frameMs.begin(), frameMs.end());
    auto pct = [&](double q) {
        return frameMs.empty() ? 0.0 : frameMs[std::min(frameMs.size() - 1, static_cast<size_t>(q * frameMs.size()))];
    };
    state.counters["sim_s_per_wall_s"] = benchmark::Counter(simulated / wall);
    state.counters["frame_ms_median"] = benchmark::Counter(pct(0.5));
    state.counters["frame_ms_p99"] = benchmark::Counter(pct(0.99));
    state.counters["allocs_per_frame"] =
        benchmark::Counter(raceFrames ? static_cast<double>(raceAllocations) / static_cast<double>(raceFrames) : 0.0);
    state.counters["allocating_frames"] = benchmark::Counter(static_cast<double>(allocatingFrames));
    state.counters["race_frames"] = benchmark::Counter(static_cast<double>(raceFrames));
}
// Every level the level loop reaches (all entries but the list's last).
BENCHMARK(BM_ShippedLevel)->DenseRange(0, 29)->Unit(benchmark::kMillisecond)->Iterations(1);

// Loading a shipped level: from the boot scene's load to the end of the frame that instantiated
// the level (the gameplay scene, the level's track, bots, interactables and its terrain).
void BM_LevelLoad(benchmark::State& state) {
    const int entry = static_cast<int>(state.range(0));
    for (auto _ : state) {
        game::GamePrefs::DeleteKey("currentGameLevel");
        EngineConfig config;
        config.headless = true;
        config.seed = 7;
        Engine eng(config);
        std::string error = bench::PrepareShippedGame({entry, 1, 7});
        if (!error.empty()) {
            state.SkipWithError(error.c_str());
            bench::ReleaseShippedGame();
            return;
        }
        auto t0 = std::chrono::steady_clock::now();
        eng.scenes().LoadScene(0);
        int frames = 0;
        game::LevelManager* lm = nullptr;
        while (frames < 600 && !((lm = game::LevelManager::Instance.Get()) && lm->loadedLevelEntry >= 0)) {
            eng.Frame(1.f / 60.f);
            ++frames;
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        bool loaded = lm && lm->loadedLevelEntry == entry;
        if (loaded) state.SetLabel(lm->levels[static_cast<size_t>(entry)].name);
        bench::ReleaseShippedGame();
        if (!loaded) {
            state.SkipWithError(("level entry " + std::to_string(entry) + " did not load").c_str());
            return;
        }
    }
}
BENCHMARK(BM_LevelLoad)->DenseRange(0, 29)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
