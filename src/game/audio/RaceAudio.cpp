/*
 * Plays the race's sounds by comparing the runner's state with a copy kept from the frame before:
 * a flag that has just changed is an event and sounds once. Pickups and button clicks arrive
 * through static hooks instead, set in OnEnable and taken back in OnDisable. Update also drives
 * two continuous sounds, the footstep timer and the engine loop, from the runner's horizontal
 * speed. Music is chosen once, in Start.
 */
#include "game/audio/RaceAudio.h"

#include <cmath>

#include "engine/content/SettingsBinder.h"
#include "engine/physics/Rigidbody.h"
#include "engine/time/Time.h"
#include "engine/ui/Button.h"
#include "game/audio/GameSounds.h"
#include "game/race/LevelManager.h"
#include "game/race/PlayerRespawn.h"
#include "game/runner/PlayerRunner.h"
#include "game/track/VehicleHelper.h"
#include "game/ui/UIManager.h"
#include "game/ui/VictoryScreen.h"

namespace game {

namespace {
// Kept outside the component so that it outlives a level reload; a member would forget the track
// and restart the music.
int g_musicTrack = -1;
}

void RaceAudio::Bind(engine::SettingsBinder& b) { b("strideLength", strideLength)("musicFade", musicFade); }

// Asks the engine first, so music that has stopped reads as -1 and Start begins it again even for
// the same track.
int RaceAudio::playingMusicTrack() { return engine::Audio::musicPlaying() ? g_musicTrack : -1; }

void RaceAudio::Awake() { GameSounds::Preload(); }

void RaceAudio::OnEnable() {
    PickupStats::onAdd = &RaceAudio::OnPickup;
    engine::Button::anyClick = [](engine::Button&) { GameSounds::Play2D(Sfx::UiTap); };
}

void RaceAudio::OnDisable() {
    // A handler that other code has installed since is left in place.
    if (PickupStats::onAdd == &RaceAudio::OnPickup) PickupStats::onAdd = nullptr;
    engine::Button::anyClick = nullptr;
}

void RaceAudio::Start() {
    const int level = LevelManager::Instance ? LevelManager::Instance->CurrentLevel() : 0;
    const int track = GameSounds::MusicTrackForLevel(level);
    // The music runs on across reloads of the same group; a new group crosses over.
    if (track != playingMusicTrack()) {
        engine::Audio::PlayMusic(std::make_unique<engine::LoopingClipStream>(GameSounds::Music(track)), musicFade);
        g_musicTrack = track;
    }
}

// Static, as the hook is a plain function, so the runner is looked up through the session.
// Breakages play at a fixed point and stay behind; boosts follow the runner.
void RaceAudio::OnPickup(PickupStats::Kind kind) {
    PlayerRespawn* session = PlayerRespawn::Instance.Get();
    PlayerRunner* p = session ? session->currentPlayer.Get() : nullptr;
    if (!p) return;
    engine::Transform& t = p->transform();
    switch (kind) {
        case PickupStats::Coin:
            GameSounds::PlayCoin(t.position());
            break;
        case PickupStats::RingBoost:
            GameSounds::PlayOn(Sfx::Ring, t);
            break;
        case PickupStats::PlayerBoost:
            GameSounds::PlayOn(Sfx::Boost, t);
            break;
        case PickupStats::WindZoneBonus:
            GameSounds::PlayOn(Sfx::Wind, t);
            break;
        case PickupStats::SpringJumper:
            GameSounds::PlayOn(Sfx::Spring, t);
            break;
        case PickupStats::RocketBonus:
            GameSounds::PlayOn(Sfx::Rocket, t);
            break;
        case PickupStats::LocalTouchImpulse:
            GameSounds::Play(Sfx::PileBreak, t.position());
            break;
        case PickupStats::BreakWindow:
            GameSounds::Play(Sfx::GlassBreak, t.position());
            break;
        case PickupStats::DestructableObjects:
            GameSounds::Play(Sfx::PileBreak, t.position());
            break;
        case PickupStats::VehicleController:  // the engine loop starts from the driving state in Update
        case PickupStats::Count:
            break;
    }
}

void RaceAudio::Update() {
    PlayerRespawn* session = PlayerRespawn::Instance.Get();
    PlayerRunner* p = session ? session->currentPlayer.Get() : nullptr;
    if (!p) return;
    if (watched_.Get() != p) {
        // A new runner after a death is a respawn; the first one of the level is not.
        if (watched_ || wasDead_) GameSounds::PlayOn(Sfx::Respawn, p->transform());
        // Taking over the new runner's flags keeps the checks below from seeing a change between
        // two different runners, such as a landing because the old one died in the air.
        watched_ = p;
        wasRun_ = p->isRun;
        wasInAir_ = p->inAir;
        wasDead_ = p->isDead;
        wasFinished_ = p->isFinished;
        stepTimer_ = 0.f;
    }
    // started_ is not cleared on a respawn, so a later runner setting off stays silent.
    if (p->isRun && !wasRun_ && !started_) {
        started_ = true;
        GameSounds::Play2D(Sfx::Start);
    }
    if (!p->inAir && wasInAir_ && p->isRun && !p->isDead) GameSounds::PlayOn(Sfx::Landing, p->transform());
    // Played at a point, so the sound does not depend on the dead runner's transform.
    if (p->isDead && !wasDead_) GameSounds::Play(Sfx::Death, p->transform().position());
    if (p->isFinished && !wasFinished_) GameSounds::Play2D(Sfx::FinishLine);
    wasRun_ = p->isRun;
    wasInAir_ = p->inAir;
    wasDead_ = p->isDead;
    wasFinished_ = p->isFinished;
    Footsteps(*p);
    Vehicle(*p);

    if (UIManager* ui = UIManager::Get())
        if (VictoryScreen* v = ui->GetScreen<VictoryScreen>()) {
            engine::Canvas* c = v->domainCanvas.Get();
            const bool shown = c && c->gameObject()->activeInHierarchy();
            if (shown && !victoryShown_) GameSounds::Play2D(Sfx::Victory);
            victoryShown_ = shown;
        }
}

void RaceAudio::Vehicle(PlayerRunner& p) {
    // A wreck is counted when the obstacle takes the vehicle instead of the runner's life; the
    // count restarts with each level.
    const int wrecks = PickupStats::Wrecks();
    if (wrecks > wrecksHeard_) GameSounds::Play(Sfx::Crash, p.transform().position());
    // Stored even when the count falls: going from 2 back to 0 lets the next level's first wreck
    // count as new.
    wrecksHeard_ = wrecks;

    VehicleHelper* helper = p.vehicleHelper.Get();
    const bool driving = helper && helper->IsVehicleActive && !p.isDead && !p.isFinished;
    if (!driving) {
        if (engine::Audio::IsPlaying(engineVoice_)) engine::Audio::Stop(engineVoice_);
        engineVoice_ = {};
        return;
    }
    // Also brings the loop back if its voice was lost while driving, which its low priority of 2
    // makes possible when the pool is full.
    if (!engine::Audio::IsPlaying(engineVoice_))
        engineVoice_ = GameSounds::Loop(Sfx::VehicleEngine, p.transform(), 0.8f);
    // The engine note climbs with the speed the vehicle lets the runner reach.
    engine::Rigidbody* body = p.rigidbody.Get();
    const engine::Vec3 v = body ? body->velocity() : engine::Vec3(0.f);
    // Height is left out, so a fall does not raise the note. At 45 units per second pace is 0.5
    // and the pitch 1.15; from 90 up it stays at 1.5.
    const float pace = std::clamp(std::sqrt(v.x * v.x + v.z * v.z) / 90.f, 0.f, 1.f);
    engine::Audio::SetPitch(engineVoice_, 0.8f + 0.7f * pace);
}

void RaceAudio::Footsteps(PlayerRunner& p) {
    if (!p.isRun || p.inAir || p.isDead || p.isFinished) {
        // With the timer at zero, the first step after landing or setting off sounds at once.
        stepTimer_ = 0.f;
        return;
    }
    engine::Rigidbody* body = p.rigidbody.Get();
    const engine::Vec3 v = body ? body->velocity() : engine::Vec3(0.f);
    const float speed = std::sqrt(v.x * v.x + v.z * v.z);
    if (speed < 1.f) return;
    stepTimer_ -= engine::Time::deltaTime();
    if (stepTimer_ > 0.f) return;
    // Faster running: quicker, louder and a little brighter steps, left and right a touch apart.
    stepTimer_ = std::clamp(strideLength / speed, 0.12f, 0.5f);
    const float pace = std::clamp(speed / 60.f, 0.f, 1.f);
    const float pitch = (++stepCount_ % 2 ? 0.94f : 1.04f) * (0.9f + 0.25f * pace);
    GameSounds::PlayOn(Sfx::Footstep, p.transform(), pitch, 0.6f + 0.4f * pace);
}

}  // namespace game
