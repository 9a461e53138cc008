// Sound on OpenAL Soft: a listener (the AudioListener component, on the main camera), positional
// one-shot and looping voices with pitch, gain and distance attenuation drawn from a small pool
// with priorities, a streamed music loop that fades, and master / effects / music gains.
//
//   Audio::Init({});                                   // once the engine exists
//   Audio::Play(clip, {.position = p, .priority = 2}); // a one-shot at p
//   VoiceHandle h = Audio::Play(loop, {.loop = true, .follow = car}); ... Audio::Stop(h);
//   Audio::PlayMusic(std::make_unique<LoopingClipStream>(music), 1.5f);
//
// Headless and in tests the same code runs on OpenAL Soft's loopback device: the system renders
// it by each frame's unscaled length, and a capture keeps what was rendered so a test can check
// what played. With no device at all (no sound hardware and no loopback) every call is a
// no-op: the game runs silent and says so once in the log.
#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioStream.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"

namespace engine {

enum class AudioGroup : uint8_t { Effects, Music };

enum class AudioDevice : uint8_t {
    Default,   // the system's output; falls back to the loopback device when there is none
    Loopback,  // rendered to memory in step with the frames (headless, tests)
    None,      // silent, nothing opened
};

struct AudioConfig {
    AudioDevice device = AudioDevice::Default;
    int sampleRate = 44100;  // of the loopback device
    int voices = 24;         // effect voices; music has its own two (a fade crosses between them)
};

struct SoundParams {
    float gain = 1.f;
    float pitch = 1.f;
    int priority = 0;  // when the pool is full the lowest-priority (then oldest) voice is stolen
    bool loop = false;
    bool spatial = true;  // false: at the listener, no attenuation (UI taps)
    Vec3 position{0.f};
    Ref<Transform> follow{};        // a spatial voice tracks this transform while it lives
    float referenceDistance = 4.f;  // full gain up to here, then falls as reference / distance
    float maxDistance = 120.f;      // no further fall beyond
    float rolloff = 1.f;
    bool ignorePause = false;  // plays while the game is paused (the pause screen's own taps)
    AudioGroup group = AudioGroup::Effects;
};

struct VoiceHandle {
    uint32_t slot = UINT32_MAX;
    uint32_t generation = 0;
    bool valid() const { return slot != UINT32_MAX; }
};

class Audio {
public:
    // Opens the device and hooks the audio system into the current engine's frame. Returns false
    // when it runs silent (AudioDevice::None, or no device could be opened).
    static bool Init(const AudioConfig& config = {});
    static void Shutdown();
    static bool available();  // a device is open (an output or the loopback device)
    static bool isLoopback();

    static VoiceHandle Play(const AudioClipPtr& clip, const SoundParams& params = {});
    static void Stop(VoiceHandle voice);
    static bool IsPlaying(VoiceHandle voice);
    static void SetPitch(VoiceHandle voice, float pitch);
    static void SetGain(VoiceHandle voice, float gain);
    static void SetPosition(VoiceHandle voice, Vec3 position);
    static void StopAll();

    static void SetMasterGain(float gain);
    static float masterGain();
    static void SetGroupGain(AudioGroup group, float gain);
    static float groupGain(AudioGroup group);
    static void SetGroupMuted(AudioGroup group, bool muted);
    static bool groupMuted(AudioGroup group);

    // Pausing holds every playing voice and the music where it is; resuming plays them on.
    static void SetPaused(bool paused);
    static bool paused();

    // Starts `stream` as the music, fading it in over `fadeSeconds` while the music before it
    // (if any) fades out. Fades run on unscaled time and hold while paused.
    static void PlayMusic(std::unique_ptr<AudioStream> stream, float fadeSeconds = 1.f);
    static void StopMusic(float fadeSeconds = 1.f);
    static bool musicPlaying();
    static float musicFadeLevel();  // 0..1 of the current music

    // Told of every play the pool accepted (tests and debug overlays read what the game played).
    using PlayObserver = void (*)(const AudioClip& clip, const SoundParams& params);
    static void SetPlayObserver(PlayObserver observer);

    static int liveVoices();
    static int voiceCount();

    // The loopback device keeps what it renders from here on (stereo float, interleaved) until
    // TakeCapture hands it over.
    static void StartCapture();
    static std::vector<float> TakeCapture();
    // Renders `frames` stereo frames of the loopback device now (and into the capture); the
    // frame loop does this by itself, a test may call it between frames.
    static void RenderLoopback(int frames);
    static int sampleRate();

    // The per-frame work the engine system runs at the end of every frame: finished voices go
    // back to the pool, followers move, the listener follows its component, music streams and
    // fades, and the loopback device renders `unscaledDt`. Public for the benchmark.
    static void Update(float unscaledDt);
};

}  // namespace engine
