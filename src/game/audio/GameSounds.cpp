/*
 * Turns an effect or a track number into a playing voice: the clip is synthesised once, kept in a
 * static array and handed to the engine with gain, priority and range from one table. The play
 * helpers share Params and Clip and differ in how they place the voice. Coins add state of their
 * own, the time and step of the last one, from which the next pitch follows.
 */
#include "game/audio/GameSounds.h"

#include <array>
#include <cmath>

#include "engine/time/Time.h"
#include "game/audio/SoundRecipes.h"

namespace game {

namespace {

constexpr int kSfxCount = static_cast<int>(Sfx::Count);

// Priority (who keeps a voice when the pool is full) and hearing range of each effect: the
// player's own events outrank the world's, and loud world events carry further.
struct SfxInfo {
    std::string_view name;
    int priority;
    float referenceDistance;
    float maxDistance;
    float gain;
};
// Rows stand in the order of Sfx, because the enum value is the index. A missing row would still
// compile, as std::array zero-fills the rest.
constexpr std::array<SfxInfo, kSfxCount> kInfo{{
    {"footstep", 1, 3.f, 40.f, 0.35f},      {"start", 8, 4.f, 80.f, 0.8f},        {"kick", 5, 4.f, 80.f, 0.9f},
    {"knock_down", 4, 4.f, 90.f, 0.8f},     {"death", 9, 4.f, 120.f, 1.f},        {"respawn", 8, 4.f, 80.f, 0.8f},
    {"boost", 6, 4.f, 80.f, 0.9f},          {"coin", 6, 4.f, 60.f, 0.6f},         {"ring", 6, 4.f, 80.f, 0.8f},
    {"wind", 5, 4.f, 80.f, 0.7f},           {"spring", 6, 4.f, 80.f, 0.8f},       {"rocket", 7, 4.f, 100.f, 0.9f},
    {"vehicle_engine", 2, 5.f, 70.f, 0.5f}, {"crash", 7, 5.f, 140.f, 1.f},        {"train_horn", 7, 10.f, 250.f, 1.f},
    {"train_rumble", 3, 8.f, 160.f, 0.7f},  {"glass_break", 5, 4.f, 100.f, 0.8f}, {"pile_break", 4, 4.f, 90.f, 0.7f},
    {"finish_line", 8, 6.f, 150.f, 0.9f},   {"victory", 10, 4.f, 80.f, 0.9f},     {"ui_tap", 10, 4.f, 80.f, 0.6f},
    {"landing", 2, 3.f, 40.f, 0.5f},
}};

std::array<engine::AudioClipPtr, kSfxCount>& Clips() {
    static std::array<engine::AudioClipPtr, kSfxCount> clips;
    return clips;
}

std::array<engine::AudioClipPtr, GameSounds::kMusicTracks>& MusicClips() {
    static std::array<engine::AudioClipPtr, GameSounds::kMusicTracks> clips;
    return clips;
}

struct CoinRun {
    // So far back that the first coin finds a gap over kCoinRunGap and starts at step 0.
    double lastTime = -1e9;
    int step = 0;
} g_coins;
constexpr double kCoinRunGap = 0.6;
constexpr int kCoinRunSteps = 12;

// The caller's gain scales the table's: a footstep at 0.8 plays at 0.35 * 0.8 = 0.28. Here s must
// be a real effect, since Count lies one past the table.
engine::SoundParams Params(Sfx s, float pitch, float gain) {
    const SfxInfo& i = kInfo[static_cast<size_t>(s)];
    engine::SoundParams p;
    p.gain = i.gain * gain;
    p.pitch = pitch;
    p.priority = i.priority;
    p.referenceDistance = i.referenceDistance;
    p.maxDistance = i.maxDistance;
    return p;
}

}  // namespace

std::string_view GameSounds::Name(Sfx s) { return s == Sfx::Count ? "" : kInfo[static_cast<size_t>(s)].name; }

const engine::AudioClipPtr& GameSounds::Clip(Sfx s) {
    static const engine::AudioClipPtr none;
    if (s == Sfx::Count) return none;
    engine::AudioClipPtr& c = Clips()[static_cast<size_t>(s)];
    if (!c) c = engine::AudioClip::FromFloats(std::string(Name(s)), SynthesiseSfx(s, kSampleRate), kSampleRate);
    return c;
}

const engine::AudioClipPtr& GameSounds::Music(int track) {
    const size_t t = static_cast<size_t>(std::clamp(track, 0, kMusicTracks - 1));
    engine::AudioClipPtr& c = MusicClips()[t];
    if (!c)
        c = engine::AudioClip::FromFloats("music_" + std::to_string(t + 1),
                                          SynthesiseMusic(static_cast<int>(t), kMusicSampleRate), kMusicSampleRate);
    return c;
}

// Levels 0 to 4 give track 0, 5 to 9 track 1, 10 to 14 track 2, and 15 is back at 0.
int GameSounds::MusicTrackForLevel(int level) { return (std::max(level, 0) / 5) % kMusicTracks; }

engine::VoiceHandle GameSounds::Play(Sfx s, engine::Vec3 position, float pitch, float gain) {
    engine::SoundParams p = Params(s, pitch, gain);
    p.position = position;
    return engine::Audio::Play(Clip(s), p);
}

engine::VoiceHandle GameSounds::PlayOn(Sfx s, engine::Transform& follow, float pitch, float gain) {
    engine::SoundParams p = Params(s, pitch, gain);
    p.follow = &follow;
    return engine::Audio::Play(Clip(s), p);
}

engine::VoiceHandle GameSounds::Play2D(Sfx s, float pitch, float gain) {
    engine::SoundParams p = Params(s, pitch, gain);
    p.spatial = false;
    p.ignorePause = s == Sfx::UiTap;
    return engine::Audio::Play(Clip(s), p);
}

engine::VoiceHandle GameSounds::Loop(Sfx s, engine::Transform& follow, float gain) {
    engine::SoundParams p = Params(s, 1.f, gain);
    p.loop = true;
    p.follow = &follow;
    return engine::Audio::Play(Clip(s), p);
}

namespace {
int NextCoinStep() {
    const double now = engine::Time::time();
    // A time before the last coin (a new engine, a restarted clock) starts a new run too.
    const bool inRun = now >= g_coins.lastTime && now - g_coins.lastTime <= kCoinRunGap;
    // Coins at 10.0, 10.5 and 11.0 s get steps 0, 1 and 2; one at 11.7 s comes 0.7 s later and
    // drops to 0. Nothing is stored here, so CoinPitch can ask without using up a step.
    return inRun ? std::min(g_coins.step + 1, kCoinRunSteps) : 0;
}
}  // namespace

float GameSounds::CoinPitch() { return std::pow(2.f, NextCoinStep() / 12.f); }

engine::VoiceHandle GameSounds::PlayCoin(engine::Vec3 position) {
    // The step is worked out before lastTime is overwritten; the other way round the gap would be
    // zero and a run would never end.
    g_coins.step = NextCoinStep();
    g_coins.lastTime = engine::Time::time();
    return Play(Sfx::Coin, position, std::pow(2.f, g_coins.step / 12.f));
}

void GameSounds::Preload() {
    // Effects only: a music loop is still built at its first Music call.
    for (int i = 0; i < kSfxCount; ++i) Clip(static_cast<Sfx>(i));
}

}  // namespace game
