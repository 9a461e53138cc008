// Frame time of the renderer's benchmark scene (2,000 instanced boxes, 30 capsules, 5 particle
// systems of 500) on the offscreen GL path, at 540x960 and 1080x1920, standing still and with
// the motion blur of top speed (arguments: width, height, blur intensity in percent). Counters: submit_ms is the CPU
// time of OnRender (culling, batching and the GL calls; Mesa's software renderer shades and bins vertices inside those
// calls), prepare_ms the renderer's own share of it (culling, sorting, instance data); finish_ms the post effect and
// 2-D pass; frame_ms the whole frame including the wait for the GPU (glFinish), which on Mesa's software renderer is
// the rasterisation itself. Under `valgrind --tool=callgrind --instr-atstart=no` only the measured frames are counted
// (instructions per frame do not depend on the machine's load).
#include <GLES3/gl3.h>
#include <benchmark/benchmark.h>

#include <chrono>
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define RUNNER_COLLECT(on)                   \
    do {                                     \
        if (on)                              \
            CALLGRIND_START_INSTRUMENTATION; \
        else                                 \
            CALLGRIND_STOP_INSTRUMENTATION;  \
    } while (0)
#else
#define RUNNER_COLLECT(on) ((void)0)
#endif

#include "Demos.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/platform/WindowBackend.h"
#include "engine/render/MotionBlur.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Shader.h"

namespace {

void BM_BenchSceneFrame(benchmark::State& state) {
    engine::Log::SetQuiet(true);
    engine::Engine eng;
    engine::WindowOptions o;
    o.width = static_cast<int>(state.range(0));
    o.height = static_cast<int>(state.range(1));
    o.offscreen = true;
    auto backend = engine::WindowBackend::Create(o);
    if (!backend) {
        state.SkipWithError("no offscreen GL context");
        return;
    }
    BuildRenderBenchScene(2000, 30, 5, 500);
    if (engine::MotionBlur* blur = engine::MotionBlur::Active())
        blur->SetIntensity(static_cast<float>(state.range(2)) / 100.f);
    for (int i = 0; i < 30; ++i) {  // let particles reach their steady count
        backend->PumpEvents(eng);
        eng.Frame(backend->NextFrameDelta());
        backend->Present(eng);
    }
    glFinish();
    double submit = 0, prepare = 0, finish = 0, frame = 0;
    int particles = 0, draws = 0;
    RUNNER_COLLECT(true);
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        backend->PumpEvents(eng);
        eng.Frame(backend->NextFrameDelta());
        backend->Present(eng);
        glFinish();
        auto t1 = std::chrono::steady_clock::now();
        const engine::RenderStats& s = backend->renderer().stats();
        submit += s.submitMs;
        prepare += s.prepareMs;
        finish += s.finishMs;
        frame += std::chrono::duration<double, std::milli>(t1 - t0).count();
        particles = s.particles;
        draws = s.drawCalls;
    }
    RUNNER_COLLECT(false);
    double n = static_cast<double>(state.iterations());
    state.counters["submit_ms"] = submit / n;
    state.counters["prepare_ms"] = prepare / n;
    state.counters["finish_ms"] = finish / n;
    state.counters["frame_ms"] = frame / n;
    state.counters["particles"] = particles;
    state.counters["draw_calls"] = draws;
    state.counters["triangles"] = backend->renderer().stats().triangles;
    state.counters["instances"] = backend->renderer().stats().instances;
    state.counters["culled"] = backend->renderer().stats().culled;
}
BENCHMARK(BM_BenchSceneFrame)
    ->ArgNames({"width", "height", "blur"})
    ->Args({540, 960, 0})
    ->Args({540, 960, 100})
    ->Args({1080, 1920, 0})
    ->Args({1080, 1920, 100})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
