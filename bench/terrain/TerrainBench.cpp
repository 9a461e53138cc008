// The world around the track: a 5-chunk terrain run at the shipped grid laid out and deformed
// with the deformation on one thread against the worker threads; the deformation alone at the
// chunk's default grid (90 x 180); loading a shipped level with its terrain; the obstacle scan
// of radius 30 over 500 obstacles (with heap allocations counted); the batched ray caster with
// 200 requests, serial against parallel.
#include <GLES3/gl3.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <filesystem>

#include <random>
#include <string>
#include <vector>

#include "../common/AllocationCounter.h"
#include "engine/anim/RegisterAnim.h"
#include "engine/camera/RegisterCamera.h"
#include "engine/content/Content.h"
#include "engine/core/Engine.h"
#include "engine/core/LaunchOptions.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/core/Random.h"
#include "engine/jobs/ParallelFor.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Physics.h"
#include "engine/platform/WindowBackend.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RegisterRender.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/RegisterUi.h"
#include "game/RegisterGame.h"
#include "game/bots/GlobalRaycast.h"
#include "game/bots/ObstacleCoordinator.h"
#include "game/race/GamePrefs.h"
#include "game/race/LevelManager.h"
#include "game/terrain/Biom.h"
#include "game/terrain/Chunck.h"
#include "game/terrain/WayGen.h"

using namespace engine;

