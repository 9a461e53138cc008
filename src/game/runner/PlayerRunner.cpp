/*
 * Drives the runner a player steers: speed, turning, forces and visual feedback, then death,
 * finish and temporary invincibility. CalculateSpeed turns the heading into a direction and works
 * out limitSpeed, which CalculateOther needs to cap the velocity before it applies the force and
 * updates camera, wind, blur and dust. Die and StopOnFinish end a run, and isDead and isFinished
 * keep the finish code from acting on a run already over. What takes time is done in routines that
 * look up their objects again after a wait.
 */
#include "game/runner/PlayerRunner.h"
#include "engine/core/Random.h"
#include "game/settings/GameSettings.h"
#include "game/visual/ToonMaterial.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "engine/core/Engine.h"
#include "engine/physics/Physics.h"
#include "engine/time/Time.h"
#include "game/bots/BotRace.h"
#include "game/race/PlayerRespawn.h"
#include "game/track/VehicleHelper.h"
#include "game/ui/DurationIndicatorsScreen.h"
#include "game/ui/UIManager.h"
#include "game/ui/Utilities.h"
#include "game/ui/VictoryScreen.h"

#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderBind.h"

namespace game {

using engine::Vec3;
namespace math = engine::math;

namespace {
// One easing step toward a target: from + (to − from) × curve(p), p not clamped.
float InExpo(float p) { return p == 0.f ? 0.f : std::pow(2.f, 10.f * (p - 1.f)); }
// The curve stays near zero for much of its range: p 0.5 covers about 3% of the way and p 1 all of
// it.
float EasedInExpo(float from, float to, float p) { return from + (to - from) * InExpo(p); }
float EasedLinear(float from, float to, float p) { return from + (to - from) * p; }

// Normalized linear interpolation along the shorter arc.
engine::Quat Nlerp(engine::Quat a, engine::Quat b, float t) {
    // A quaternion and its negation are the same rotation; flipping one when the dot product is
    // negative keeps the blend from going the long way round.
    if (glm::dot(a, b) < 0.f) b = -b;
    engine::Quat q(a.w + (b.w - a.w) * t, a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t);
    return glm::normalize(q);
}
}  // namespace

void PlayerRunner::Bind(engine::SettingsBinder& b) {
    BaseRunner::Bind(b);
    b("limitSpeedBegin", limitSpeedBegin)("limitSpeedEnd", limitSpeedEnd)("minHeightColider", minHeightColider)(
        "maxHeightColider", maxHeightColider)("botSlowdown", botSlowdown)("regularWindColor", regularWindColor)(
        "boostedWindColor", boostedWindColor)("collisionCollider", collisionCollider)("vehicleHelper", vehicleHelper)(
        "_stopParticlesRoll", _stopParticlesRoll)("speedBarPoint", speedBarPoint)("isBaseCharacter", isBaseCharacter)(
        "_cameraOffset", _cameraOffset);
    b("mobileMotionBlur", mobileMotionBlur)("playerMaterial", playerMaterial);
}

float PlayerRunner::YApplicantSum() const {
    float sum = 0.f;
    for (const auto& [id, v] : innerYVelocityApplicant) sum += v;
    return sum;
}

float PlayerRunner::SpeedCap() const {
    return Utilities::convert(velocityForward, 0.5f, limitVelocityForward, limitSpeedBegin, limitSpeedEnd);
}

void PlayerRunner::OnStart() {
    IsMainPlayer = true;
    if (engine::CameraOffset* offset = _cameraOffset.Get()) virtCam = offset->GetComponent<engine::VirtualCamera>();
    if (!mobileMotionBlur) mobileMotionBlur = engine::MotionBlur::Active();
    PlayerRespawn* session = PlayerRespawn::Instance.Get();
    if (session) speedBarController = session->speedBarController;
    if (auto* bar = speedBarController.Get()) bar->InitSpeedBar(limitVelocityForward);
    if (UIManager* ui = UIManager::Get()) _mainScreen = ui->GetScreen<MainScreen>();
    if (!resurrected) {
        if (engine::GameObject* marker = engine::FindWithTag("FinishMarker")) {
            Vec3 f = marker->transform().position();
            Vec3 own = transform().position();
            _finishPosition = f;
            // Takes x and y from the marker, so the distance is measured along z alone: own z 5
            // and marker z 405 give 400, however far apart they are sideways.
            _startPosition = {f.x, f.y, own.z};
            _startDistance = std::fabs(own.z - f.z);
        } else {
            engine::Log::Error("PlayerRunner: no object tagged \"FinishMarker\" in the scene");
        }
    }
    if (auto* p = particlesController.Get()) p->PlayWindParticles();
}

void PlayerRunner::startRun() {
    if (auto* body = rigidbody.Get())
        body->SetConstraints(body->constraints() | engine::RigidbodyConstraints::FreezeRotation);
    if (auto* a = playerAnimator.Get()) a->StartRunAnimation();
    if (auto* s = _stopParticlesRoll.Get()) s->starRunParticles();
    isRun = true;
}

void PlayerRunner::CalculateSpeed() {
    float dt = engine::Time::fixedDeltaTime();
    // A _slowdown of 0 asks for a new start: it jumps to 0.25 and then grows by dt in each running
    // step until it reaches 1, about 0.75 s later. The last step can carry it slightly above 1.
    if (_slowdown == 0.f) {
        _slowdown = 0.25f;
        if (isRun) _slowdown = 0.25f + dt;
    } else if (isRun && _slowdown < 1.f) {
        _slowdown += dt;
    }
    // Heading 0 puts the full velocityForward into z; at 90 or -90 x has the full amount, with the
    // sign of the heading.
    offZ = Utilities::convert(std::fabs(globalAngle), 180.f, 0.f, 0.f, velocityForward);
    offX = Utilities::convert(globalAngle, -90.f, 90.f, -velocityForward, velocityForward);
    float sigma = ZModifiersSum();
    limitSpeed = _slowdown * SpeedCap() * (1.f + sigma);
    Vec3 g = rigidbody && rigidbody->useGravity() ? math::kUp * multiplyerGravityInAir : Vec3(0.f);
    float b = speed * _slowdown;
    // g points up and is subtracted, so with gravity on the direction gets a downward part of
    // multiplyerGravityInAir; with gravity off that part is zero.
    direction = {offX * b - g.x, -g.y, offZ * b - g.z};
}

void PlayerRunner::CalculateRotation() {
    float dt = engine::Time::fixedDeltaTime();
    // The model and the camera are turned toward 7 degrees at most, even when the steering heading
    // is larger; the heading itself is not changed. Both close the gap by the same share, 4% per
    // 0.02 s step.
    float a = math::Clamp(globalAngle, -7.f, 7.f);
    if (PlayerRespawn* session = PlayerRespawn::Instance.Get())
        if (VcamLockedRotation* rot = session->vcamRotationControll.Get()) {
            float y = rot->m_Rotation.y;
            rot->m_Rotation.y += (a - y) * math::Clamp01(2.f * dt);
        }
    Vec3 e = transform().eulerAngles();
    engine::Quat target = math::Euler(e.x, a, e.z);
    transform().SetRotation(Nlerp(transform().rotation(), target, math::Clamp01(2.f * dt)));
}

void PlayerRunner::CalculateOther() {
    engine::Rigidbody& body = *rigidbody;
    float sigma = ZModifiersSum();
    // Applicants replace the vertical velocity, they do not add to it, and the clamp on the next
    // line still holds them unless IgnoreYVelocityClamp is set.
    if (!innerYVelocityApplicant.empty()) velocity.y = YApplicantSum();
    if (!IgnoreYVelocityClamp) velocity.y = math::Clamp(velocity.y, -limitSpeedInGround, limitSpeedInGround);
    float horizontal = std::sqrt(velocity.x * velocity.x + velocity.z * velocity.z);
    if (horizontal > limitSpeed) {
        // Scaling both parts by one factor slows the runner without turning it: (3, 4) under a
        // limit of 2.5 becomes (1.5, 2).
        float k = limitSpeed / horizontal;
        velocity.x *= k;
        velocity.z *= k;
    }
    // With no boosts and _slowdown 1 the animation speed runs from 0.5 at velocityForward 0.5 to 1
    // at the limit. Early in a run _slowdown counts as at least 0.75, so the legs do not drop to a
    // crawl. In the air the last speed is kept.
    if (!inAir)
        if (auto* anim = playerAnimator.Get())
            anim->SetSpeed((Utilities::convert(velocityForward, 0.5f, limitVelocityForward, 1.f, 1.5f) + sigma) *
                               math::Clamp(_slowdown, 0.75f, 1.f) -
                           0.5f);
    // Pressing along the ground normal keeps the runner on slopes instead of launching off them.
    Vec3 c = body.velocity();
    Vec3 n = GroundTermNormal();
    float G = glm::length(engine::Physics::gravity());
    // The change applied is the difference to the wanted velocity, not the velocity itself, so
    // repeated steps do not add up; n * G is the push into the ground.
    Vec3 d = velocity - c - n * G;
    float nn = glm::dot(n, n);
    // On a bridge the vertical part of d's component along n is taken out again. With n (0, 1, 0)
    // and d (1, -9.81, 2) the y part becomes 0. The test on nn keeps a zero normal from causing a
    // division by zero.
    if (LockYVelocity && isOnBridge && nn >= std::numeric_limits<float>::denorm_min()) d.y -= n.y * glm::dot(n, d) / nn;
    body.AddForce(d, engine::ForceMode::VelocityChange);

    ApplyCameraOffset();
    ApplyWindParticle();
    ApplyMotionBlur();
    // Dust grows with speed up to half the limit, where its lifetime reaches 0.25; above that it
    // is not written, so the last value stays.
    if (velocityForward < limitVelocityForward * 0.5f)
        if (auto* p = particlesController.Get())
            p->setDustLifetime(Utilities::convert(velocityForward, 0.f, 0.5f * limitVelocityForward, 0.f, 0.25f));
}

void PlayerRunner::ApplyCameraOffset() {
    engine::CameraOffset* ext = _cameraOffset.Get();
    if (!ext) return;
    ext->offset.z = Utilities::convert(velocityForward, 0.5f, limitVelocityForward, 0.f, -4.05f);
    ext->offset.y = Utilities::convert(velocityForward, 0.5f, limitVelocityForward, 0.f, -1.89f);
}

void PlayerRunner::ApplyWindParticle() {
    if (!(std::fabs(velocityForward - 0.5f) > limitVelocityForward / 3.f)) return;
    PlayerParticlesController* p = particlesController.Get();
    if (!p) return;
    float k = 2.f * ZModifiersSum();
    // Boosts thin the stream out: a sum of 0.05 gives a target of 0.15, and from 0.075 up it rests
    // at 0.1. The colour below is fully boosted from a sum of 0.5.
    float target = math::Clamp(0.25f - k, 0.1f, 0.25f);
    // At most one whole step: past 1 the curve exceeds 1 and each fixed step would overshoot the
    // target by more than the last (a quick start's speedUpvel made the rate grow to millions).
    float step = std::min(1.f, speedUpvel * engine::Time::fixedDeltaTime() / 25.f);
    WindSystem& bottom = p->BottomWindEmission();
    bottom.rateOverDistanceMultiplier = EasedInExpo(bottom.rateOverDistanceMultiplier, target, step);
    WindSystem& top = p->TopWindEmission();
    top.rateOverDistanceMultiplier = EasedInExpo(top.rateOverDistanceMultiplier, target, step);
    engine::Color col = engine::Color::Lerp(regularWindColor, boostedWindColor, math::Clamp01(k));
    p->TopWind().startColor = col;
    p->BottomWind().startColor = col;
}

void PlayerRunner::ApplyMotionBlur() {
    float t = Utilities::convert(velocityForward, 0.f, limitVelocityForward, 0.f, 1.f);
    if (t <= 0.15f) return;
    float dt = engine::Time::fixedDeltaTime();
    // Rising and falling ease differently. up follows the slow curve toward t; when that does not
    // exceed the present level, the blur moves toward t by a straight share ten times as large as
    // the one fed to the curve. The clamps matter because neither share is capped at 1.
    float up = math::Clamp01(EasedInExpo(zSpeed, t, speedUpvel * dt / 10.f));
    float level = zSpeed < up ? up : math::Clamp01(EasedLinear(zSpeed, t, speedUpvel * dt));
    zSpeed = level;
    SetMotionBlur(level * _slowdown);
}

void PlayerRunner::SetMotionBlur(float intensity) {
    if (GameSettings::ReducedMotion()) intensity = 0.f;
    if (auto* blur = mobileMotionBlur.Get()) blur->SetIntensity(intensity);
}

void PlayerRunner::ResetMotionBlur() {
    if (auto* blur = mobileMotionBlur.Get()) blur->Reset();
}

void PlayerRunner::OnRunnerUpdate() {
    // Bots measure themselves against the player's speed with its boosts taken off. A boost of Σ
    // makes up Σ / (1 + Σ) of the boosted speed, which is Σ itself while boosts are small; taking
    // Σ off whole would make stacked boosts (two rings and a pad, Σ above 1) a negative speed, and
    // every bot on the track would be driven backwards while the player flies.
    const float sigma = ZModifiersSum();
    // With botSlowdown 0.1 and boosts of 1, s is 0.1 + 0.5 = 0.6, and resultSpeed becomes 40% of
    // LastVelocity.z.
    float s = botSlowdown + (sigma > 0.f ? sigma / (1.f + sigma) : sigma);
    if (!isDead) {
        if (isFinished && rigidbody) {
            Vec3 v = rigidbody->velocity();
            // FinishSlowdown decides x and z after the finish; y is kept from the body so a runner
            // still in the air goes on falling.
            rigidbody->SetVelocity({conceptFinished.x, v.y, conceptFinished.z});
        }
        if (auto* bar = speedBarController.Get())
            bar->SetSpeed(limitSpeed, velocityForward * _slowdown, limitVelocityForward, maxVirtualSpeed);
        if (isRun && LastVelocity.z > limitSpeed) resultSpeed = LastVelocity.z * std::max(0.f, 1.f - s);
    }
    // A runner off the side of the track flies on along it for seconds while it falls: it ranks,
    // and its bar stands, where it last ran on the track, not ahead of the rivals it left there.
    if (Vec3 last; !isFinished && BotRace::OffTrack(*this, &last)) _wayCompleteness = ProgressAt(last.z);
    if (auto* hud = _mainScreen.Get()) hud->SetLevelProgress(_wayCompleteness);
}

void PlayerRunner::OnJump() {
    if (auto* model = _model.Get()) model->SetLocalRotation(engine::Quat(1.f, 0.f, 0.f, 0.f));
    inAir = true;
    if (auto* c = collisionCollider.Get()) c->SetHeight(minHeightColider);
}

void PlayerRunner::OnLanding() {
    isJumped = false;
    if (auto* c = collisionCollider.Get()) c->SetHeight(maxHeightColider);
}

void PlayerRunner::OnCollisionEnter(const engine::Collision& collision) {
    // The spelling of the tag is part of the match, and TouchesObstacle uses the same one, so both
    // have to change together with the content.
    if (!collision.gameObject || !collision.gameObject->CompareTag("Obsticle")) return;
    HitObstacle();
}

void PlayerRunner::HitObstacle() {
    // An active vehicle takes the hit in place of the runner: it is wrecked and Die is not
    // reached.
    if (VehicleHelper* helper = vehicleHelper.Get(); helper && helper->IsVehicleActive) {
        helper->DestroyVehicle();
        return;
    }
    Die();
}

bool PlayerRunner::TouchesObstacle() const {
    engine::Rigidbody* body = rigidbody.Get();
    if (!body) return false;
    std::vector<engine::Collider*> touching;
    body->GetTouching(touching);
    return std::any_of(touching.begin(), touching.end(),
                       [](engine::Collider* c) { return c->gameObject()->CompareTag("Obsticle"); });
}

namespace {
engine::Routine DestroyAfterRealSeconds(engine::GameObject* go, float seconds) {
    engine::Ref<engine::GameObject> ref(go);
    co_await engine::WaitRealSeconds(seconds);
    if (ref) engine::Destroy(ref.Get());
}

Vec3 RandomOnUnitSphere() {
    for (;;) {
        // Three independent Gaussian values favour no direction, unlike a point picked from a
        // cube. A nearly zero vector is drawn again, since dividing by its length would give no
        // usable direction.
        Vec3 v(engine::Random::Gaussian(), engine::Random::Gaussian(), engine::Random::Gaussian());
        float len = glm::length(v);
        if (len > 1e-4f) return v / len;
    }
}
}  // namespace

bool PlayerRunner::Die() {
    // The base decides whether this death counts; on false nothing below runs, so the ragdoll, the
    // HUD and the respawn are not triggered.
    if (!BaseRunner::Die()) return false;
    if (auto* cm = _playerCharModelmodel.Get()) cm->enableRagdol(true, rigidbody ? rigidbody->velocity() : Vec3(0.f));
    if (IsMainPlayer) {
        ResetMotionBlur();
        if (auto* hud = _mainScreen.Get()) hud->ShowDamage();
        if (_cameraOffset) {
            // Drawn either way, so the game's random numbers run the same with or without motion.
            const Vec3 direction = RandomOnUnitSphere();
            if (!GameSettings::ReducedMotion()) StartRoutine(ShakeCameraOffset(0.5f, direction));
        }
        if (PlayerRespawn* session = PlayerRespawn::Instance.Get()) session->Respawn();
        if (auto* p = particlesController.Get()) p->StopWindParticles();
        if (auto* bar = speedBarController.Get()) bar->Hide();
        if (UIManager* ui = UIManager::Get())
            if (auto* bars = ui->GetScreen<DurationIndicatorsScreen>()) bars->Clear();
    } else {
        // A runner left behind (e.g. by a mount swap): its routine lives on the session, since
        // this object goes away.
        engine::Engine::Current().routines().Start(DestroyAfterRealSeconds(gameObject(), 2.f), nullptr);
    }
    return true;
}

engine::Routine PlayerRunner::ShakeCameraOffset(float seconds, Vec3 strength) {
    // A fading rotation shake: 10 swings over the duration, each in a direction up to 90° off the last.
    engine::Ref<engine::Transform> target(&_cameraOffset->transform());
    // Swings are set from this rest pose and not from the swing before, so they do not build up
    // and the last line can restore the pose exactly.
    engine::Quat rest = target->localRotation();
    const int vibrato = 10;
    float swing = seconds / vibrato;
    Vec3 dir = strength;
    for (int i = 0; i < vibrato && target; ++i) {
        // Falls from 1 on the first swing to 0.1 on the tenth; over 0.5 s a swing lasts 0.05 s.
        float fade = 1.f - static_cast<float>(i) / vibrato;
        engine::Quat turn = math::AngleAxis(engine::Random::Range(-90.f, 90.f), math::kUp);
        dir = turn * dir;
        target->SetLocalRotation(rest * math::Euler(dir * fade));
        co_await engine::WaitSeconds(swing);
    }
    if (target) target->SetLocalRotation(rest);
}

void PlayerRunner::StopOnFinish() {
    if (isFinished || isDead) return;
    Vec3 bv = rigidbody ? rigidbody->velocity() : Vec3(0.f);
    Vec3 V(bv.x, 0.f, bv.z);
    float F = velocityForward;
    if (auto* model = _model.Get()) model->SetRotation(engine::Quat(1.f, 0.f, 0.f, 0.f));
    isFinished = true;
    isRun = false;
    ResetMotionBlur();
    if (auto* p = particlesController.Get()) p->StopWindParticles();
    if (auto* bar = speedBarController.Get()) bar->Hide();
    if (auto* hud = _mainScreen.Get()) hud->HideAllUI();
    // Set before the routine starts: OnRunnerUpdate reads it as soon as isFinished is true, while
    // the routine first writes it a frame later.
    conceptFinished = V;
    StartRoutine(FinishSlowdown(V, F));
}

engine::Routine PlayerRunner::FinishSlowdown(Vec3 V, float F) {
    // A linear 1 s tween on game time, updated every frame.
    const float duration = 1.f;
    float elapsed = 0.f;
    while (true) {
        co_await engine::NextFrame();
        elapsed += engine::Time::deltaTime();
        float t = math::Clamp01(elapsed / duration);
        // Scaled from the starting values, so the fall is linear: after 0.25 s both are at 75%.
        conceptFinished = V * (1.f - t);
        velocityForward = F * (1.f - t);
        if (auto* anim = playerAnimator.Get())
            anim->SetSpeed(Utilities::convert(velocityForward, 0.f, limitVelocityForward, 0.5f, 1.5f) +
                           ZModifiersSum());
        if (t >= 1.f) break;
    }
    if (auto* anim = playerAnimator.Get()) anim->PlayFinishAnimation();
    if (auto* p = particlesController.Get()) p->StopDustParticles();
    // x and z are frozen once the speed has reached zero; y is not added, so the runner can still
    // settle on the ground.
    if (auto* body = rigidbody.Get())
        body->SetConstraints(body->constraints() | engine::RigidbodyConstraints::FreezeRotation |
                             engine::RigidbodyConstraints::FreezePositionX |
                             engine::RigidbodyConstraints::FreezePositionZ);
    if (auto* p = particlesController.Get()) p->PlayVictory();
    co_await engine::WaitRealSeconds(0.3f);
    if (auto* p = particlesController.Get()) p->PlayVictory();
    co_await engine::WaitRealSeconds(0.3f);
    if (auto* p = particlesController.Get()) p->PlayVictory();
}

void PlayerRunner::CopyFromAnother(const PlayerRunner& other) {
    BaseRunner::CopyFromAnother(other);
    resultSpeed = other.resultSpeed;
    LastVelocity = other.LastVelocity;
    if (engine::CameraOffset* mine = _cameraOffset.Get())
        if (const engine::CameraOffset* theirs = other._cameraOffset.Get()) mine->offset = theirs->offset;
    if (PlayerRespawn* session = PlayerRespawn::Instance.Get()) speedBarController = session->speedBarController;
    if (auto* bar = speedBarController.Get()) bar->SetSpeedHard(0.f, 0.f, limitVelocityForward, maxVirtualSpeed);
}

// Undone by DecreaseMaxSpeedLimit with the same m, since the fields carry sums and no record of
// the separate changes. An m of 10 adds 10 to maxVirtualSpeed and limitSpeedEnd, 0.1 to
// limitVelocityForward and 0.004 to botSlowdown.
void PlayerRunner::IncreaseMaxSpeedLimit(float m) {
    maxVirtualSpeed += m;
    limitVelocityForward += m / 100.f;
    limitSpeedEnd += m;
    botSlowdown += m / 2500.f;
}

void PlayerRunner::DecreaseMaxSpeedLimit(float m) {
    maxVirtualSpeed -= m;
    limitVelocityForward -= m / 100.f;
    limitSpeedEnd -= m;
    botSlowdown -= m / 2500.f;
}

void PlayerRunner::SlowdownSpeed() {
    limitSpeed = limitSpeedEnd * 0.5f;
    // This is the lasting part: limitSpeed is worked out afresh by CalculateSpeed, which does not
    // write velocityForward.
    velocityForward *= 0.5f;
}

void PlayerRunner::SetTemporaryInvincible(float d) {
    _isInvincible = true;
    gameObject()->SetLayer(engine::LayerMask::NameToLayer("InvinciblePlayer"));
    // An earlier blink is ended first, or two would write the alpha at once.
    blink_.Kill();
    engine::Ref<PlayerRunner> self(this);
    engine::Color c{1.f, 1.f, 1.f, 1.f};
    if (!playerMaterial) {
        engine::Transform* model = _model.Get();
        engine::GameObject* owner = model ? model->gameObject() : nullptr;
        if (owner) {
            ToonMaterial* tm = owner->GetComponent<ToonMaterial>();
            playerMaterial = engine::Ref<ToonMaterial>(tm ? tm : owner->AddComponent<ToonMaterial>());
        }
    }
    if (ToonMaterial* tm = playerMaterial.Get()) c = tm->Color();
    // Three blinks, each fading out and back, make six parts of d / 6: for d 3, half a second
    // each.
    blink_ = Utilities::DOColorBlink(
        c, d / 6.f, 3,
        [self](engine::Color col) {
            if (self) self->SetBlinkAlpha(col.a);
        },
        true);
    // The blink and the invincibility both count real seconds, so they end together.
    blink_.SetUpdate(true).SetLink(gameObject());
    StartRoutine(InvincibleFor(d));
}

void PlayerRunner::SetBlinkAlpha(float alpha) {
    if (ToonMaterial* tm = playerMaterial.Get()) {
        engine::Color c = tm->Color();
        c.a = alpha;
        tm->SetColor(c);
    }
}

engine::Routine PlayerRunner::InvincibleFor(float seconds) {
    co_await engine::WaitRealSeconds(seconds);
    // A blink still running (its last update may land a frame late) must not leave the runner faded.
    blink_.Kill();
    SetBlinkAlpha(1.f);
    // The flag and the layer go back to normal before the touch test, so a hit found there meets a
    // runner that is no longer marked invincible.
    _isInvincible = false;
    gameObject()->SetLayer(engine::LayerMask::NameToLayer("Player"));
    // An obstacle met during the invincibility (the one that wrecked the vehicle, pressed
    // against since) sends no new collision: a solid block would hold the runner for good. Still
    // touching one now is a hit now.
    if (TouchesObstacle()) HitObstacle();
}

void PlayerRunner::ResetDirectionalRotation() {
    useDirectionalRotation = false;
    transform().SetRotation(engine::Quat(1.f, 0.f, 0.f, 0.f));
}

void PlayerRunner::addMoney() {
    if (auto* hud = _mainScreen.Get()) hud->AddPunchMoney();
}

void PlayerRunner::addPunchBoy() {
    if (auto* hud = _mainScreen.Get()) hud->AddPunchBoy();
}

void PlayerRunner::setMoveFinishCam(Vec3) {
    // Refused once isFinished is set, so it has to be called before StopOnFinish, which sets it.
    if (isFinished || isDead) return;
    StartRoutine(MoveFinishCam());
}

engine::Routine PlayerRunner::MoveFinishCam() {
    // Started on this runner, so destroying the runner cancels the screen.
    co_await engine::WaitRealSeconds(2.f);
    if (engine::VirtualCamera* cam = virtCam.Get()) cam->follow.Reset();
    co_await engine::WaitRealSeconds(0.75f);
    if (UIManager* ui = UIManager::Get())
        if (VictoryScreen* victory = ui->GetScreen<VictoryScreen>()) victory->Show();
}

}  // namespace game
