/*
 * Moves a runner one fixed step at a time and keeps its ground, fall and stall state. FixedUpdate
 * records velocity and progress, lets ControlStep call the subclass hooks, push the body and probe
 * the ground, then tests for long falls and stalls that end in Die. The inAir flag links the
 * parts: checkStack sets it on take-off, a ground trigger or LandingProbe clears it, and it
 * decides which probe runs. Start must come first, since it builds the mask that groundMask()
 * returns.
 */
#include "game/runner/BaseRunner.h"

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/physics/Physics.h"
#include "engine/physics/RaycastHit.h"
#include "engine/routine/Routine.h"
#include "engine/time/Time.h"
#include "game/track/RingBoost.h"
#include "game/ui/Utilities.h"

namespace game {

using engine::Physics;
using engine::RaycastHit;
using engine::Vec3;
namespace math = engine::math;

void BaseRunner::Bind(engine::SettingsBinder& b) {
    b("speed", speed)("speedUpvel", speedUpvel)("limitSpeedInGround", limitSpeedInGround)(
        "limitVelocityForward", limitVelocityForward)("globalAngle", globalAngle)("velocityForward", velocityForward)(
        "rigidbody", rigidbody)("maxVirtualSpeed", maxVirtualSpeed)(
        "distanceModelFromeGround", distanceModelFromeGround)("limitSpeed", limitSpeed)("_model", _model)(
        "raceLabel", raceLabel)("_playerCharModelmodel", _playerCharModelmodel)("playerAnimator", playerAnimator)(
        "particlesController", particlesController)("multiplyerGravityInAir", multiplyerGravityInAir)(
        "timerFall", timerFall)("limitTimerFall", limitTimerFall)("isSetOnGround", isSetOnGround)(
        "checkGroundHeight", checkGroundHeight)("useGroundNormalAngle", useGroundNormalAngle)(
        "runnerCheckGroundMinYVelocity", runnerCheckGroundMinYVelocity)("fallTimerSpeed", fallTimerSpeed);
}

Vec3 BaseRunner::HeadingAlignedNormal(Vec3 n, float angleDegrees) {
    engine::Vec2 r = Utilities::rotateVector2({n.x, n.z}, angleDegrees);
    return {r.x, n.y, r.y};
}

// The limit is scaled by the vector's length, so the normal need not be a unit one. cos 50° is
// about 0.64: a 15° ramp (0.97) passes, a vertical face (0) does not. The n.y > 0 test rejects a
// zero vector, for which 0 >= 0 would hold.
bool BaseRunner::IsWalkable(Vec3 n) {
    static const float minUp = std::cos(kMaxGroundSlopeDegrees * math::kDeg2Rad);
    return n.y >= minUp * glm::length(n) && n.y > 0.f;
}

Vec3 BaseRunner::GroundTermNormal() const {
    // In the air there is no ground to press along: the last normal seen is stale there.
    if (inAir && !LockYVelocity) return Vec3(0.f);
    Vec3 n = _lastHitNormal;
    // Level ground flattens to zero, so only a slope's horizontal part is left to press along.
    if (!LockYVelocity) n.y = 0.f;
    return n;
}

float BaseRunner::ZModifiersSum() const {
    float sum = 0.f;
    for (const auto& [id, v] : innerZVelocityModifiers) sum += v;
    return sum;
}

void BaseRunner::AlignModel(Vec3 hitNormal) {
    engine::Transform* model = _model.Get();
    if (!model) return;
    Vec3 up = math::Normalized(HeadingAlignedNormal(hitNormal, globalAngle));
    if (glm::dot(up, up) < 0.5f) return;
    // Setting an up vector is the rotation that carries world up onto it (no yaw of its own).
    model->SetRotation(math::FromToRotation(math::kUp, up));
    if (useGroundNormalAngle) {
        Vec3 e = model->localEulerAngles();
        model->SetLocalEulerAngles({e.x, 0.f, e.z});
    }
}

void BaseRunner::Start() {
    _groundMask = 1 << engine::LayerMask::NameToLayer("Ground");
    if (isSetOnGround) {
        RaycastHit hit;
        if (Physics::Raycast(transform().position(), -math::kUp, hit, 600.f, groundMask())) {
            transform().SetPosition(hit.point + math::kUp * kGroundSnapHeight);
            AlignModel(hit.normal);
        }
    }
    Id = engine::Guid::NewGuid();
    OnStart();
}

void BaseRunner::FixedUpdate() {
    engine::Rigidbody* body = rigidbody.Get();
    if (isRun && body) LastVelocity = body->velocity();
    if (isRun && body && !isDead && !isFinished) CountBackwardMotion(LastVelocity.z);
    if (!isDead) {
        if (!isFinished) UpdateProgress();
        if (isRun && body) {
            ControlStep();
            ModelAlignment();
            if (auto* cm = _playerCharModelmodel.Get()) cm->inAir = inAir;
            // A long fast fall (off the track) kills the runner.
            if (body->velocity().y <= fallTimerSpeed) {
                // Only an unbroken fall counts, as a single slower step restores limitTimerFall.
                // If Die refuses, the timer stays below zero and the next such step tries again.
                timerFall -= engine::Time::fixedDeltaTime();
                if (timerFall < 0.f) Die();
            } else {
                timerFall = limitTimerFall;
            }
            if (GuardsAgainstStalls())
                CheckStall();
            else
                _stallTimer = 0.f;
        } else {
            // Time spent not running is no stall; the zero timer makes CheckStall take a fresh
            // reference z later.
            _stallTimer = 0.f;
        }
    }
    OnRunnerUpdate();
}

// Progress is measured from the z stored at the last reset, not from the previous step, so
// creeping is caught: at 0.1 units/s a runner gains 0.6 in 6 s and dies, while at 0.3 it passes
// the 1 unit mark after about 3.4 s and the timer restarts.
void BaseRunner::CheckStall() {
    float z = transform().position().z;
    if (_stallTimer <= 0.f || z > _stallBestZ + kStallProgress) {
        _stallBestZ = z;
        _stallTimer = engine::Time::fixedDeltaTime();
        return;
    }
    _stallTimer += engine::Time::fixedDeltaTime();
    // Until an invincibility ends Die refuses; the check repeats every step until it takes.
    if (_stallTimer >= kStallSeconds && !isFinished && Die())
        engine::Log::Debug("runner stalled at z {:.1f} for {:.0f} s", z, kStallSeconds);
}

// Speeds from -10 to 0 leave the flag as it is, so wobbling is not counted twice: z speeds of -12,
// -5, -12 make one episode, -12, 1, -12 make two.
void BaseRunner::CountBackwardMotion(float vz) {
    // One count per episode: re-armed once the runner moves forward again.
    if (vz < -kBackwardSpeed) {
        if (!_movingBackward) {
            ++backwardThrows;
            const engine::Vec3 p = transform().position();
            engine::Log::Debug("{} moves backward at {:.1f} (x {:.1f} y {:.1f} z {:.1f}{})", gameObject()->name, vz,
                               p.x, p.y, p.z, inAir ? ", in the air" : "");
        }
        _movingBackward = true;
    } else if (vz > 0.f) {
        _movingBackward = false;
    }
}

void BaseRunner::UpdateProgress() { _wayCompleteness = ProgressAt(transform().position().z); }

// The x and y gaps come from the start position, so swerving or jumping does not change the
// progress. With start z 0, finish z 200, no x or y gap and _startDistance 200, z 50 gives 1 - 150
// / 200 = 0.25. _startDistance must be set to a non-zero value beforehand.
float BaseRunner::ProgressAt(float z) const {
    float dx = _startPosition.x - _finishPosition.x;
    float dy = _startPosition.y - _finishPosition.y;
    float dz = z - _finishPosition.z;
    float d = std::sqrt(dx * dx + dy * dy + dz * dz);
    return 1.f - d / _startDistance;
}

// CalculateSpeed goes first, as direction is read right after it. The default speedUpvel raises
// velocityForward by 300 / 1000 = 0.3 per second, so going from 0.5 to the limit of 6 takes about
// 18 s.
void BaseRunner::ControlStep() {
    engine::Rigidbody& body = *rigidbody;
    CalculateSpeed();
    velocity = body.velocity();
    body.AddForce(direction, engine::ForceMode::VelocityChange);
    velocity += direction;
    // Compared before adding, so the factor ends one increment above the limit.
    if (limitVelocityForward >= velocityForward)
        velocityForward += speedUpvel * engine::Time::fixedDeltaTime() / 1000.f;
    // One probe runs per step, ahead of the two hooks below, so they see the inAir and normal it
    // found.
    if (inAir)
        LandingProbe();
    else
        GroundNormalProbe();
    CalculateRotation();
    CalculateOther();
}

void BaseRunner::GroundNormalProbe() {
    RaycastHit hit;
    if (Physics::Raycast(transform().position(), -math::kUp, hit, Physics::Infinity, groundMask()) &&
        IsWalkable(hit.normal))
        _lastHitNormal = hit.normal;
}

// The ray points midway between the motion and the runner's own down: level running probes 45°
// ahead and down, a straight fall probes straight down. Any ground hit in range lands the runner,
// but only a walkable one replaces the stored normal.
void BaseRunner::LandingProbe() {
    Vec3 v = math::Normalized(rigidbody->velocity());
    Vec3 u = transform().up();
    RaycastHit hit;
    if (!Physics::Raycast(transform().position(), math::Normalized(v - u), hit, distanceModelFromeGround + 0.5f,
                          groundMask()))
        return;
    AlignModel(hit.normal);
    if (auto* a = playerAnimator.Get()) a->SetAirMode(false);
    if (IsWalkable(hit.normal)) _lastHitNormal = hit.normal;
    isJumped = false;
    inAir = false;
    OnLanding();
}

// The ray starts one unit above the model and leans about 14° forward (0.25 to 1), so it meets a
// slope slightly ahead of the model. A miss keeps the present tilt.
void BaseRunner::ModelAlignment() {
    engine::Transform* model = _model.Get();
    if (!model) return;
    Vec3 origin = model->position() + model->up();
    Vec3 dir = model->forward() * 0.25f - model->up();
    RaycastHit hit;
    if (Physics::Raycast(origin, math::Normalized(dir), hit, distanceModelFromeGround, groundMask()))
        AlignModel(hit.normal);
}

void BaseRunner::OnTriggerEnter(engine::Collider& other) {
    bool ground = other.CompareTag("Ground");
    if (!isDead && ground) IgnoreYVelocityClamp = false;
    // A body rising faster than the size of gravity's y counts as still taking off. With gravity
    // at -30, touching ground while rising at 20 is a landing, at 40 it is not.
    if (!isDead && !LockYVelocity && ground && rigidbody &&
        rigidbody->velocity().y <= std::fabs(Physics::gravity().y)) {
        if (inAir) {
            inAir = false;
            if (auto* a = playerAnimator.Get()) a->SetAirMode(false);
        }
        OnLanding();
        if (isRun)
            if (auto* p = particlesController.Get()) p->PlayDustParticles();
    }
    OnTriggerEnterOther(other);
}

void BaseRunner::OnTriggerExit(engine::Collider& other) {
    if (LockYVelocity || !other.CompareTag("Ground")) return;
    RaycastHit hit;
    bool below = Physics::Raycast(transform().position(), -math::kUp, hit, checkGroundHeight, groundMask());
    float vy = rigidbody ? rigidbody->velocity().y : 0.f;
    // Ground close below with little vertical speed means the runner is still running on it. By
    // default, 0.5 up over ground 6 below stays grounded, while 3 up is a take-off.
    if (below && std::fabs(vy) <= runnerCheckGroundMinYVelocity) return;
    checkStack();
}

void BaseRunner::OnDestroy() { RingBoost::ForgetRunner(Id); }

void BaseRunner::checkStack() {
    if (auto* a = playerAnimator.Get()) a->SetAirMode(true);
    inAir = true;
    OnJump();
}

bool BaseRunner::Die() {
    if (isDead || isFinished || _isInvincible) return false;
    isDead = true;
    if (auto* model = _model.Get()) {
        model->SetParent(nullptr, true);
        // The detached model (the ragdoll) is no longer the runner's: nothing else removes it,
        // so without this every death would leave a body tree falling for the rest of the level.
        engine::Destroy(model->gameObject(), kDetachedModelSeconds);
    }
    if (auto* label = raceLabel.Get()) label->transform().SetLocalScale(Vec3(0.f));
    if (auto* a = playerAnimator.Get()) a->Disable();
    if (auto* p = particlesController.Get()) p->StopDustParticles();
    return true;
}

namespace {
// Passing the reference by value keeps it alive in the routine across the wait; it is tested
// afterwards because the body may be gone by then. Reading the velocity after the wait keeps the
// current x and z.
engine::Routine ZeroVerticalVelocityNextStep(engine::Ref<engine::Rigidbody> body) {
    co_await engine::WaitFixedStep();
    if (body) {
        Vec3 v = body->velocity();
        body->SetVelocity({v.x, 0.f, v.z});
    }
}
}  // namespace

void BaseRunner::ResetVerticalVelocity() { StartRoutine(ZeroVerticalVelocityNextStep(rigidbody)); }

void BaseRunner::SmoothDisableDrag() {
    if (rigidbody) rigidbody->SetDrag(0.f);
}

// Works one way only: a miss starts the air state through checkStack, a hit does not end it.
void BaseRunner::CheckIsInAir() {
    engine::Transform* model = _model.Get();
    if (!model) return;
    Vec3 origin = model->position() + model->up();
    Vec3 dir = model->forward() * 0.25f - model->up();
    // The fixed mask value 8 (layer 3), whatever the "Ground" layer is named.
    if (!Physics::Raycast(origin, math::Normalized(dir), distanceModelFromeGround, engine::LayerMask(8u))) checkStack();
}

// Start and finish data are taken over with the progress, so ProgressAt goes on measuring on the
// same scale. Id, timers and the air and death flags are not copied.
void BaseRunner::CopyFromAnother(const BaseRunner& other) {
    _startDistance = other._startDistance;
    _startPosition = other._startPosition;
    _finishPosition = other._finishPosition;
    _wayCompleteness = other._wayCompleteness;
    velocityForward = other.velocityForward;
    zSpeed = other.zSpeed;
    resurrected = true;
}

}  // namespace game