namespace {

struct ContentWorld {
    Engine eng;
    std::string error;
    ContentWorld() {
        Log::SetQuiet(true);
        RegisterGameComponents();
        RegisterRenderComponents();
        RegisterCameraComponents();
        RegisterUiComponents();
        RegisterAnimComponents();
        Paths::SetContentDir(RUNNER_CONTENT_DIR);
        ContentErrors e = Content::Get().Load(RUNNER_CONTENT_DIR);
        if (!e.ok()) error = e.Joined();
    }
    ~ContentWorld() {
        Content::Get().Clear();
        game::Biom::ClearCache();
        SetMaxJobWorkers(0);
        Log::SetQuiet(false);
    }
};

// Arg 0: workers (1 = serial). One iteration lays out the shipped Forest run of 5 chunks
// (30 x 80 cells each) and completes its deformation; objects are left out.
void BM_TerrainRunLayoutAndDeform(benchmark::State& state) {
    ContentWorld w;
    if (!w.error.empty()) return state.SkipWithError(w.error.c_str());
    SetMaxJobWorkers(static_cast<int>(state.range(0)));
    Json settings{{"type", "WayGen"},
                  {"chunckWave", "TerrainChunk"},
                  {"_triggerJump", "TerrainJump"},
                  {"sizeZ", 5},
                  {"isSpawnObjects", false},
                  {"_gaps", {{{"index", 2}, {"distantInDepth", 3}, {"distantInHeight", 8}}}},
                  {"_bioms", {{{"index", 0}, {"biom", "Forest"}}}}};
    ContentErrors e = Content::Get().AddTemplate("BenchRun", Json{{"name", "Run"}, {"components", {settings}}});
    if (!e.ok()) return state.SkipWithError(e.Joined().c_str());
    const Template* t = Content::Get().FindTemplate("BenchRun");
    size_t vertices = 0;
    for (auto _ : state) {
        GameObject* go = Content::Get().Instantiate(*t);
        game::WayGen* run = go->GetComponent<game::WayGen>();
        // As a frame does: every chunk starts (buffers, its job scheduled) in the Start pass,
        // and the jobs are completed after the frame's updates, so the chunks deform together.
        for (auto& c : run->_chuncks) c->Start();
        for (auto& c : run->_chuncks) c->CompleteDeformation();
        vertices = run->_chuncks.size() * run->_chuncks[0]->waterVertices.size();
        state.PauseTiming();
        for (auto& c : run->_chuncks) c->SetEnabled(false);
        w.eng.DestroyImmediate(go);
        state.ResumeTiming();
    }
    state.counters["workers"] = JobWorkerCount();
    state.counters["vertices"] = static_cast<double>(vertices);
}
BENCHMARK(BM_TerrainRunLayoutAndDeform)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// Arg 0: workers (1 = serial). The deformation job alone over one chunk of the default grid
// (90 x 180 cells) with the shipped Forest layers.
void BM_ChunkDeformation(benchmark::State& state) {
    ContentWorld w;
    if (!w.error.empty()) return state.SkipWithError(w.error.c_str());
    std::string err;
    auto biom = game::Biom::Load("Forest", err);
    if (!biom) return state.SkipWithError(err.c_str());
    SetMaxJobWorkers(static_cast<int>(state.range(0)));
    const int nx = 90, nz = 180;
    std::vector<Vec3> vertices, normals(size_t(nx + 1) * (nz + 1), Vec3(0.f, 1.f, 0.f));
    for (int i = 0; i <= nz; ++i)
        for (int j = 0; j <= nx; ++j) vertices.emplace_back(float(j), 0.f, float(i));
    std::vector<game::LayerStruct> layers = game::WayGen::strNoiseToStruct(biom->layers);
    game::Chunck::UpdateMeshJob job;
    job.vertices = vertices.data();
    job.normals = normals.data();
    job.layers = layers.data();
    job.layerCount = layers.size();
    job.positionZ = 3;
    job.scalePoleX = nx;
    job.scalePoleZ = nz;
    for (auto _ : state) {
        ScheduleParallelFor(0, vertices.size(), 512, [&job](size_t i) { job.Execute(i); }).Complete();
        benchmark::DoNotOptimize(vertices.data());
    }
    state.counters["workers"] = JobWorkerCount();
    state.counters["vertices"] = static_cast<double>(vertices.size());
}
BENCHMARK(BM_ChunkDeformation)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// Reloading the shipped Level01 as a restart does (the gameplay scene and the level: track, bots,
// the terrain run with its objects and waterfall), headless, until the level's first frame has
// completed the terrain's deformation.
void BM_LevelLoadWithTerrain(benchmark::State& state) {
    ContentWorld w;
    if (!w.error.empty()) return state.SkipWithError(w.error.c_str());
    auto& opt = LaunchOptions::Get();
    opt.headless = true;
    opt.autopilot = true;
    opt.levels = 0;
    auto dir = std::filesystem::temp_directory_path() / "runner-race-terrain-bench";
    std::filesystem::create_directories(dir);
    Paths::SetPersistentDataPath(dir.string());
    game::GamePrefs::SetInt("currentGameLevel", 0);
    Content::Get().InstallSceneBuilder();
    w.eng.scenes().LoadScene(0);
    auto ready = [] {
        game::WayGen* run = FindObjectOfType<game::WayGen>();
        if (!run || run->_chuncks.empty()) return false;
        for (auto& c : run->_chuncks)
            if (!c || !c->isInit || c->meshModificationJobHandle.valid()) return false;
        return true;
    };
    for (int i = 0; i < 600 && !ready(); ++i) w.eng.Frame(1.f / 60.f);
    if (!ready()) return state.SkipWithError("Level01 did not load");
    int frames = 0;
    for (auto _ : state) {
        game::LevelManager::Instance->Restart();
        int n = 0;
        do {
            w.eng.Frame(1.f / 60.f);
            ++n;
        } while ((!ready() || n < 2) && n < 600);
        frames = n;
    }
    state.counters["frames"] = frames;
    game::GamePrefs::DeleteKey("currentGameLevel");
}
BENCHMARK(BM_LevelLoadWithTerrain)->Unit(benchmark::kMillisecond)->Iterations(10);

// A radius-30 scan over 500 obstacles spread along a 1,500-unit track.
void BM_ObstacleScan(benchmark::State& state) {
    Engine eng;
    engine::Random rng(11);
    auto x = [](engine::Random& r) { return r.NextFloat(-7.f, 7.f); };
    auto y = [](engine::Random& r) { return r.NextFloat(0.f, 2.f); };
    auto z = [](engine::Random& r) { return r.NextFloat(0.f, 1500.f); };
    std::vector<Vec3> points(500);
    for (Vec3& p : points) p = Vec3(x(rng), y(rng), z(rng));
    auto* c = GameObject::Create("Coordinator")->AddComponent<game::ObstacleCoordinator>();
    c->Build(points);
    std::vector<Vec3> queries(256);
    for (Vec3& q : queries) q = Vec3(x(rng), 1.f, z(rng));
    c->Scan(queries[0], 30.f);  // the reused index list reaches its size
    for (int i = 0; i < 256; ++i) c->Scan(queries[i], 30.f);
    size_t k = 0, found = 0;
    uint64_t before = bench::AllocationCount();
    for (auto _ : state) {
        std::vector<Vec3> r = c->Scan(queries[k], 30.f);
        found += r.size();
        benchmark::DoNotOptimize(r.data());
        k = (k + 1) & 255;
    }
    double n = static_cast<double>(state.iterations());
    state.counters["allocs_per_scan"] = static_cast<double>(bench::AllocationCount() - before) / n;
    state.counters["points_per_scan"] = static_cast<double>(found) / n;
}
BENCHMARK(BM_ObstacleScan);

// Arg 0: workers (1 = serial). 200 requests into a field of 400 boxes, one frame's batch.
void BM_GlobalRaycast200(benchmark::State& state) {
    Engine eng;
    Log::SetQuiet(true);
    RegisterPhysicsComponents();
    SetMaxJobWorkers(static_cast<int>(state.range(0)));
    engine::Random rng(5);
    auto x = [](engine::Random& r) { return r.NextFloat(-7.f, 7.f); };
    auto z = [](engine::Random& r) { return r.NextFloat(0.f, 1500.f); };
    for (int i = 0; i < 400; ++i) {
        GameObject* b = GameObject::Create("Box");
        b->SetLayer(3);
        b->transform().SetPosition({x(rng), 1.f, z(rng)});
        b->AddComponent<BoxCollider>()->SetSize({2.5f, 2.5f, 1.2f});
    }
    Physics::SyncTransforms();
    auto* caster = GameObject::Create("Caster")->AddComponent<game::GlobalRaycast>();
    std::vector<std::shared_ptr<game::RayReceiver>> requests;
    int hits = 0;
    for (int i = 0; i < 200; ++i) {
        auto r = std::make_shared<game::RayReceiver>();
        r->ray.origin = Vec3(x(rng), 1.f, z(rng));
        r->ray.direction = glm::normalize(Vec3(x(rng) * 0.05f, 0.f, 1.f));
        r->distance = 120.f;
        r->layerMask = LayerMask(8);
        r->onReceive.AddListener([&hits](const RaycastHit&) { ++hits; });
        requests.push_back(r);
    }
    for (auto _ : state) {
        for (auto& r : requests) caster->EnqueueData(r);
        caster->Cast();
    }
    state.counters["workers"] = JobWorkerCount();
    state.counters["hits_per_batch"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
    SetMaxJobWorkers(0);
    Log::SetQuiet(false);
}
BENCHMARK(BM_GlobalRaycast200)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// CPU time of every thread of the process (the software rasteriser's included), in ms: on a
// loaded machine the wall time of a frame says more about the other programs than about the frame.
double ProcessCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

// Arg 0: 1 with the level's world (terrain, its objects and waterfall), 0 with it switched off.
// The shipped game on Level01 at 540x960 on the offscreen GL path, three seconds into the race
// with the autopilot. Counters, means per frame: frame_ms (the whole frame with the wait for the
// GPU), cpu_ms (the CPU time all threads spent on it), and the renderer's draw calls, mesh
// instances and triangles.
void BM_ShippedLevelFrame(benchmark::State& state) {
    Log::SetQuiet(true);
    Engine eng;
    WindowOptions o;
    o.width = 540;
    o.height = 960;
    o.offscreen = true;
    auto backend = WindowBackend::Create(o);
    if (!backend) return state.SkipWithError("no offscreen GL context");
    auto& opt = LaunchOptions::Get();
    opt.headless = false;
    opt.autopilot = true;
    opt.levels = 0;
    opt.seed = 7;
    auto dir = std::filesystem::temp_directory_path() / "runner-race-terrain-bench";
    std::filesystem::create_directories(dir);
    opt.dataDir = dir.string();
    Paths::SetPersistentDataPath(opt.dataDir);
    RegisterGameComponents();
    RegisterRenderComponents();
    RegisterCameraComponents();
    RegisterUiComponents();
    RegisterAnimComponents();
    Paths::SetContentDir(RUNNER_CONTENT_DIR);
    ContentErrors errors = Content::Get().Load(RUNNER_CONTENT_DIR);
    if (!errors.ok()) return state.SkipWithError(errors.Joined().c_str());
    game::GamePrefs::SetInt("currentGameLevel", 0);
    Content::Get().InstallSceneBuilder();
    eng.scenes().LoadScene(0);
    auto frame = [&] {
        backend->PumpEvents(eng);
        eng.Frame(1.f / 60.f);
        backend->Present(eng);
    };
    for (int i = 0; i < 60 * 3; ++i) frame();
    GameObject* world = nullptr;
    world = FindGameObject("World");
    if (!world) return state.SkipWithError("Level01 has no World");
    if (state.range(0) == 0) world->SetActive(false);
    for (int i = 0; i < 10; ++i) frame();
    glFinish();
    double ms = 0, cpuMs = 0, draws = 0, instances = 0, triangles = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        const double c0 = ProcessCpuMs();
        frame();
        glFinish();
        ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        cpuMs += ProcessCpuMs() - c0;
        const RenderStats& s = backend->renderer().stats();
        draws += s.drawCalls;
        instances += s.instances;
        triangles += s.triangles;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["frame_ms"] = ms / n;
    state.counters["cpu_ms"] = cpuMs / n;
    state.counters["draw_calls"] = draws / n;
    state.counters["instances"] = instances / n;
    state.counters["triangles"] = triangles / n;
    Content::Get().Clear();
    game::GamePrefs::DeleteKey("currentGameLevel");
    Log::SetQuiet(false);
}
// A fixed number of frames, so both rows cover the same two seconds of the race whatever the
// machine's speed (a time budget let the faster row run on to the finish and its crowds).
BENCHMARK(BM_ShippedLevelFrame)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(120);

}  // namespace

BENCHMARK_MAIN();
