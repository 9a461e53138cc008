// Per-frame cost of the audio system with 32 live voices (16 loops following moving objects,
// 16 long one-shots) and a streamed music track: reclaiming finished voices, moving followers,
// placing the listener and feeding the music. Rendering is left out (with an output device
// OpenAL Soft mixes on its own thread); allocations per update are counted too.
#include <benchmark/benchmark.h>

#include <cmath>

#include "../common/AllocationCounter.h"
#include "engine/audio/Audio.h"
#include "engine/audio/AudioListener.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"

using namespace engine;

namespace {

void BM_AudioUpdate32Voices(benchmark::State& state) {
    Engine eng;
    if (!Audio::Init({.device = AudioDevice::Loopback, .sampleRate = 44100, .voices = 32})) {
        state.SkipWithError("no loopback device");
        return;
    }
    GameObject::Create("MainCamera")->AddComponent<AudioListener>();
    std::vector<float> tone(44100 * 4);
    for (size_t i = 0; i < tone.size(); ++i) tone[i] = 0.3f * std::sin(0.05f * i);
    AudioClipPtr clip = AudioClip::FromFloats("tone", tone, 44100);
    std::vector<Transform*> movers;
    for (int i = 0; i < 16; ++i) {
        GameObject* go = GameObject::Create("Car");
        movers.push_back(&go->transform());
        Audio::Play(clip, {.loop = true, .follow = &go->transform()});
        Audio::Play(clip, {.position = Vec3(i, 0, 10)});
    }
    Audio::PlayMusic(std::make_unique<LoopingClipStream>(clip), 0.f);
    if (Audio::liveVoices() != 32) state.SkipWithError("not 32 live voices");
    float t = 0.f;
    uint64_t allocations = 0, updates = 0;
    for (auto _ : state) {
        t += 0.016f;
        for (size_t i = 0; i < movers.size(); ++i) movers[i]->SetPosition(Vec3(std::sin(t + i) * 20, 0, t));
        const uint64_t before = bench::AllocationCount();
        Audio::Update(0.f);
        allocations += bench::AllocationCount() - before;
        ++updates;
    }
    state.counters["live_voices"] = Audio::liveVoices();
    state.counters["allocs_per_update"] = updates ? static_cast<double>(allocations) / updates : 0.0;
}
BENCHMARK(BM_AudioUpdate32Voices)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
