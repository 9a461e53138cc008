// The runner's particle effects: wind, dust and victory bursts. This form keeps the emission
// state (playing flags, lifetime, wind multipliers and colours) that the runner drives; the
// particle systems take it over when the presentation joins.
#pragma once
#include "engine/content/SettingsBinder.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace game {

// The parts of a wind system the player runner writes.
struct WindSystem {
    float rateOverDistanceMultiplier = 0.25f;
    engine::Color startColor;
};

class PlayerParticlesController : public engine::Component {
    ENGINE_COMPONENT(PlayerParticlesController)
public:
    WindSystem windTop, windBottom;

    WindSystem& BottomWindEmission() { return windBottom; }
    WindSystem& TopWindEmission() { return windTop; }
    WindSystem& BottomWind() { return windBottom; }
    WindSystem& TopWind() { return windTop; }

    void PlayWindParticles() { windPlaying_ = true; }
    void StopWindParticles() { windPlaying_ = false; }
    void PlayDustParticles() { dustPlaying_ = true; }
    void StopDustParticles() { dustPlaying_ = false; }
    void setDustLifetime(float life) { dustLifetime_ = life; }
    void PlayVictory() { ++victoryPlayed_; }

    bool windPlaying() const { return windPlaying_; }
    bool dustPlaying() const { return dustPlaying_; }
    float dustLifetime() const { return dustLifetime_; }
    int victoryPlayed() const { return victoryPlayed_; }

private:
    bool windPlaying_ = false;
    bool dustPlaying_ = false;
    float dustLifetime_ = 0.25f;
    int victoryPlayed_ = 0;
};

}  // namespace game
