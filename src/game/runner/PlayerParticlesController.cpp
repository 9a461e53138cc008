/*
 * Starts, stops and tunes the particle systems that go with a runner. Dust comes in two lists, and
 * curDust points at the one in use; play, stop and the read-back go through that pointer, so a
 * switch between regular and boosted dust must stop the old list before it moves the pointer.
 * Effects that are not set are skipped, and the requested flags answer the read-backs when no
 * system is there to ask.
 */
#include "game/runner/PlayerParticlesController.h"
#include "engine/core/DrawnPose.h"
#include "engine/core/Random.h"

#include <random>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/render/MeshRenderer.h"
#include "game/runner/BaseRunner.h"

namespace game {

void PlayerParticlesController::Bind(engine::SettingsBinder& b) {
    b("windTop", windTop)("windBottom", windBottom)("dustRegular", dustRegular)("dustBoosted", dustBoosted)(
        "victoryParticle", victoryParticle)("partsDamageLeft", partsDamageLeft)("partsDamageRight", partsDamageRight)(
        "landParts", landParts)("flyTrails", flyTrails)("partMatExplosive", partMatExplosive)(
        "partMatText", partMatText)("_characterControl", _characterControl);
}

void PlayerParticlesController::OnEnable() {
    // Chosen again from the flag, so a component enabled a second time keeps its boosted dust.
    curDust = _switchedToBoost ? &dustBoosted : &dustRegular;
    if (!_characterControl) _characterControl = GetComponentInParent<BaseRunner>();
}

// Returns a reference to the live settings, or to the spare set when there is no system, so
// callers can write without a test for null.
engine::ParticleEmissionModule& PlayerParticlesController::BottomWindEmission() {
    return windBottom ? windBottom->emission : spareBottom_.emission;
}
engine::ParticleEmissionModule& PlayerParticlesController::TopWindEmission() {
    return windTop ? windTop->emission : spareTop_.emission;
}
engine::ParticleMainModule& PlayerParticlesController::BottomWind() {
    return windBottom ? windBottom->main : spareBottom_.main;
}
engine::ParticleMainModule& PlayerParticlesController::TopWind() { return windTop ? windTop->main : spareTop_.main; }

bool PlayerParticlesController::InAir() const {
    auto* r = _characterControl.Get();
    return r && r->inAir;
}

void PlayerParticlesController::PlayWindParticles() {
    windRequested_ = true;
    if (windTop) windTop->Play();
    if (windBottom) windBottom->Play();
}

void PlayerParticlesController::StopWindParticles() {
    windRequested_ = false;
    if (windTop) windTop->Stop();
    if (windBottom) windBottom->Stop();
}

bool PlayerParticlesController::windPlaying() const {
    if (windTop) return windTop->isEmitting();
    if (windBottom) return windBottom->isEmitting();
    return windRequested_;
}

// Play is not called again on a system that is already playing, so repeated calls do not disturb
// running dust.
void PlayerParticlesController::PlayDustParticles() {
    dustRequested_ = true;
    for (auto& p : *curDust)
        if (p && !p->isPlaying()) p->Play(true);
}

void PlayerParticlesController::StopDustParticles() {
    dustRequested_ = false;
    // Stop emitting only: live dust fades out on its own.
    for (auto& p : *curDust)
        if (p) p->Stop(true, engine::ParticleStopBehavior::StopEmitting);
}

// The first system set in the current list speaks for the whole list.
bool PlayerParticlesController::dustPlaying() const {
    for (auto& p : *curDust)
        if (p) return p->isEmitting();
    return dustRequested_;
}

// One number drives lifetime, size and opacity together: 0.25 gives sizes from 0.25 to 1 at full
// opacity, 0.05 gives 0.05 to 0.2 at opacity 0.4. Below 0.125 the dust turns transparent, and at 0
// it has no size. Boosted dust is not touched.
void PlayerParticlesController::setDustLifetime(float life) {
    dustLifetime_ = life;
    for (auto& p : dustRegular) {
        if (!p) continue;
        p->main.startLifetime = engine::MinMaxFloat(life);
        p->main.startSizeMin = engine::Vec3(life);
        p->main.startSizeMax = engine::Vec3(4.f * life);
        p->main.SetStartColor(engine::Color(1.f, 1.f, 1.f, engine::math::Clamp01(8.f * life)));
    }
}

void PlayerParticlesController::SwitchToBoostedDust() {
    _switchedToBoost = true;
    // Stops the list in use, so it has to run before curDust is moved; afterwards the old list
    // could no longer be reached through the pointer.
    StopDustParticles();
    curDust = &dustBoosted;
    TopWind().startSizeMin.x = TopWind().startSizeMax.x = 1.2f;
    BottomWind().startSizeMin.x = BottomWind().startSizeMax.x = 1.2f;
    if (!InAir()) PlayDustParticles();
}

void PlayerParticlesController::SwitchToRegularDust() {
    _switchedToBoost = false;
    StopDustParticles();
    curDust = &dustRegular;
    TopWind().startSizeMin.x = TopWind().startSizeMax.x = 0.6f;
    BottomWind().startSizeMin.x = BottomWind().startSizeMax.x = 0.3f;
    if (!InAir()) PlayDustParticles();
}

void PlayerParticlesController::EmitDamage(bool isRight) {
    engine::ParticleSystem* p = (isRight ? partsDamageRight : partsDamageLeft).Get();
    if (!p) return;
    p->Stop();
    if (!partMatExplosive.empty()) {
        // One random index picks from both lists, so an explosive material is shown with the text
        // at the same place in its list.
        int a = engine::Random::Range(0, static_cast<int>(partMatExplosive.size()));
        p->material = partMatExplosive[static_cast<size_t>(a)];
        // The text materials line up with the explosive ones; a shorter list leaves the text as it is.
        if (!p->subEmitters.empty() && p->subEmitters[0].system && static_cast<size_t>(a) < partMatText.size())
            p->subEmitters[0].system->material = partMatText[static_cast<size_t>(a)];
    }
    p->Play();
}

engine::Vec3 PlayerParticlesController::GetDamageEmiterPosition(bool isRight) const {
    engine::ParticleSystem* p = (isRight ? partsDamageRight : partsDamageLeft).Get();
    // Where the emitter is drawn (skulls fly from it on screen).
    return engine::DrawnPose::Position(p ? p->transform() : transform());
}

void PlayerParticlesController::emitFlyTrails(bool isEmit) {
    for (auto& t : flyTrails)
        if (t) t->emitting = isEmit;
}

void PlayerParticlesController::emitLandParticles() {
    if (landParts) landParts->Emit(150);
}

void PlayerParticlesController::PlayVictory() {
    if (indx < 0 || static_cast<size_t>(indx) >= victoryParticle.size()) {
        // Each call takes the next system; content ships three for the finish's three calls.
        if (static_cast<size_t>(indx) == victoryParticle.size())
            engine::Log::Warning("PlayerParticlesController: '{}' has {} victory systems; call {} finds none",
                                 gameObject()->name, victoryParticle.size(), indx + 1);
        // Counted past the end too, so the warning above appears once: with three systems the
        // fourth call warns and the fifth is silent.
        ++indx;
        return;
    }
    if (engine::ParticleSystem* p = victoryParticle[static_cast<size_t>(indx)].Get()) {
        // Detached from the runner, so the burst no longer moves with it.
        p->transform().SetParent(nullptr, true);
        p->Play();
    }
    ++indx;
}

}  // namespace game
