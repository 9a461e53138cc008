/*
 * Keeps one process-wide copy of the player's settings, backed by the preference store. Current
 * fills that copy through Load at first use, and Set replaces it, writes it to the store and then
 * calls Apply. Apply pushes the values to audio, particles and the renderer, whereas steering and
 * reduced motion are read from the copy by whoever asks. Values from the store and values given to
 * Set both pass through Clamped first.
 */
#include "game/settings/GameSettings.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/audio/Audio.h"
#include "engine/core/Engine.h"
#include "engine/core/LaunchOptions.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderSystem.h"

namespace game {

namespace {

// Empty means not loaded yet. Reload empties it again, so a reference obtained from Current must
// not be kept across that call.
std::optional<GameSettings>& Loaded() {
    static std::optional<GameSettings> s;
    return s;
}

// Clamping alone would let NaN through, since its comparisons are all false; NaN and infinities
// take the fallback instead.
float Range(float v, float lo, float hi, float fallback) { return std::isfinite(v) ? std::clamp(v, lo, hi) : fallback; }

constexpr const char* kEffectsOn = "settings.effectsOn";
constexpr const char* kEffectsVolume = "settings.effectsVolume";
constexpr const char* kMusicOn = "settings.musicOn";
constexpr const char* kMusicVolume = "settings.musicVolume";
constexpr const char* kSteering = "settings.steering";
constexpr const char* kReducedMotion = "settings.reducedMotion";
constexpr const char* kRenderScale = "settings.renderScale";
constexpr const char* kParticles = "settings.particles";

}  // namespace

GameSettings GameSettings::Clamped() const {
    const GameSettings d;
    GameSettings c = *this;
    c.effectsVolume = Range(effectsVolume, 0.f, 1.f, d.effectsVolume);
    c.musicVolume = Range(musicVolume, 0.f, 1.f, d.musicVolume);
    c.steering = Range(steering, 0.5f, 2.f, d.steering);
    // The automatic marker 0 lies outside 0.5..1 and clamping would turn it into a fixed 0.5, so
    // it is passed over. A set 0.3 becomes 0.5, and NaN falls back to automatic.
    if (!autoRenderScale()) c.renderScale = Range(renderScale, 0.5f, 1.f, d.renderScale);
    c.particles = Range(particles, 0.25f, 1.f, d.particles);
    return c;
}

GameSettings GameSettings::Load() {
    using engine::Prefs;
    // The member initialisers double as the defaults for keys the store lacks.
    const GameSettings d;
    GameSettings s;
    s.effectsOn = Prefs::GetInt(kEffectsOn, d.effectsOn ? 1 : 0) != 0;
    s.effectsVolume = Prefs::GetFloat(kEffectsVolume, d.effectsVolume);
    s.musicOn = Prefs::GetInt(kMusicOn, d.musicOn ? 1 : 0) != 0;
    s.musicVolume = Prefs::GetFloat(kMusicVolume, d.musicVolume);
    s.steering = Prefs::GetFloat(kSteering, d.steering);
    s.reducedMotion = Prefs::GetInt(kReducedMotion, d.reducedMotion ? 1 : 0) != 0;
    s.renderScale = Prefs::GetFloat(kRenderScale, d.renderScale);
    s.particles = Prefs::GetFloat(kParticles, d.particles);
    // Sound settings are left as stored, because they affect neither the race nor the picture.
    if (engine::LaunchOptions::Get().headless) {
        // A headless race must be the same race (and picture) on every machine.
        s.steering = d.steering;
        s.reducedMotion = d.reducedMotion;
        s.renderScale = d.renderScale;
        s.particles = d.particles;
    }
    return s.Clamped();
}

GameSettings& GameSettings::Current() {
    auto& l = Loaded();
    if (!l) l = Load();
    return *l;
}

void GameSettings::Reload() { Loaded().reset(); }

void GameSettings::Set(const GameSettings& value) {
    using engine::Prefs;
    // A clamped copy is taken first, so passing the object returned by Current is fine.
    const GameSettings s = value.Clamped();
    // Must come before Apply, which takes its values from Current and not from a parameter.
    Loaded() = s;
    Prefs::SetInt(kEffectsOn, s.effectsOn ? 1 : 0);
    Prefs::SetFloat(kEffectsVolume, s.effectsVolume);
    Prefs::SetInt(kMusicOn, s.musicOn ? 1 : 0);
    Prefs::SetFloat(kMusicVolume, s.musicVolume);
    Prefs::SetFloat(kSteering, s.steering);
    Prefs::SetInt(kReducedMotion, s.reducedMotion ? 1 : 0);
    Prefs::SetFloat(kRenderScale, s.renderScale);
    Prefs::SetFloat(kParticles, s.particles);
    (void)Prefs::Save();  // a failure is logged by the store; the settings still apply
    Apply();
}

float GameSettings::EffectiveRenderScale() const {
    if (!autoRenderScale()) return renderScale;
    // The renderer's own scale is used only once it is initialized; until then automatic reports
    // full size.
    if (engine::Engine::HasCurrent())
        if (auto* r = engine::Engine::Current().GetSystem<engine::RenderSystem>(); r && r->initialized())
            return r->renderScale();
    return 1.f;
}

void GameSettings::Apply() {
    const GameSettings& s = Current();
    engine::Audio::SetGroupMuted(engine::AudioGroup::Effects, !s.effectsOn);
    engine::Audio::SetGroupGain(engine::AudioGroup::Effects, s.effectsVolume);
    engine::Audio::SetGroupMuted(engine::AudioGroup::Music, !s.musicOn);
    engine::Audio::SetGroupGain(engine::AudioGroup::Music, s.musicVolume);
    engine::ParticleSystem::SetDensity(s.particles);
    // Without a running engine the render scale is skipped, but the audio and particle values
    // above are still set.
    if (engine::Engine::HasCurrent())
        if (auto* r = engine::Engine::Current().GetSystem<engine::RenderSystem>())
            r->SetRenderScale(s.autoRenderScale() ? engine::RenderSystem::kAutoRenderScale : s.renderScale);
}

}  // namespace game
