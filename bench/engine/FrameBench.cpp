// Per-frame cost of the engine's own machinery with many live components, tweens and
// routines, and how many heap allocations a steady-state frame makes (should be none).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "../common/AllocationCounter.h"
#include "engine/core/Engine.h"
#include "engine/routine/Routine.h"
#include "engine/tween/Tweens.h"

using namespace engine;

namespace {
// Keep this a multiple of 10: the tickers are made as kCount / 10 objects with ten components
// each, while the cost per call is worked out from kCount.
constexpr int kCount = 10000;
// One fixed step per frame: every component gets one FixedUpdate and one Update.
constexpr float kFrame = 0.02f;

struct Ticker : Component {
    ENGINE_COMPONENT(Ticker)
    uint64_t fixedTicks = 0, ticks = 0;
    void FixedUpdate() override { ++fixedTicks; }
    void Update() override { ++ticks; }
};

// Control for the counter: one heap allocation in every Update.
struct Allocating : Component {
    ENGINE_COMPONENT(Allocating)
    void Update() override { benchmark::DoNotOptimize(std::make_unique<int>(1)); }
};

struct Host : Component {
    ENGINE_COMPONENT(Host)
};

// The counter is held by reference across every suspension, so it has to outlive the routine's
// last resume.
Routine EveryFrame(uint64_t& n) {
    for (;;) {
        ++n;
        co_await NextFrame();
    }
}

// One wait spans 1e6 / 0.02 = 50 million frames, so in a normal run these are never resumed.
Routine Sleeping() {
    for (;;) co_await WaitSeconds(1e6f);
}

// Runs warm-up frames, then the timed frames; reports per-item cost and allocations per frame.
void RunFrames(benchmark::State& state, Engine& eng, double itemsPerFrame, const char* perItemName) {
    eng.RunFrames(10, kFrame);  // starts, pools and buffers reach their steady size
    uint64_t before = bench::AllocationCount();
    for (auto _ : state) eng.Frame(kFrame);
    uint64_t allocations = bench::AllocationCount() - before;
    // The rate is items per second, and kInvert turns it into seconds per item: 100 frames of
    // 10000 items in 0.5 s are 2 million items per second, shown as 0.5 microseconds each.
    state.counters[perItemName] = benchmark::Counter(itemsPerFrame * static_cast<double>(state.iterations()),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["allocs_per_frame"] =
        static_cast<double>(allocations) / static_cast<double>(std::max<int64_t>(state.iterations(), 1));
}

// Shows the fixed cost of a frame, which the figures of the other benchmarks include, since
// nothing is subtracted from them.
void BM_EmptyFrame(benchmark::State& state) {
    Engine eng;
    RunFrames(state, eng, 1, "s_per_frame");
}
BENCHMARK(BM_EmptyFrame);

// Its allocs_per_frame should be one above the empty frame's; otherwise a zero in the other rows
// proves nothing.
void BM_CounterControlOneAllocationPerFrame(benchmark::State& state) {
    Engine eng;
    GameObject::Create("allocating")->AddComponent<Allocating>();
    RunFrames(state, eng, 1, "s_per_frame");
}
BENCHMARK(BM_CounterControlOneAllocationPerFrame);

void BM_ComponentUpdateAndFixedUpdate(benchmark::State& state) {
    Engine eng;
    std::vector<Ticker*> tickers;
    for (int i = 0; i < kCount / 10; ++i) {
        GameObject* go = GameObject::Create("ticker");
        for (int k = 0; k < 10; ++k) tickers.push_back(go->AddComponent<Ticker>());
    }
    // Two calls per ticker make 20000 a frame, which holds only with exactly one fixed step per
    // frame; the tick counts are compared afterwards for that reason.
    RunFrames(state, eng, 2.0 * kCount, "s_per_call");
    if (tickers.front()->ticks != tickers.front()->fixedTicks) state.SkipWithError("not one fixed step per frame");
}
BENCHMARK(BM_ComponentUpdateAndFixedUpdate);

void BM_ValueTweens(benchmark::State& state) {
    Engine eng;
    std::vector<float> values(kCount, 0.f);
    // Durations run from 1 s to 1.9999 s, so the tweens drift apart and their turning points
    // spread over many frames instead of falling on one.
    for (int i = 0; i < kCount; ++i)
        Tweens::To([&values, i] { return values[i]; }, [&values, i](float v) { values[i] = v; }, 1.f, 1.f + i * 1e-4f)
            .SetLoops(-1, LoopType::Yoyo);
    RunFrames(state, eng, kCount, "s_per_tween");
    // The cost per tween divides by kCount, so it would come out too low if some tweens had
    // stopped along the way.
    if (Tweens::ActiveCount() != kCount) state.SkipWithError("tweens ended");
}
BENCHMARK(BM_ValueTweens);

// Unlike the value tweens, these share one duration, so all of them turn around together, about
// every 2 / 0.02 = 100 frames.
void BM_TransformTweens(benchmark::State& state) {
    Engine eng;
    for (int i = 0; i < kCount; ++i) {
        GameObject* go = GameObject::Create("mover");
        Tweens::Move(go->transform(), {0, 0, 10}, 2.f).SetLoops(-1, LoopType::Yoyo).SetLink(go);
    }
    RunFrames(state, eng, kCount, "s_per_tween");
}
BENCHMARK(BM_TransformTweens);

void BM_RoutinesResumedEveryFrame(benchmark::State& state) {
    Engine eng;
    uint64_t resumes = 0;
    Host* host = GameObject::Create("host")->AddComponent<Host>();
    for (int i = 0; i < kCount; ++i) host->StartRoutine(EveryFrame(resumes));
    RunFrames(state, eng, kCount, "s_per_resume");
}
BENCHMARK(BM_RoutinesResumedEveryFrame);

// Measures what a routine costs while it is only waiting, to set against the row where each one is
// resumed every frame.
void BM_RoutinesWaiting(benchmark::State& state) {
    Engine eng;
    Host* host = GameObject::Create("host")->AddComponent<Host>();
    for (int i = 0; i < kCount; ++i) host->StartRoutine(Sleeping());
    RunFrames(state, eng, kCount, "s_per_waiting_routine");
}
BENCHMARK(BM_RoutinesWaiting);

// Loads one engine with 10000 tickers, routines and tweens at once. The items differ in kind, so
// the whole frame counts as one item and the time is not split between them.
void BM_AllTogether(benchmark::State& state) {
    Engine eng;
    uint64_t resumes = 0;
    std::vector<float> values(kCount, 0.f);
    for (int i = 0; i < kCount / 10; ++i) {
        GameObject* go = GameObject::Create("ticker");
        for (int k = 0; k < 10; ++k) go->AddComponent<Ticker>();
    }
    Host* host = GameObject::Create("host")->AddComponent<Host>();
    for (int i = 0; i < kCount; ++i) {
        host->StartRoutine(EveryFrame(resumes));
        Tweens::To([&values, i] { return values[i]; }, [&values, i](float v) { values[i] = v; }, 1.f, 1.f)
            .SetLoops(-1, LoopType::Restart);
    }
    RunFrames(state, eng, 1, "s_per_frame");
}
BENCHMARK(BM_AllTogether);
}  // namespace

BENCHMARK_MAIN();
