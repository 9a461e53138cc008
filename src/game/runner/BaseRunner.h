// The physics runner shared by the player's runner and the bots: a body that runs along +z on
// its own, steered by a heading, stays on or falls to the ground and measures its progress to
// the finish. The base owns the fixed-step pipeline; subclasses decide speed, rotation and what
// happens at start, landing, take-off, death and the finish.
#pragma once
#include <map>

#include "engine/content/SettingsBinder.h"
#include "engine/core/Component.h"
#include "engine/core/Guid.h"
#include "engine/core/Math.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "game/runner/PlayerAnimator.h"
#include "game/runner/PlayerCharModel.h"
#include "game/runner/PlayerParticlesController.h"

namespace game {

class BaseRunner : public engine::Component {
public:
    using Vec3 = engine::Vec3;

    float speed = 50.f;
    float speedUpvel = 300.f;
    float limitSpeedInGround = 110.f;
    float limitVelocityForward = 6.f;
    float globalAngle = 0.f;
    bool isFinished = false;
    bool isDead = false;
    bool isRun = false;
    bool inAir = false;
    bool _isInvincible = false;
    float velocityForward = 0.5f;
    bool IsMainPlayer = false;
    bool isOnBridge = false;
    engine::Guid Id;
    engine::Ref<engine::Rigidbody> rigidbody;
    float maxVirtualSpeed = 0.f;
    Vec3 LastVelocity{0.f};
    float distanceModelFromeGround = 2.5f;
    float limitSpeed = 180.f;
    Vec3 direction{0.f};
    bool IgnoreYVelocityClamp = false;
    bool LockYVelocity = false;
    engine::Ref<engine::Transform> _model;
    engine::Ref<engine::GameObject> raceLabel;
    engine::Ref<PlayerCharModel> _playerCharModelmodel;
    engine::Ref<PlayerAnimator> playerAnimator;
    engine::Ref<PlayerParticlesController> particlesController;
    float multiplyerGravityInAir = 0.f;
    Vec3 velocity{0.f};
    float offX = 0.f, offZ = 0.f;
    Vec3 _startPosition{0.f}, _finishPosition{0.f};
    float _startDistance = 0.f;
    bool resurrected = false;
    Vec3 _lastHitNormal{0.f};
    bool isJumped = false;
    float zSpeed = 0.f;
    float _wayCompleteness = 0.f;
    std::map<engine::Guid, float> innerZVelocityModifiers;
    float timerFall = 5.f;
    float limitTimerFall = 5.f;
    bool isSetOnGround = true;
    int _groundMask = 0;
    float checkGroundHeight = 10.f;
    bool useGroundNormalAngle = false;
    float runnerCheckGroundMinYVelocity = 1.f;
    // Vertical speed at or below which the fall timer counts down (kFallSpeed unless content
    // sets it). Bots use a gentler one: with the race's gravity a body needs 3.7 s of falling to
    // reach kFallSpeed, so a bot off the track would tumble for seconds, far under the track.
    float fallTimerSpeed = kFallSpeed;
    // Times this runner was carried backwards (against the race) while running: a diagnostic the
    // race report shows, since a runner that ends up going backwards has been thrown by a fault.
    int backwardThrows = 0;
    // Seconds this runner has run without getting kStallProgress further along the track.
    float _stallTimer = 0.f;
    float _stallBestZ = 0.f;

    // Height above the ground hit at which a runner is placed by the start snap.
    static constexpr float kGroundSnapHeight = 6.3f;
    // Vertical speed at or below which the fall timer counts down.
    static constexpr float kFallSpeed = -110.f;
    // A running runner that gets no further than kStallProgress along the track in kStallSeconds
    // is trapped (standing in a shallow gap on the land under the track, held by a block): it
    // dies and comes back behind, as from a fall, so no race can hold a runner for ever.
    static constexpr float kStallSeconds = 6.f;
    static constexpr float kStallProgress = 1.f;
    // Backward speed along z above which a running runner counts as carried backwards.
    static constexpr float kBackwardSpeed = 10.f;
    // Steepest surface a runner stands on (ramps are 15°). A steeper face met by a probe (a
    // ramp's end, the side of a box) is not ground: pressing along its normal would throw the
    // runner off it, backwards off a ramp's end.
    static constexpr float kMaxGroundSlopeDegrees = 50.f;
    static bool IsWalkable(Vec3 normal);

    // How long the model detached at death (the ragdoll) stays in the scene: the fall and the
    // respawn wait are seen, then it goes.
    static constexpr float kDetachedModelSeconds = 6.f;
    virtual bool Die();
    // The runners that steer themselves (the player's and the bots') are held to kStallSeconds; a
    // runner moved only by what others give its body is not.
    virtual bool GuardsAgainstStalls() const { return false; }
    virtual void CalculateOther() {}
    virtual void OnTriggerEnterOther(engine::Collider&) {}
    virtual void StopOnFinish() = 0;

    // Waits for the next fixed step, then zeroes the body's vertical velocity.
    void ResetVerticalVelocity();
    void SmoothDisableDrag();
    void CheckIsInAir();

    // Σ of innerZVelocityModifiers.
    float ZModifiersSum() const;
    // (n.x, n.z) turned by the heading: the up vector the model takes over ground with normal n.
    static Vec3 HeadingAlignedNormal(Vec3 n, float angleDegrees);

    void Bind(engine::SettingsBinder& b) override;
    void Start() override;
    void FixedUpdate() override;
    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;
    // Track objects that keep per-runner state drop this runner's entries.
    void OnDestroy() override;

protected:
    virtual void OnStart() = 0;
    virtual void CalculateRotation() = 0;
    virtual void OnLanding() = 0;
    virtual void OnJump() = 0;
    virtual void CalculateSpeed() = 0;
    virtual void OnRunnerUpdate() = 0;

    void checkStack();
    void CopyFromAnother(const BaseRunner& other);

    engine::LayerMask groundMask() const { return engine::LayerMask(static_cast<uint32_t>(_groundMask)); }
    // The normal the subclasses' ground term presses along: `_lastHitNormal` (flattened unless
    // LockYVelocity), and nothing while airborne.
    Vec3 GroundTermNormal() const;
    // Sets the model's up vector (and optionally zeroes its local yaw) from a ground normal.
    void AlignModel(Vec3 hitNormal);
    // The way completeness of this runner at `z` along the track.
    float ProgressAt(float z) const;

private:
    void UpdateProgress();
    void ControlStep();
    void LandingProbe();
    void GroundNormalProbe();
    void ModelAlignment();
    void CountBackwardMotion(float vz);
    void CheckStall();

    bool _movingBackward = false;
};

}  // namespace game
