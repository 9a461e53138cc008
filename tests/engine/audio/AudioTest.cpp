// The audio system on OpenAL Soft's loopback device: what a test renders is what a player would
// hear. One-shots sound and a muted group is silent, loudness falls with distance and the side
// follows the listener, the pool steals its lowest priority, music streams and fades, pause
// holds everything, loops die with the object they follow, and no device means silence.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "engine/audio/Audio.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/Synth.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"

using namespace engine;

namespace {

constexpr int kRate = 44100;

AudioClipPtr Sine(float hz, float seconds, const char* name = "sine") {
    std::vector<float> s(static_cast<size_t>(seconds * kRate));
    for (size_t i = 0; i < s.size(); ++i) s[i] = 0.5f * std::sin(2.f * std::numbers::pi_v<float> * hz * i / kRate);
    return AudioClip::FromFloats(name, s, kRate);
}

struct Channels {
    double left = 0, right = 0;
    double both() const { return std::sqrt((left * left + right * right) / 2); }
};

// RMS per channel of the stereo capture between two times.
Channels Rms(const std::vector<float>& c, double from, double to) {
    const size_t a = static_cast<size_t>(from * kRate), b = std::min(c.size() / 2, static_cast<size_t>(to * kRate));
    Channels r;
    if (b <= a) return r;
    for (size_t i = a; i < b; ++i) {
        r.left += c[2 * i] * c[2 * i];
        r.right += c[2 * i + 1] * c[2 * i + 1];
    }
    r.left = std::sqrt(r.left / (b - a));
    r.right = std::sqrt(r.right / (b - a));
    return r;
}

struct AudioRig {
    Engine eng;
    GameObject* ears;
    explicit AudioRig(int voices = 8) {
        EXPECT_TRUE(Audio::Init({.device = AudioDevice::Loopback, .sampleRate = kRate, .voices = voices}));
        ears = GameObject::Create("MainCamera");
        ears->AddComponent<AudioListener>();
    }
    // Runs frames for `seconds` and returns what the device rendered meanwhile.
    std::vector<float> Listen(float seconds) {
        Audio::StartCapture();
        eng.RunFrames(static_cast<int>(std::lround(seconds * 60.f)), 1.f / 60.f);
        return Audio::TakeCapture();
    }
};

TEST(Audio, LoopbackRendersOneShotsAndMutedGroupIsSilent) {
    AudioRig rig;
    ASSERT_TRUE(Audio::isLoopback());
    EXPECT_EQ(Audio::sampleRate(), kRate);
    std::vector<float> quiet = rig.Listen(0.2f);
    EXPECT_NEAR(quiet.size() / 2.0, 0.2 * kRate, 2.0);  // rendered in step with the frames
    EXPECT_EQ(Rms(quiet, 0, 0.2).both(), 0.0);

    auto clip = Sine(440, 0.3f);
    VoiceHandle v = Audio::Play(clip, {.spatial = false});
    ASSERT_TRUE(v.valid());
    std::vector<float> heard = rig.Listen(0.5f);
    EXPECT_GT(Rms(heard, 0.02, 0.25).both(), 0.18);  // a 0.5 sine (RMS 0.35) panned to the centre: 0.21 a side
    EXPECT_LT(Rms(heard, 0.35, 0.5).both(), 1e-4);   // and it ended with its clip
    EXPECT_FALSE(Audio::IsPlaying(v));
    EXPECT_EQ(Audio::liveVoices(), 0);

    Audio::SetGroupMuted(AudioGroup::Effects, true);
    Audio::Play(clip, {.spatial = false});
    EXPECT_EQ(Rms(rig.Listen(0.35f), 0, 0.35).both(), 0.0);
    Audio::SetGroupMuted(AudioGroup::Effects, false);
    Audio::SetGroupGain(AudioGroup::Effects, 0.5f);
    Audio::Play(clip, {.spatial = false});
    const double half = Rms(rig.Listen(0.35f), 0.02, 0.2).both();
    EXPECT_NEAR(half, Rms(heard, 0.02, 0.2).both() * 0.5, 0.005);
    // The master gain silences everything.
    Audio::SetMasterGain(0.f);
    Audio::Play(clip, {.spatial = false});
    EXPECT_EQ(Rms(rig.Listen(0.35f), 0, 0.35).both(), 0.0);
}

TEST(Audio, LoudnessFallsWithDistanceAndSideFollowsTheListener) {
    AudioRig rig;
    auto clip = Sine(330, 0.4f);
    double previous = 1e9;
    for (float d : {2.f, 8.f, 32.f, 100.f}) {
        Audio::Play(clip, {.position = Vec3(0, 0, d), .referenceDistance = 2.f, .maxDistance = 200.f});
        const double level = Rms(rig.Listen(0.4f), 0.05, 0.3).both();
        EXPECT_LT(level, previous * 0.6) << "at " << d;
        previous = level;
    }
    EXPECT_GT(previous, 0.0);  // still audible at 100

    // Our +x is the right of a listener looking along +z; turning the listener around swaps it.
    Audio::Play(clip, {.position = Vec3(6, 0, 0)});
    Channels ahead = Rms(rig.Listen(0.4f), 0.05, 0.3);
    EXPECT_GT(ahead.right, ahead.left * 2);
    rig.ears->transform().SetRotation(math::Euler(0, 180, 0));
    Audio::Play(clip, {.position = Vec3(6, 0, 0)});
    Channels behind = Rms(rig.Listen(0.4f), 0.05, 0.3);
    EXPECT_GT(behind.left, behind.right * 2);

    // A voice following an object moves with it; a loop ends when its object goes.
    GameObject* car = GameObject::Create("Car");
    car->transform().SetPosition(Vec3(-6, 0, 0));
    rig.ears->transform().SetRotation(Quat(1, 0, 0, 0));
    VoiceHandle engine = Audio::Play(clip, {.loop = true, .follow = &car->transform()});
    Channels left = Rms(rig.Listen(0.3f), 0.05, 0.3);
    EXPECT_GT(left.left, left.right * 2);
    car->transform().SetPosition(Vec3(6, 0, 0));
    Channels right = Rms(rig.Listen(0.3f), 0.1, 0.3);
    EXPECT_GT(right.right, right.left * 2);
    DestroyImmediate(car);
    rig.Listen(0.05f);
    EXPECT_FALSE(Audio::IsPlaying(engine));
    EXPECT_LT(Rms(rig.Listen(0.2f), 0.05, 0.2).both(), 1e-5);
}

TEST(Audio, FullPoolStealsTheLowestPriorityOldestFirst) {
    AudioRig rig(3);
    auto a = Sine(200, 1.f), b = Sine(300, 1.f);
    VoiceHandle low1 = Audio::Play(a, {.priority = 1, .loop = true});
    VoiceHandle low0 = Audio::Play(a, {.priority = 0, .loop = true});
    VoiceHandle high = Audio::Play(a, {.priority = 5, .loop = true});
    ASSERT_TRUE(low1.valid() && low0.valid() && high.valid());
    EXPECT_EQ(Audio::liveVoices(), 3);
    // Nothing lower than the newcomer's 0 is left out of low0, so low0 goes.
    VoiceHandle next = Audio::Play(b, {.priority = 0, .loop = true});
    ASSERT_TRUE(next.valid());
    EXPECT_FALSE(Audio::IsPlaying(low0));
    EXPECT_TRUE(Audio::IsPlaying(low1) && Audio::IsPlaying(high));
    // The lowest goes before anything else; between equals the oldest goes.
    VoiceHandle again = Audio::Play(b, {.priority = 1, .loop = true});
    EXPECT_FALSE(Audio::IsPlaying(next));
    VoiceHandle third = Audio::Play(b, {.priority = 1, .loop = true});
    EXPECT_FALSE(Audio::IsPlaying(low1));  // the older of the two at 1
    EXPECT_TRUE(Audio::IsPlaying(again) && Audio::IsPlaying(third) && Audio::IsPlaying(high));
    // A request below everything playing is refused, and the stolen handles stay dead.
    EXPECT_FALSE(Audio::Play(b, {.priority = 0}).valid());
    EXPECT_EQ(Audio::liveVoices(), 3);
    Audio::Stop(low0);  // a stale handle touches nothing
    EXPECT_EQ(Audio::liveVoices(), 3);
    EXPECT_GT(Rms(rig.Listen(0.2f), 0.02, 0.2).both(), 0.1);
}

TEST(Audio, MusicStreamsLoopsAndFades) {
    AudioRig rig;
    // A short clip streamed over and over: far longer than the queue of device buffers.
    Audio::PlayMusic(std::make_unique<LoopingClipStream>(Sine(220, 0.25f, "music")), 1.f);
    EXPECT_TRUE(Audio::musicPlaying());
    std::vector<float> in = rig.Listen(3.f);
    const double start = Rms(in, 0.0, 0.15).both(), mid = Rms(in, 0.45, 0.55).both(), full = Rms(in, 1.5, 3.0).both();
    EXPECT_LT(start, mid * 0.5);
    EXPECT_LT(mid, full * 0.8);
    EXPECT_GT(full, 0.18);
    EXPECT_FLOAT_EQ(Audio::musicFadeLevel(), 1.f);
    // Steady over the whole stretch (no underrun gaps between the streamed buffers).
    for (double t = 1.1; t < 2.9; t += 0.1) EXPECT_GT(Rms(in, t, t + 0.1).both(), full * 0.9) << t;

    Audio::SetGroupGain(AudioGroup::Music, 0.5f);
    EXPECT_NEAR(Rms(rig.Listen(0.5f), 0.1, 0.5).both(), full * 0.5, 0.02);
    Audio::SetGroupGain(AudioGroup::Music, 1.f);

    // A new track crosses over: the old one fades while the new one rises.
    Audio::PlayMusic(std::make_unique<LoopingClipStream>(Sine(440, 0.25f, "music2")), 0.5f);
    std::vector<float> cross = rig.Listen(1.f);
    EXPECT_GT(Rms(cross, 0.0, 0.1).both(), 0.1);
    EXPECT_GT(Rms(cross, 0.7, 1.0).both(), 0.18);

    Audio::StopMusic(0.5f);
    std::vector<float> out = rig.Listen(1.f);
    EXPECT_GT(Rms(out, 0.0, 0.1).both(), Rms(out, 0.3, 0.45).both());
    EXPECT_LT(Rms(out, 0.6, 1.0).both(), 1e-5);
    EXPECT_FALSE(Audio::musicPlaying());
}

TEST(Audio, PauseHoldsVoicesAndMusicAndResumes) {
    AudioRig rig;
    VoiceHandle v = Audio::Play(Sine(500, 0.6f), {.spatial = false});
    Audio::PlayMusic(std::make_unique<LoopingClipStream>(Sine(220, 0.5f)), 0.f);
    rig.Listen(0.2f);
    Audio::SetPaused(true);
    EXPECT_TRUE(Audio::paused());
    EXPECT_LT(Rms(rig.Listen(1.f), 0.05, 1.0).both(), 1e-5);
    EXPECT_TRUE(Audio::IsPlaying(v));  // held, not finished
    EXPECT_FALSE(Audio::Play(Sine(500, 0.2f), {.spatial = false}).valid());
    // The pause screen's own tap still sounds.
    EXPECT_TRUE(Audio::Play(Sine(800, 0.1f), {.spatial = false, .ignorePause = true}).valid());
    EXPECT_GT(Rms(rig.Listen(0.1f), 0.0, 0.08).both(), 0.1);
    Audio::SetPaused(false);
    std::vector<float> after = rig.Listen(0.6f);
    EXPECT_GT(Rms(after, 0.02, 0.3).both(), 0.27);  // voice and music together (0.21 each)
    EXPECT_TRUE(Audio::musicPlaying());
    EXPECT_FALSE(Audio::IsPlaying(v));  // the rest of its 0.6 s ran out after 0.4 s
}

TEST(Audio, NoDeviceRunsSilent) {
    Engine eng;
    EXPECT_FALSE(Audio::Init({.device = AudioDevice::None}));
    EXPECT_FALSE(Audio::available());
    EXPECT_FALSE(Audio::Play(Sine(440, 0.1f)).valid());
    Audio::PlayMusic(std::make_unique<LoopingClipStream>(Sine(220, 0.1f)));
    Audio::SetPaused(true);
    eng.RunFrames(10);
    EXPECT_FALSE(Audio::musicPlaying());
    EXPECT_TRUE(Audio::TakeCapture().empty());
}

TEST(Audio, RefusesClipsItCannotPlay) {
    AudioRig rig;
    auto empty = std::make_shared<AudioClip>();
    EXPECT_FALSE(Audio::Play(empty).valid());
    EXPECT_FALSE(Audio::Play(nullptr).valid());
    auto odd = std::make_shared<AudioClip>(*Sine(440, 0.1f));
    odd->channels = 3;
    EXPECT_FALSE(Audio::Play(odd).valid());
}

}  // namespace
