// The race's sound, on the main camera next to its listener: the music of the level's group,
// the player's footsteps by speed, and the sounds of what happens to the player (the first
// touch, landing, death, respawn, the finish line, the victory jingle, every pickup, the
// vehicle's engine and its wreck), read from
// the race's own state each frame so the gameplay code stays free of sound calls where it can.
#pragma once
#include "engine/audio/Audio.h"
#include "engine/core/Component.h"
#include "game/track/PickupStats.h"

namespace game {

class PlayerRunner;

class RaceAudio : public engine::Component {
    ENGINE_COMPONENT(RaceAudio)
public:
    float strideLength = 2.6f;  // units run per footstep
    float musicFade = 1.5f;

    void Bind(engine::SettingsBinder& b) override;
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Start() override;
    void Update() override;

    static int playingMusicTrack();  // -1 before any

private:
    static void OnPickup(PickupStats::Kind kind);
    void Footsteps(PlayerRunner& p);
    void Vehicle(PlayerRunner& p);  // the engine loop while driving, the crash of a wreck

    engine::Ref<PlayerRunner> watched_;
    bool wasRun_ = false, wasInAir_ = false, wasDead_ = false, wasFinished_ = false, victoryShown_ = false;
    bool started_ = false;  // the first touch of this level sounded
    float stepTimer_ = 0.f;
    int stepCount_ = 0;
    int wrecksHeard_ = 0;
    engine::VoiceHandle engineVoice_;
};

}  // namespace game
