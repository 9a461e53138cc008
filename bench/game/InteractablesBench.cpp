// Cost of the track interactables in a shipped level: level 1 topped up to 200 coins, 30 rings,
// 10 pads, 10 props, 5 wind zones, 3 rockets and 3 springs and 9 bots, against the same level
// with every interactable removed. Frames are one fixed step each (0.02 s), so a frame's time
// is the fixed step plus the frame work. Two situations:
//  - Idle: the race has not started; nothing touches anything, and what was placed has come to
//    rest. Allocations per frame are counted.
//  - Race: the autopilot runs the player through the level with the bots, touches included,
//    until the player is kRaceEnd down the track. A frame costs more or less with the stretch
//    of the level the field is on, and with the interactables the autopilot steers for pickups
//    and boosts, so in the same time it covers more track than without them: a plain mean over
//    a fixed number of frames compares different stretches of the level. So each frame's time
//    goes to the kStretch-long stretch the player is on, and a row's us_per_frame_by_distance
//    is the mean over the stretches from 0 to kRaceEnd of each stretch's mean frame time: both
//    rows weigh the same stretches alike, however fast their player covers them. Frame times
//    are the process's CPU time (every thread's), which a loaded machine disturbs far less than
//    the wall clock; cpu_ms is their sum. A race is
//    chaotic too (a boost or a kicked prop changes every later step of the field), so each row
//    races the same five seeds. us_per_frame is the plain mean, allocs_per_frame counts every
//    heap allocation of the race frames (touches allocate), and the player's touches and frames
//    say how the races went.
// The added cost is the difference of the /1 (with) and /0 (without) rows.
#include <benchmark/benchmark.h>

#include <time.h>

#include <cmath>
#include <iterator>

#include "../common/AllocationCounter.h"
#include "../common/ShippedGame.h"
#include "engine/content/Content.h"
#include "engine/core/Engine.h"
#include "engine/physics/Physics.h"
#include "game/bots/BotRace.h"
#include "game/bots/BotRunner.h"
#include "game/race/PlayerRespawn.h"
#include "game/track/Coin.h"
#include "game/track/LocalTouchImpulse.h"
#include "game/track/PickupStats.h"
#include "game/track/PlayerBoost.h"
#include "game/track/RingBoost.h"
#include "game/track/RocketBonus.h"
#include "game/track/SpringJumper.h"
#include "game/track/WindZoneBonus.h"

using namespace engine;

namespace {

struct LevelScene {
    Engine eng;
    bool ok = false;

    // Loads level 1; `with` tops its interactables up to the counts above, otherwise removes them.
    LevelScene(bool with, bool race, int seed = 7) {
        bench::ShippedGameOptions options;
        options.autopilot = race;
        options.seed = seed;
        if (!bench::PrepareShippedGame(options).empty() || !bench::BootShippedLevel(eng)) return;
        if (with) {
            TopUp<game::Coin>("Coin", 200, 0);
            TopUp<game::RingBoost>("SpeedRing", 30, 1);
            TopUp<game::PlayerBoost>("BoostPad", 10, 2);
            TopUp<game::LocalTouchImpulse>("Crate", 10, 3);
            TopUp<game::WindZoneBonus>("WindZone", 5, 4);
            TopUp<game::RocketBonus>("RocketPickup", 3, 5);
            TopUp<game::SpringJumper>("SpringPad", 3, 6);
        } else {
            if (auto* coin = FindObjectOfType<game::Coin>())
                if (Transform* set = coin->transform().parent()) Destroy(set->gameObject());
        }
        // The level has 5 bots; 9 race here.
        for (int i = 0; i < 4; ++i)
            if (const Template* bot = Content::Get().FindTemplate("Bot"))
                if (GameObject* b =
                        Content::Get().Instantiate(*bot, Vec3(-3.f + 2.f * i, 1.5f, 16.f + 2.f * i), Quat(1, 0, 0, 0)))
                    // In the field as the level's own bots are: ranked, and in the frame's batch of scans.
                    game::BotRace::AddRunner(b->GetComponent<game::BotRunner>());
        eng.RunFrames(20, 0.02f);
        ok = true;
    }
    ~LevelScene() { bench::ReleaseShippedGame(); }

