// Recording the ghost: one fixed step's frame (quantise, predict, varint-code) must stay well
// under a microsecond and allocate nothing; a minute of running must fit in 50 KB.
#include <benchmark/benchmark.h>

#include <cmath>

#include "../common/AllocationCounter.h"
#include "game/race/GhostRun.h"

using namespace game;

namespace {

// Builds a synthetic run that is a pure function of the step index, so both benchmarks below
// record identical input every time: one times single recorder steps and counts their allocations,
// the other encodes a whole minute and reports its size. The path weaves, hops and turns while
// moving forward 0.62 units a step.
GhostFrame FrameAt(int i) {
    const float t = i * 0.02f;
    GhostFrame f;
    f.position = engine::Vec3(3.f * std::sin(t * 0.7f), 1.f + std::max(0.f, 4.f * std::sin(t * 2.f)), 31.f * t);
    f.rotation = glm::normalize(engine::Quat(1.f, 0.f, 0.2f * std::sin(t * 0.3f), 0.f));
    // Holds one state for 300 steps (6 s), then the other for 100 (2 s), so state changes are rare
    // but present.
    f.stateHash = i % 400 < 300 ? 11 : 22;
    // Keeps growing past 1 instead of wrapping: step 30 gives 1, step 45 gives 1.5.
    f.normalizedTime = t / 0.6f;
    return f;
}

void BM_GhostRecordStep(benchmark::State& state) {
    std::vector<GhostFrame> frames;
    // Built up front so the sines and the normalise stay out of the timed loop.
    for (int i = 0; i < 3000; ++i) frames.push_back(FrameAt(i));
    GhostRecorder rec;
    rec.Begin(0.02f);
    size_t i = 0;
    uint64_t allocations = 0, steps = 0;
    for (auto _ : state) {
        // Restarting with the data keeps a recording at 3000 steps and avoids a jump in z from
        // about 1859 back to 0 within it.
        if (i == frames.size()) {
            state.PauseTiming();
            rec.Begin(0.02f);
            i = 0;
            state.ResumeTiming();
        }
        // Read right around Add, so allocations made by Begin are not counted.
        const uint64_t before = bench::AllocationCount();
        benchmark::DoNotOptimize(rec.Add(frames[i++]));
        allocations += bench::AllocationCount() - before;
        ++steps;
    }
    state.counters["allocs_per_step"] = steps ? static_cast<double>(allocations) / steps : 0.0;
}
BENCHMARK(BM_GhostRecordStep)->Unit(benchmark::kNanosecond);

void BM_GhostMinuteFile(benchmark::State& state) {
    size_t bytes = 0;
    for (auto _ : state) {
        GhostRecorder rec;
        rec.Begin(0.02f);
        // Frame generation is inside the timed loop here, so the time covers more than recording
        // and encoding.
        for (int i = 0; i < 3000; ++i) rec.Add(FrameAt(i));
        bytes = GhostRun::Encode(rec, 0, 60.f).size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["file_bytes_60s"] = static_cast<double>(bytes);
}
BENCHMARK(BM_GhostMinuteFile)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
