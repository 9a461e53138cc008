// The game's sounds: every effect and music loop is synthesised from its recipe the first time
// it is asked for (nothing is downloaded or shipped as a recording; tools/sound-gen writes the
// same recipes out as WAV files to listen to). Helpers play them with the game's priorities.
#pragma once
#include <string_view>

#include "engine/audio/Audio.h"
#include "engine/core/Transform.h"

namespace game {

enum class Sfx {
    Footstep,
    Start,
    Kick,
    KnockDown,
    Death,
    Respawn,
    Boost,
    Coin,
    Ring,
    Wind,
    Spring,
    Rocket,
    VehicleEngine,
    Crash,
    TrainHorn,
    TrainRumble,
    GlassBreak,
    PileBreak,
    FinishLine,
    Victory,
    UiTap,
    Landing,
    Count
};

class GameSounds {
public:
    static constexpr int kSampleRate = 44100;
    static constexpr int kMusicSampleRate = 22050;
    static constexpr int kMusicTracks = 3;

    static std::string_view Name(Sfx s);
    // The clip of an effect (synthesised on first use; the same samples on every run).
    static const engine::AudioClipPtr& Clip(Sfx s);
    // The music loop of one biome / level group, 0..kMusicTracks-1.
    static const engine::AudioClipPtr& Music(int track);
    // Which music a level plays: one track per group of five levels.
    static int MusicTrackForLevel(int level);

    // A one-shot at a place (or following an object), with the effect's own priority and range.
    static engine::VoiceHandle Play(Sfx s, engine::Vec3 position, float pitch = 1.f, float gain = 1.f);
    static engine::VoiceHandle PlayOn(Sfx s, engine::Transform& follow, float pitch = 1.f, float gain = 1.f);
    // At the listener (UI taps, jingles).
    static engine::VoiceHandle Play2D(Sfx s, float pitch = 1.f, float gain = 1.f);
    // A loop that follows `follow` until stopped or until the object goes.
    static engine::VoiceHandle Loop(Sfx s, engine::Transform& follow, float gain = 1.f);
    // A coin: each coin within 0.6 s of the last one sounds a semitone higher (up to an octave),
    // so a line of coins climbs.
    static engine::VoiceHandle PlayCoin(engine::Vec3 position);
    static float CoinPitch();  // the pitch the next coin would get now

    // Synthesises every clip now (boot does this so the first coin does not stall a frame).
    static void Preload();
};

}  // namespace game
