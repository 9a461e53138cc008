// Physics speed on a race-sized world: a 2 km track of 200 static boxes with 300 trigger
// volumes and 1 + 30 capsule runners. Reports the fixed step, single ray and box casts, and a
// batch of 10,000 rays serial vs parallel (the speed-up is the figure that matters).
#include <LinearMath/btAlignedAllocator.h>
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <new>
#include <random>
#include <thread>

#include "../common/AllocationCounter.h"
#include "engine/core/Engine.h"
#include "engine/core/Layers.h"
#include "engine/core/Random.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

// Bullet's own aligned allocator bypasses operator new, so it is counted here beside the shared
// operator new counter: "allocations per query / per step" covers both.
static std::atomic<long long> g_btAllocs{0};

namespace {
void* CountedBtAlloc(size_t size, int alignment) {
    g_btAllocs.fetch_add(1, std::memory_order_relaxed);
    size_t a = static_cast<size_t>(alignment < 16 ? 16 : alignment);
    return std::aligned_alloc(a, (size + a - 1) / a * a);
}
void CountedBtFree(void* p) { std::free(p); }
// Installed before main: Bullet must free with the allocator it allocated with.
const bool g_btCounting = [] {
    btAlignedAllocSetCustomAligned(CountedBtAlloc, CountedBtFree);
    return true;
}();

// Reports the allocations made inside the timed loop, per iteration (both kinds and Bullet's).
struct AllocCounter {
    benchmark::State& state;
    long long news0 = static_cast<long long>(bench::AllocationCount()), bt0 = g_btAllocs.load();
    const char* name;
    AllocCounter(benchmark::State& s, const char* n) : state(s), name(n) {}
    ~AllocCounter() {
        double it = static_cast<double>(std::max<int64_t>(state.iterations(), 1));
        state.counters[name] =
            static_cast<double>(static_cast<long long>(bench::AllocationCount()) - news0 + g_btAllocs.load() - bt0) /
            it;
        state.counters["bullet_allocs"] = static_cast<double>(g_btAllocs.load() - bt0) / it;
    }
};

std::string LoadAverage() {
    std::ifstream f("/proc/loadavg");
    std::string a, b, c;
    f >> a >> b >> c;
    return "load " + a + " " + b + " " + c;
}
}  // namespace

namespace engine {
namespace {

// Moves every runner forward with a queued velocity change each step, as the game does.
class Drive : public Component {
    ENGINE_COMPONENT(Drive)
public:
    Rigidbody* rb = nullptr;
    void FixedUpdate() override {
        Vec3 v = rb->velocity();
        rb->AddForce(Vec3(0, 0, 20.f - v.z), ForceMode::VelocityChange);
    }
};

struct RaceWorld {
    Engine eng;
    std::vector<GameObject*> runners;
    std::vector<RaycastCommand> rays;
    int ground = 3;

