// The computer-controlled runner: its pace follows the player's speed (rubber-banding), it
// steers by scanning a fan of directions every frame, teleports and boosts when far behind,
// turns ghost further back, dies on obstacles, hazards, kicks and stomps, and is replaced by a
// fresh bot behind the player once the player is far enough ahead.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/content/SettingsBinder.h"
#include "engine/core/Curve.h"
#include "engine/core/Guid.h"
#include "engine/physics/Collision.h"
#include "engine/routine/Routine.h"
#include "game/bots/BotAgentOverrideSettings.h"
#include "game/bots/BotAgentSettings.h"
#include "game/bots/BotSteering.h"
#include "game/runner/BaseRunner.h"

namespace game {

class PlayerRunner;
class PlayerPathWriter;
struct BotBirth;

class BotRunner : public BaseRunner {
    ENGINE_COMPONENT(BotRunner)
public:
    float botSpeedDifference = 0.f;
    float playerSpeed = 0.f;
    bool canRespawn = true;
    engine::Ref<engine::GameObject> hitTextTutorial;
    engine::TemplateRef _botDeathParticle;
    float startDirection = 0.f;
    float minPlayerDistance = -60.f;
    float maxPlayerDistance = 60.f;
    engine::Ref<engine::GameObject> hitArrow;
    engine::Ref<engine::Transform> _ragdoll;
    float _distanceToMainPlayer = 0.f;
    float _respawnBoost = 0.f;
    bool _ghostMode = false;
    bool _canUseTeleport = true;
    bool _isKickPending = false;
    float _startSpeedDiff = 0.f;
    // The floating race-position label; the race counter writes its text.
    engine::Ref<engine::GameObject> racePositionText;
    Vec3 lastVelocity{0.f};
    Vec3 _moveDirection{0.f, 0.f, 1.f};
    engine::Curve speedCurve = engine::Curve::Constant(1.f);

    // Steering state and settings.
    BotAgentSettings _baseAgentSettings;
    std::vector<Vec3> _scanDirections;
    std::vector<Vec3> _calculatedDirections;
    std::vector<float> _targets;
    std::vector<float> _obstacles;
    Vec3 _baseDirection{0.f};
    Vec3 targetDirection{0.f};
    engine::Quat _inAirAngle{1.f, 0.f, 0.f, 0.f};
    BotAgentSettings agent;
    Vec3 safeDirection{0.f};

    std::optional<engine::Guid> currentMagnetizerId;

    // Counts kept for the race report (not part of the bot's behaviour).
    int teleports = 0;
    int deaths = 0;
    int respawns = 0;
    // The name of the bot placed in the level; its replacements keep it.
    std::string raceName;
    // Dead and waiting for the player to get far enough ahead for a replacement: the race still
    // ranks it at the progress it died with.
    bool awaitingReplacement = false;
    // Game time of the last death (when its detached model's time started).
    float _diedAt = 0.f;
    // The bot as built from its template, for re-arming it when it is reused (BotPool).
    std::shared_ptr<const BotBirth> _birth;

    void startRun(bool fromAir);
    void directedPunch(Vec3 direct, bool spawnDeathParticles);
    void OnKill(bool isAddForce, bool showDeathParticle);
    void ApplyNewSettings(const BotAgentOverrideSettings& settings);
    void RestoreBaseSettings();

    bool Die() override;
    // A bot paced down to a standstill (on a player who stands, braked by its catch-up boost far
    // ahead of the player, or waiting ahead of a fallen player's return) is waiting, not trapped.
    bool GuardsAgainstStalls() const override;
    static constexpr float kStallPace = 5.f;
    void StopOnFinish() override;
    void CalculateOther() override;
    void OnTriggerEnterOther(engine::Collider& other) override;

    void Bind(engine::SettingsBinder& b) override;
    void Awake() override;
    void Update() override;
    void OnCollisionEnter(const engine::Collision& collision) override;

    // The steering step of one frame (scan, then choice); public so tests and the benchmark can
    // drive it without a frame.
    void CalculateAI();
    void ChooseDirection();
    // What the steering scan needs to know about this bot now.
    BotSteering::Pose ScanPose() const;
    // How many times the field's batch has been cast: a frame that finds every request and the
    // world as the last cast saw them takes that cast's answers instead.
    static uint64_t ScanBatchesCast() { return s_scanBatchesCast; }

