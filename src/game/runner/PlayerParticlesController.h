// The runner's particle effects: the two wind streams, regular and boosted dust, the damage bursts
// with their text sub-emitters, landing dust, fly trails and the victory bursts.
#pragma once
#include <memory>
#include <vector>

#include "engine/content/SettingsBinder.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/Material.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderBind.h"

namespace game {

class BaseRunner;

// The emission settings of one wind stream (the rate the player runner eases with speed).
using WindSystem = engine::ParticleEmissionModule;

class PlayerParticlesController : public engine::Component {
    ENGINE_COMPONENT(PlayerParticlesController)
public:
    using ParticleList = std::vector<engine::Ref<engine::ParticleSystem>>;

    engine::Ref<engine::ParticleSystem> windTop, windBottom;
    ParticleList dustRegular, dustBoosted;
    ParticleList victoryParticle;
    engine::Ref<engine::ParticleSystem> partsDamageLeft, partsDamageRight;
    engine::Ref<engine::ParticleSystem> landParts;
    std::vector<engine::Ref<engine::TrailRenderer>> flyTrails;
    std::vector<std::shared_ptr<engine::Material>> partMatExplosive, partMatText;
    engine::Ref<BaseRunner> _characterControl;
    ParticleList* curDust = &dustRegular;
    bool _switchedToBoost = false;
    int indx = 0;

    // The wind systems' settings the player runner drives (emission rate, start colour). A runner
    // without wind systems writes into a spare set that nothing draws.
    engine::ParticleEmissionModule& BottomWindEmission();
    engine::ParticleEmissionModule& TopWindEmission();
    engine::ParticleMainModule& BottomWind();
    engine::ParticleMainModule& TopWind();

    void PlayWindParticles();
    void StopWindParticles();
    void PlayDustParticles();
    void StopDustParticles();
    void setDustLifetime(float life);
    void SwitchToBoostedDust();
    void SwitchToRegularDust();
    void EmitDamage(bool isRight);
    engine::Vec3 GetDamageEmiterPosition(bool isRight) const;
    void emitFlyTrails(bool isEmit);
    void emitLandParticles();
    void PlayVictory();

    // Read-backs for the race code and tests.
    bool windPlaying() const;
    bool dustPlaying() const;
    float dustLifetime() const { return dustLifetime_; }
    int victoryPlayed() const { return indx; }

    void Bind(engine::SettingsBinder& b) override;
    void OnEnable() override;

private:
    bool InAir() const;
    struct Spare {
        engine::ParticleMainModule main;
        engine::ParticleEmissionModule emission;
    };
    Spare spareTop_, spareBottom_;
    float dustLifetime_ = 0.25f;
    bool dustRequested_ = false;
    bool windRequested_ = false;
};

}  // namespace game
