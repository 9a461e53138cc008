// Cost of the railway crossings, piles and windows in a shipped level: level 1 with two railway
// crossings running trains of 12 cars, 6 piles of 20 bodies and 5 windows of 16 shards, plus 9
// bots, against the same level without them. Frames are one fixed step each (0.02 s).
//  - TrainRunning: one train per station in motion, all its cars out of the tunnel and none yet
//    at the end (the stations' interval is long); time and heap allocations per frame.
//  - TrainTraffic: a train every 6 s per station, so several run at once and cars are shown and
//    taken away all the time, once the stations have as many trains as ever run at once; time and
//    allocations per frame.
//  - AfterBurst: every pile burst and every window broken, the loose bodies falling and settling
//    while the trains run on; time and allocations per frame.
//  - BurstSettled: the same 12 s after the burst, once the loose bodies have come to rest: what
//    a burst pile and a broken window go on costing for the rest of the race.
// The loose_moving counter is how many of the piles' and windows' bodies are simulated and awake
// at the end of the run.
// The added cost is the difference of the /1 (with) and /0 (without) rows.
#include <benchmark/benchmark.h>

#include "../common/AllocationCounter.h"
#include "../common/ShippedGame.h"
#include "engine/content/Content.h"
#include "engine/core/Engine.h"
#include "engine/physics/Rigidbody.h"
#include "game/bots/BotRace.h"
#include "game/bots/BotRunner.h"
#include "game/race/PlayerRespawn.h"
#include "game/track/BreakWindow.h"
#include "game/track/DestructableObjects.h"
#include "game/track/RailwaysStation.h"

using namespace engine;

namespace {

struct HazardScene {
    Engine eng;
    bool ok = false;
    std::vector<game::RailwaysStation*> stations;
    std::vector<game::DestructableObjects*> piles;
    std::vector<game::BreakWindow*> windows;

    HazardScene(bool with, float interval) {
        bench::ShippedGameOptions options;
        options.autopilot = false;
        if (!bench::PrepareShippedGame(options).empty() || !bench::BootShippedLevel(eng)) return;
        if (with) {
            for (int i = 0; i < 2; ++i) {
                GameObject* s = Place("RailwayCrossing", {0.f, 0.f, 300.f + 400.f * i}, 90.f);
                auto* station = s ? s->GetComponent<game::RailwaysStation>() : nullptr;
                if (!station) return;
                station->wansCount = 12;
                station->timeToArriveNext = interval;
                stations.push_back(station);
            }
            for (int i = 0; i < 6; ++i)
                if (GameObject* p = Place("CratePile", {i % 2 ? 4.8f : -4.8f, 0.f, 150.f + 120.f * i}, 0.f))
                    piles.push_back(p->GetComponent<game::DestructableObjects>());
            for (int i = 0; i < 5; ++i)
                if (GameObject* w = Place("GlassWindow", {0.f, 0.f, 200.f + 130.f * i}, 0.f))
                    windows.push_back(w->GetComponent<game::BreakWindow>());
        }
        for (int i = 0; i < 4; ++i)
            if (const Template* bot = Content::Get().FindTemplate("Bot"))
                if (GameObject* b =
                        Content::Get().Instantiate(*bot, Vec3(-3.f + 2.f * i, 1.5f, 16.f + 2.f * i), Quat(1, 0, 0, 0)))
                    // In the field as the level's own bots are: ranked, and in the frame's batch of scans.
                    game::BotRace::AddRunner(b->GetComponent<game::BotRunner>());
        // With traffic: until the pool is full. A train runs (1500 + 12 x 14) / 60 = 28 s, so from
        // about 35 s on every new train is one that has run before. Otherwise the first trains are
        // out of the tunnel.
        eng.RunFrames(interval < 100.f ? 2100 : 100, 0.02f);
        ok = true;
    }
    ~HazardScene() { bench::ReleaseShippedGame(); }
    static GameObject* Place(const char* name, Vec3 at, float yaw) {
        const Template* t = Content::Get().FindTemplate(name);
        return t ? Content::Get().Instantiate(*t, at, math::Euler({0.f, yaw, 0.f})) : nullptr;
    }
    int LooseMoving() const {
        int n = 0;
        auto count = [&](const std::vector<Ref<Rigidbody>>& bodies) {
            for (const auto& ref : bodies)
                if (const Rigidbody* b = ref.Get(); b && b->isActiveAndEnabled() && !b->IsSleeping()) ++n;
        };
        for (auto* p : piles)
            if (p) count(p->elements);
        for (auto* w : windows)
            if (w) count(w->partsWindow);
        return n;
    }
    void BurstAll() {
        for (auto* p : piles)
            if (p) p->Burst(p->transform().position() + Vec3(0.f, 0.5f, -2.f));
        for (auto* w : windows)
            if (w) w->Break(80.f);
    }
};

void Measure(benchmark::State& state, bool burst, float interval, int settleFrames = 5) {
    HazardScene s(state.range(0) != 0, interval);
    if (!s.ok) {
        state.SkipWithError("the shipped level did not load");
        return;
    }
    if (burst) {
        s.BurstAll();
        s.eng.RunFrames(settleFrames, 0.02f);
    }
    int trains = 0;
    for (auto* st : s.stations) trains += st->runningTrains();
    uint64_t before = bench::AllocationCount();
    for (auto _ : state) bench::TimedFrame(s.eng, 0.02f);
    state.counters["allocs_per_frame"] = benchmark::Counter(static_cast<double>(bench::AllocationCount() - before) /
                                                            static_cast<double>(state.iterations()));
    state.counters["trains"] = trains;
    int cars = 0;
    for (auto* st : s.stations) cars += st->carsInstantiated();
    state.counters["cars_made"] = cars;
    state.counters["loose_moving"] = s.LooseMoving();
}

void BM_TrainRunning(benchmark::State& state) { Measure(state, false, 1000.f); }
void BM_TrainTraffic(benchmark::State& state) { Measure(state, false, 6.f); }
void BM_AfterBurst(benchmark::State& state) { Measure(state, true, 1000.f); }
void BM_BurstSettled(benchmark::State& state) { Measure(state, true, 1000.f, 600); }
// 1000 frames: 20 s, within the first trains' run of 25 s.
BENCHMARK(BM_TrainRunning)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->Iterations(1000);
BENCHMARK(BM_TrainTraffic)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->Iterations(1500);
BENCHMARK(BM_AfterBurst)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->Iterations(1000);
// From 12 s to 20 s after the burst, still within the first trains' run.
BENCHMARK(BM_BurstSettled)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->Iterations(400);

}  // namespace

BENCHMARK_MAIN();