    float CalculateDistanceToMainPlayer() const;
    Vec3 CalculateCohesion(Vec3 force) const;
    // The player's runner through the race session, or null.
    static PlayerRunner* MainPlayer();
    // Whether the field's pace is bound to this player's published speed (else 400).
    static bool PacesOn(const PlayerRunner& player);
    // Whether the two runners' trigger capsules overlap.
    static bool TriggerVolumesTouch(const BaseRunner& a, const BaseRunner& b);
    // A free place on safe ground across the track at `at`.z, for replacements and teleports:
    // bots that die together would otherwise come back inside each other. `at` itself when no
    // lane is free.
    static Vec3 SpreadAcrossTrack(const PlayerPathWriter& path, Vec3 at);
    static constexpr int kSpreadLanes = 3;
    static constexpr float kSpreadLaneWidth = 1.6f;
    static constexpr float kSpreadMargin = 1.f;      // safe ground this far to either side too
    static constexpr float kSpreadClearance = 1.2f;  // nobody within this radius
    static constexpr float kSpreadRunUp = 25.f;      // no obstacle this far ahead of a spread lane
    static constexpr float kSpreadRunUpHalfWidth = 0.9f;
    // Seconds a death effect lives (its burst is well over by then).
    static constexpr float kDeathParticleSeconds = 3.f;

protected:
    void OnStart() override;
    void CalculateRotation() override;
    void OnLanding() override;
    void OnJump() override;
    void CalculateSpeed() override;
    void OnRunnerUpdate() override;

private:
    // The wanted direction toward the track's next narrow or shifted piece (BotSteering::
    // PieceAhead), refreshed every few fixed steps; zero when the line ahead is on ground.
    // Followed while no magnetizer zone gives a target.
    engine::Vec3 pieceDirection_{0.f};
    int pieceProbeStep_ = 0;
    static constexpr int kPieceProbeSteps = 4;
    static constexpr float kPieceReach = 150.f;
    void ProbePieceAhead();
    // What the death about to be asked of Die comes from (for its debug log); none for a fall.
    const char* dyingOf_ = nullptr;
    static inline uint64_t s_scanBatchesCast = 0;
    // The velocity the bot crossed the line with, which its stop eases down from.
    engine::Vec3 finishVelocity_{0.f};
    // Answers this bot's scan from the frame's batch of every bot's scans (one batched parallel
    // query); false when the batch cannot answer it exactly (the bot, its settings or anything
    // the queries see changed since), and the bot scans alone.
    bool ScanFromFrameBatch(const BotSteering::Pose& pose);
    void StartAI();
    void Boost(float boost, float additionalTime, float power);
    // The bot stands on its ground, where a brake may stop it: ground within a short reach below
    // the body's centre (it stands 1 above its feet; a bot running off the end of a raised piece
    // is airborne without having jumped), its feet not below that ground's surface and the body
    // not coming down onto it, outside a no-fly zone's hold-down.
    bool StandsOnItsGround() const;
    // The share of its pace the bot keeps while it waits ahead of a player out of the race.
    float WaitShare() const;
    static constexpr float kUnderfootReach = 1.6f;
    // Feet this far into the ground still count as standing (a resting body's contact depth).
    static constexpr float kStandingSink = 0.1f;
    // Coming down onto the ground faster than this is still landing.
    static constexpr float kStandingApproachSpeed = 2.f;
    // Held at a standstill on its ground: planted (x and z frozen), so nothing it stands against
    // pushes it away; released the step its pace comes back or it leaves its ground.
    void Plant(bool planted);
    bool _planted = false;
    void Teleport();
    void ControlGhostMode();
    void CopyFromAnother(const BotRunner& control);
    void SpawnDeathParticle();
    void ThrowRagdoll(Vec3 velocity);
    engine::Routine RespawnRoutine();
    engine::Routine TeleportLock();
    engine::Routine Kick(bool isRight);
    // The player's runner touches this bot: the kick, unless the bot is in the air or kicked.
    void TouchedByPlayer(float otherX);
};

}  // namespace game
