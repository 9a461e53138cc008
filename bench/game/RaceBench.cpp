// Speed of the race core: the player runner's fixed-step pipeline alone, a whole fixed step
// with physics, and a headless autopiloted race of one shipped level (simulated seconds per
// wall second). Heap allocations per fixed step are counted in steady state.
#include <benchmark/benchmark.h>

#include <atomic>

#include "../common/AllocationCounter.h"
#include <chrono>
#include <cstdlib>
#include <new>

#include "engine/content/Content.h"
#include "engine/core/Engine.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Physics.h"
#include "engine/core/LaunchOptions.h"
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

// One shipped level, player only, driven by the autopilot until it finishes.
void BM_HeadlessLevel(benchmark::State& state) {
    double simulated = 0, wall = 0;
    for (auto _ : state) {
        auto& opt = LaunchOptions::Get();
        opt.autopilot = true;
        opt.levels = 1;
        game::GamePrefs::DeleteKey("currentGameLevel");
        Log::SetQuiet(true);
        Engine eng;
        RegisterAllComponents();  // as the game does: the shipped content uses every module
        ContentErrors errors = Content::Get().Load(RUNNER_CONTENT_DIR);
        if (!errors.ok()) {
            state.SkipWithError(("content does not load: " + errors.Joined()).c_str());
            return;
        }
        Content::Get().InstallSceneBuilder();
        eng.scenes().LoadScene(0);
        auto t0 = std::chrono::steady_clock::now();
        int frames = 0;
        while (!eng.quitRequested() && frames < 60 * 400) {
            eng.Frame(1.f / 60.f);
            ++frames;
        }
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        simulated += eng.time().time;
        Content::Get().Clear();
        Log::SetQuiet(false);
    }
    state.counters["sim_s_per_wall_s"] = benchmark::Counter(simulated / wall);
}
BENCHMARK(BM_HeadlessLevel)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