    RaceWorld() {
        LayerSetup::Get().ResetToDefaults();
        engine::Random rng(7);
        auto U = [](engine::Random& r) { return r.NextFloat(-1.f, 1.f); };
        for (int i = 0; i < 200; ++i) {
            GameObject* g = GameObject::Create("Ground");
            g->SetLayer(ground);
            g->transform().SetPosition(Vec3(0, -0.5f, i * 10.f + 5.f));
            g->AddComponent<BoxCollider>()->SetSize(Vec3(20, 1, 10));
        }
        for (int i = 0; i < 300; ++i) {
            GameObject* t = GameObject::Create("Zone");
            t->transform().SetPosition(Vec3(U(rng) * 8, 1, i * 6.6f + 3));
            auto* b = t->AddComponent<BoxCollider>();
            b->SetSize(Vec3(3, 2, 1));
            b->SetIsTrigger(true);
        }
        for (int i = 0; i < 31; ++i) {
            GameObject* r = GameObject::Create(i == 0 ? "Player" : "Bot");
            r->SetLayer(6);
            r->transform().SetPosition(Vec3((i % 6) * 2.5f - 6, 1.0f, (i / 6) * 3.f));
            auto* cap = r->AddComponent<CapsuleCollider>();
            cap->SetHeight(2);
            cap->SetRadius(0.5f);
            auto* trig = r->AddComponent<CapsuleCollider>();
            trig->SetHeight(2.4f);
            trig->SetRadius(0.6f);
            trig->SetIsTrigger(true);
            auto* rb = r->AddComponent<Rigidbody>();
            rb->SetConstraints(RigidbodyConstraints::FreezeRotation);
            r->AddComponent<Drive>()->rb = rb;
            runners.push_back(r);
        }
        eng.RunFrames(60, 0.02f);  // running, in contact with the ground
        for (int i = 0; i < 10000; ++i) {
            RaycastCommand c;
            c.from = Vec3(U(rng) * 9, 1 + U(rng) * 0.5f, 1000 + U(rng) * 1000);
            c.direction = Vec3(U(rng), -1.f, U(rng) + 0.5f);
            c.distance = 50.f;
            c.layerMask = LayerMask(1u << ground);
            rays.push_back(c);
        }
    }
    PhysicsWorld& world() { return PhysicsWorld::Of(eng.scenes().activeScene()); }
};

void BM_PhysicsStep(benchmark::State& state) {
    RaceWorld w;
    w.eng.RunFrames(20, 0.02f);  // scratch buffers grown
    AllocCounter count(state, "allocs_per_step");
    for (auto _ : state) w.eng.Frame(0.02f);  // one frame = one fixed step (FixedUpdate + physics)
    state.SetLabel("1+30 runners, 200 boxes, 300 triggers");
}
BENCHMARK(BM_PhysicsStep)->Unit(benchmark::kMicrosecond);

void BM_WorldStepOnly(benchmark::State& state) {
    RaceWorld w;
    auto& world = w.world();
    for (int i = 0; i < 20; ++i) world.Step(0.02f);
    AllocCounter count(state, "allocs_per_step");
    for (auto _ : state) world.Step(0.02f);
}
BENCHMARK(BM_WorldStepOnly)->Unit(benchmark::kMicrosecond);

void BM_RaycastDown(benchmark::State& state) {
    RaceWorld w;
    size_t i = 0;
    AllocCounter count(state, "allocs_per_query");
    for (auto _ : state) {
        Vec3 p = w.runners[i++ % w.runners.size()]->transform().position();
        RaycastHit hit;
        benchmark::DoNotOptimize(Physics::Raycast(p, Vec3(0, -1, 0), hit, 600.f, LayerMask(1u << w.ground)));
    }
}
BENCHMARK(BM_RaycastDown);

void BM_BoxCastScan(benchmark::State& state) {
    RaceWorld w;
    size_t i = 0;
    AllocCounter count(state, "allocs_per_query");
    for (auto _ : state) {
        Vec3 p = w.runners[i++ % w.runners.size()]->transform().position();
        float a = static_cast<float>(i % 16) / 16.f * 3.14159f - 1.57f;
        RaycastHit hit;
        benchmark::DoNotOptimize(Physics::BoxCast(p + Vec3(0, 0.5f, 0), Vec3(0.4f, 0.5f, 0.4f),
                                                  Vec3(std::sin(a), 0, std::cos(a)), hit, Quat(1, 0, 0, 0), 20.f,
                                                  LayerMask::Everything(), QueryTriggerInteraction::Collide));
    }
}
BENCHMARK(BM_BoxCastScan);

// The same sweep started clear of the runner's own capsule.
void BM_BoxCastClear(benchmark::State& state) {
    RaceWorld w;
    size_t i = 0;
    AllocCounter count(state, "allocs_per_query");
    for (auto _ : state) {
        Vec3 p = w.runners[i++ % w.runners.size()]->transform().position();
        float a = static_cast<float>(i % 16) / 16.f * 3.14159f - 1.57f;
        Vec3 d(std::sin(a), 0, std::cos(a));
        RaycastHit hit;
        benchmark::DoNotOptimize(Physics::BoxCast(p + Vec3(0, 0.5f, 0) + d * 1.5f, Vec3(0.4f, 0.5f, 0.4f), d, hit,
                                                  Quat(1, 0, 0, 0), 20.f, LayerMask::Everything(),
                                                  QueryTriggerInteraction::Ignore));
    }
}
BENCHMARK(BM_BoxCastClear);

// A sphere cast ahead of each runner, started inside its own capsule.
void BM_SphereCast(benchmark::State& state) {
    RaceWorld w;
    size_t i = 0;
    AllocCounter count(state, "allocs_per_query");
    for (auto _ : state) {
        Vec3 p = w.runners[i++ % w.runners.size()]->transform().position();
        RaycastHit hit;
        benchmark::DoNotOptimize(Physics::SphereCast(p + Vec3(0, 0.5f, 0), 0.4f, Vec3(0, 0, 1), hit, 20.f,
                                                     LayerMask::Everything(), QueryTriggerInteraction::Ignore));
    }
}
BENCHMARK(BM_SphereCast);

// A runner step's queries as the game makes them after its transforms moved: the sync before
// the first query is part of the cost.
void BM_RunnerQueriesAfterMove(benchmark::State& state) {
    RaceWorld w;
    AllocCounter count(state, "allocs_per_query");
    size_t i = 0;
    for (auto _ : state) {
        GameObject* r = w.runners[i++ % w.runners.size()];
        r->transform().SetPosition(r->transform().position() + Vec3(0, 0, 1e-4f));
        RaycastHit hit;
        benchmark::DoNotOptimize(
            Physics::Raycast(r->transform().position(), Vec3(0, -1, 0), hit, 5.f, LayerMask(1u << w.ground)));
    }
}
BENCHMARK(BM_RunnerQueriesAfterMove);

void BM_Batch10kSerial(benchmark::State& state) {
    RaceWorld w;
    std::vector<RaycastHit> out(w.rays.size());
    for (auto _ : state)
        for (size_t i = 0; i < w.rays.size(); ++i) {
            auto& c = w.rays[i];
            Physics::Raycast(c.from, c.direction, out[i], c.distance, c.layerMask);
        }
}
BENCHMARK(BM_Batch10kSerial)->Unit(benchmark::kMillisecond);

void BM_Batch10kParallel(benchmark::State& state) {
    RaceWorld w;
    std::vector<RaycastHit> out;
    int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    for (auto _ : state) Physics::RaycastBatch(w.rays, out, static_cast<int>(w.rays.size()) / cores / 4);
    state.SetLabel(std::to_string(cores) + " cores, " + LoadAverage());
}
BENCHMARK(BM_Batch10kParallel)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace engine

BENCHMARK_MAIN();