    // Spreads the missing ones along the first ground of the level (z 40 to 1300), off the
    // lanes the shipped set uses, so the counts are reached however the shipped set changes.
    // Each stands on the track as a level places it: where a piece is narrower than the lanes,
    // on its middle (a prop put down over the void beside a piece would only fall).
    template <class T>
    void TopUp(const char* templateName, int target, int salt) {
        const Template* t = Content::Get().FindTemplate(templateName);
        if (!t) return;
        int have = static_cast<int>(FindObjectsOfType<T>().size());
        for (int i = have; i < target; ++i) {
            float z = 40.f + std::fmod(37.f * static_cast<float>(i) + 101.f * static_cast<float>(salt), 1260.f);
            float x = -5.f + static_cast<float>((i + salt) % 5) * 2.5f;
            if (!OnTrack(x, z)) x = 0.f;
            Content::Get().Instantiate(*t, Vec3(x, 0.f, z), Quat(1, 0, 0, 0));
        }
    }
    // Whether the track's top is under a prop's whole footprint (1 either side) at (x, z).
    static bool OnTrack(float x, float z) {
        for (float dx : {-1.f, 1.f})
            if (!Physics::Raycast(Vec3(x + dx, 5.f, z), Vec3(0.f, -1.f, 0.f), 10.f, LayerMask::Everything(),
                                  QueryTriggerInteraction::Ignore))
                return false;
        return true;
    }
};

void BM_LevelIdle(benchmark::State& state) {
    LevelScene s(state.range(0) != 0, false);
    if (!s.ok) {
        state.SkipWithError("the shipped level did not load");
        return;
    }
    // 3 s: past the 2 s a body coming to rest takes to fall asleep.
    s.eng.RunFrames(150, 0.02f);
    uint64_t before = bench::AllocationCount();
    for (auto _ : state) bench::TimedFrame(s.eng, 0.02f);
    state.counters["allocs_per_frame"] = benchmark::Counter(static_cast<double>(bench::AllocationCount() - before) /
                                                            static_cast<double>(state.iterations()));
}
BENCHMARK(BM_LevelIdle)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

double ProcessSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

constexpr float kStretch = 50.f;
constexpr float kRaceEnd = 700.f;
constexpr int kStretches = static_cast<int>(kRaceEnd / kStretch);

void BM_LevelRace(benchmark::State& state) {
    constexpr int kSeeds[] = {1, 2, 3, 4, 5};
    // 60 game seconds: far more than any race takes to kRaceEnd.
    constexpr int kMaxFrames = 3000;
    double wall = 0, frames = 0, touches = 0, short_races = 0;
    double stretchWall[kStretches] = {}, stretchFrames[kStretches] = {};
    uint64_t allocs = 0;
    // With RUNNER_ALLOC_TRACE=1 the call stacks of the race frames' allocations are printed.
    const bool trace = bench::AllocationTraceRequested();
    for (auto _ : state) {
        for (int seed : kSeeds) {
            state.PauseTiming();
            LevelScene s(state.range(0) != 0, true, seed);
            if (!s.ok) {
                state.SkipWithError("the shipped level did not load");
                return;
            }
            game::PickupStats::Reset();
            state.ResumeTiming();
            float z = 0.f;
            int n = 0;
            for (; n < kMaxFrames && z < kRaceEnd; ++n) {
                const uint64_t a0 = bench::AllocationCount();
                if (trace) bench::TraceAllocations(true);
                const double t0 = ProcessSeconds();
                bench::TimedFrame(s.eng, 0.02f);
                const double dt = ProcessSeconds() - t0;
                if (trace) bench::TraceAllocations(false);
                allocs += bench::AllocationCount() - a0;
                wall += dt;
                // The stretch of the frame: where the player was when it ended.
                if (game::PlayerRespawn* session = game::PlayerRespawn::Instance.Get())
                    if (game::PlayerRunner* player = session->currentPlayer.Get()) z = player->transform().position().z;
                const int k = static_cast<int>(std::floor(z / kStretch));
                if (k >= 0 && k < kStretches) {
                    stretchWall[k] += dt;
                    stretchFrames[k] += 1;
                }
            }
            state.PauseTiming();
            frames += n;
            if (z < kRaceEnd) short_races += 1;
            for (int k = 0; k < game::PickupStats::Count; ++k)
                touches += game::PickupStats::Get(static_cast<game::PickupStats::Kind>(k));
            state.ResumeTiming();
        }
    }
    if (trace) bench::PrintAllocationSites(1 << 20);
    const double races = static_cast<double>(state.iterations()) * std::size(kSeeds);
    double byDistance = 0;
    int stretches = 0;
    for (int k = 0; k < kStretches; ++k)
        if (stretchFrames[k] > 0) {
            byDistance += stretchWall[k] / stretchFrames[k];
            ++stretches;
        }
    state.counters["us_per_frame_by_distance"] = benchmark::Counter(stretches ? 1e6 * byDistance / stretches : 0.0);
    state.counters["us_per_frame"] = benchmark::Counter(1e6 * wall / frames);
    state.counters["cpu_ms"] = benchmark::Counter(1e3 * wall);
    state.counters["allocs_per_frame"] = benchmark::Counter(static_cast<double>(allocs) / frames);
    state.counters["player_touches"] = benchmark::Counter(touches / races);
    state.counters["frames_per_race"] = benchmark::Counter(frames / races);
    // Races whose player never got to kRaceEnd (their last stretches are missing).
    state.counters["short_races"] = benchmark::Counter(short_races);
}
BENCHMARK(BM_LevelRace)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
