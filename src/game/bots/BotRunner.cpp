#include "game/bots/BotRunner.h"
#include "engine/core/Random.h"
#include "engine/physics/Rigidbody.h"
#include "game/audio/GameSounds.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <random>
#include <type_traits>

#include "engine/anim/CharacterRig.h"
#include "engine/content/Content.h"
#include "engine/core/Engine.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/time/Time.h"
#include "engine/tween/Tweens.h"
#include "game/bots/BotFollowTarget.h"
#include "game/bots/BotPool.h"
#include "game/bots/BotRace.h"
#include "game/bots/BotRagdollFall.h"
#include "game/bots/BotSteering.h"
#include "game/bots/PlayerPathWriter.h"
#include "game/runner/PlayerRunner.h"
#include "game/runner/SkinSelector.h"

namespace game {

using engine::Quat;
using engine::Rigidbody;
using engine::RigidbodyConstraints;
using engine::Vec3;
namespace math = engine::math;

namespace {
float UniformFloat(float lo, float hi) { return engine::Random::Range(lo, hi); }
// lo … hi, both included.
int UniformInt(int lo, int hi) { return engine::Random::Range(lo, hi + 1); }
}  // namespace

void BotRunner::Bind(engine::SettingsBinder& b) {
    BaseRunner::Bind(b);
    b("botSpeedDifference", botSpeedDifference)("canRespawn", canRespawn)("hitTextTutorial", hitTextTutorial)(
        "_botDeathParticle", _botDeathParticle)("startDirection", startDirection)(
        "minPlayerDistance", minPlayerDistance)("maxPlayerDistance", maxPlayerDistance)("hitArrow", hitArrow)(
        "_ragdoll", _ragdoll)("racePositionText", racePositionText)("speedCurve", speedCurve)("agent", agent);
}

PlayerRunner* BotRunner::MainPlayer() { return BotRace::Player(); }

void BotRunner::Awake() { _birth = BotPool::RecordBirth(*this); }

namespace {
// The look chooser on a bot's model (it stays reachable after death: the model is only detached).
SkinSelector* SkinOf(const BotRunner& bot) {
    engine::Transform* model = bot._model.Get();
    return model ? model->gameObject()->GetComponentInChildren<SkinSelector>(true) : nullptr;
}

// A fresh bot that drew the player's colours would be taken for the player: it draws again
// among the other looks, evenly, so no look is favoured over the rest.
void AvoidPlayerSkin(BotRunner& bot, PlayerRunner* player) {
    SkinSelector* own = SkinOf(bot);
    PlayerCharModel* playerModel = player ? player->_playerCharModelmodel.Get() : nullptr;
    auto* playerRig = playerModel ? playerModel->GetComponentInChildren<engine::CharacterRig>(true) : nullptr;
    const int n = own ? own->skinCount() : 0;
    if (!own || !own->skins.empty() || !playerRig || n < 2) return;
    const int players = ((playerRig->skin % n) + n) % n;
    if (own->selectedIndex != players) return;
    int other = engine::Random::Range(0, n - 1);
    own->SetSkin(other >= players ? other + 1 : other);
}
}  // namespace

// ---- start ----

void BotRunner::OnStart() {
    if (raceName.empty()) raceName = gameObject()->name;
    if (!rigidbody) rigidbody = GetComponent<Rigidbody>();
    if (auto* p = particlesController.Get()) p->StopDustParticles();
    if (!resurrected) {
        engine::GameObject* finish = engine::FindWithTag("FinishMarker");
        if (!finish) {
            // Content error: progress cannot be measured without the finish marker.
            engine::Log::Error("BotRunner '{}': no object tagged \"FinishMarker\" in the scene", gameObject()->name);
        } else {
            Vec3 f = finish->transform().position();
            PlayerRunner* player = MainPlayer();
            float playerZ = player ? player->transform().position().z : transform().position().z;
            _finishPosition = f;
            _startPosition = Vec3(f.x, f.y, playerZ + UniformFloat(-0.05f, 0.05f));
            _startDistance = glm::length(_finishPosition - _startPosition);
        }
        if (auto* body = rigidbody.Get()) body->SetConstraints(RigidbodyConstraints::FreezeAll);
        AvoidPlayerSkin(*this, MainPlayer());
    }
    if (resurrected && _wayCompleteness < 0.8f) Boost(14.f, 0.f, 0.75f);
    StartAI();
}

void BotRunner::StartAI() {
    _moveDirection = Vec3(0.f, 0.f, 1.f);
    _baseAgentSettings = agent;
    _baseDirection = Vec3(1.f, 0.f, 0.f) * UniformFloat(-0.25f, 0.25f);
    const size_t n = agent.scanRaysCount > 0 ? static_cast<size_t>(agent.scanRaysCount) : 0;
    _targets.assign(n, 0.f);
    _obstacles.assign(n, 0.f);
    _calculatedDirections.assign(n, Vec3(0.f));
    BotSteering::CalculateDirections(agent.scanRaysCount, _scanDirections);
    _inAirAngle = math::AngleAxis(10.f, math::kRight);
}

void BotRunner::startRun(bool fromAir) {
    if (isFinished) return;
    _startSpeedDiff = botSpeedDifference;
    if (!rigidbody) rigidbody = GetComponent<Rigidbody>();
    Rigidbody* body = rigidbody.Get();
    if (fromAir) {
        if (body) body->AddForce(math::kUp * 100.f, engine::ForceMode::Impulse);
        checkStack();
    }
    if (body) body->SetConstraints(RigidbodyConstraints::FreezeRotation);
    _planted = false;
    if (auto* a = playerAnimator.Get()) a->StartRunAnimation();
    isRun = true;
    globalAngle = startDirection * static_cast<float>(UniformInt(0, 19)) * 0.5f;
}

// ---- every frame: pace and steering ----

bool BotRunner::PacesOn(const PlayerRunner& player) {
    if (player.isFinished) return false;
    // A replacement runner waiting for its touch is the same player in the same race: it carries
    // the dead runner's progress and published speed, and through the death the field already
    // paced on that speed. Only the moments before the race (the field frozen on its grid) and
    // after the finish leave the bots unbound.
    return player.isRun || player.resurrected;
}

void BotRunner::Update() {
    PlayerRunner* player = MainPlayer();
    if (player && PacesOn(*player))
        playerSpeed = player->resultSpeed * botSpeedDifference;
    else
        playerSpeed = 400.f;
    if (isDead) return;
    CalculateAI();
    ChooseDirection();
    globalAngle = _moveDirection.x;
}

BotSteering::Pose BotRunner::ScanPose() const {
    BotSteering::Pose pose;
    pose.position = transform().position();
    pose.rotation = transform().rotation();
    pose.inAir = inAir;
    pose.targetDirection = glm::dot(targetDirection, targetDirection) > 0.f ? targetDirection : pieceDirection_;
    pose.baseDirection = _baseDirection;
    pose.inAirAngle = _inAirAngle;
    return pose;
}

void BotRunner::CalculateAI() {
    if (agent.scanRaysCount < 1 || _scanDirections.empty()) return;
    BotSteering::Pose pose = ScanPose();
    if (!ScanFromFrameBatch(pose)) BotSteering::Scan(agent, pose, _scanDirections, _targets, _obstacles);
}

namespace {

// Every running bot's scan of one frame, cast as one batch when the first of them scans. Storage
// is reused from frame to frame.
struct FrameScans {
    struct Entry {
        const BotRunner* bot = nullptr;
        BotSteering::Pose pose;
        BotAgentSettings agent;
        size_t directions = 0;
        size_t firstBox = 0;
        bool used = false;
    };
    uint64_t frame = ~0ull;
    uint64_t version = 0;
    // The hits answer castGrounds/castBoxes as the world stood at `version`.
    bool cast = false;
    std::vector<Entry> entries;
    std::vector<engine::RaycastCommand> grounds, castGrounds;
    std::vector<engine::BoxcastCommand> boxes, castBoxes;
    std::vector<engine::RaycastHit> groundHits, boxHits;

    Entry* Find(const BotRunner* bot) {
        for (Entry& e : entries)
            if (e.bot == bot) return &e;
        return nullptr;
    }
};

FrameScans& Scans() {
    static FrameScans scans;
    return scans;
}

// Bit for bit, so that a request that compares equal is cast exactly as the one before it.
template <typename T>
bool SameBits(const T& a, const T& b) {
    static_assert(std::is_trivially_copyable_v<T> && sizeof(T) % sizeof(float) == 0, "floats without padding");
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

bool SameRequest(const engine::RaycastCommand& a, const engine::RaycastCommand& b) {
    return SameBits(a.from, b.from) && SameBits(a.direction, b.direction) && SameBits(a.distance, b.distance) &&
           a.layerMask.value == b.layerMask.value && a.queryTriggerInteraction == b.queryTriggerInteraction;
}

bool SameRequest(const engine::BoxcastCommand& a, const engine::BoxcastCommand& b) {
    return SameBits(a.center, b.center) && SameBits(a.halfExtents, b.halfExtents) &&
           SameBits(a.orientation, b.orientation) && SameBits(a.direction, b.direction) &&
           SameBits(a.distance, b.distance) && a.layerMask.value == b.layerMask.value &&
           a.queryTriggerInteraction == b.queryTriggerInteraction;
}

template <typename C>
bool SameRequests(const std::vector<C>& a, const std::vector<C>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!SameRequest(a[i], b[i])) return false;
    return true;
}

bool ScansThisFrame(const BotRunner& bot) {
    return bot.isActiveAndEnabled() && !bot.isDead && bot.agent.scanRaysCount >= 1 && !bot._scanDirections.empty();
}

}  // namespace

bool BotRunner::ScanFromFrameBatch(const BotSteering::Pose& pose) {
    FrameScans& f = Scans();
    const uint64_t frame = engine::Time::frameCount();
    if (f.frame != frame) {
        // The first scan of a frame casts every running bot's at once. A bot the batch does not
        // hold (one outside the session's runner list), a second scan of a bot in the same
        // frame, or one whose answers the batch no longer gives exactly scans alone: casting
        // everyone's again for it would repeat the whole batch once per such scan.
        f.frame = frame;
        f.entries.clear();
        f.grounds.clear();
        f.boxes.clear();
        BotRace::ForEachRunner([&](BaseRunner& r) {
            auto* bot = dynamic_cast<BotRunner*>(&r);
            if (!bot || !ScansThisFrame(*bot)) return;
            FrameScans::Entry entry;
            entry.bot = bot;
            entry.pose = bot->ScanPose();
            entry.agent = bot->agent;
            entry.directions = bot->_scanDirections.size();
            entry.firstBox = f.boxes.size();
            f.grounds.emplace_back();
            BotSteering::ScanCommands(entry.agent, entry.pose, bot->_scanDirections, f.grounds.back(), f.boxes);
            f.entries.push_back(entry);
        });
        // A frame without a fixed step often finds the field where it stood and the world as it
        // was (nothing a query can see has moved since): the answers cast then are the answers.
        const uint64_t version = engine::Physics::QueryVersion();
        if (!f.cast || version != f.version || !SameRequests(f.grounds, f.castGrounds) ||
            !SameRequests(f.boxes, f.castBoxes)) {
            engine::Physics::RaycastBatch(f.grounds, f.groundHits, 4);
            engine::Physics::BoxcastBatch(f.boxes, f.boxHits, 8);
            f.castGrounds = f.grounds;
            f.castBoxes = f.boxes;
            f.version = version;
            f.cast = true;
            ++s_scanBatchesCast;
        }
    }
    FrameScans::Entry* e = f.Find(this);
    // Exactly the answers of a scan of its own, or none.
    if (!e || e->used || !(e->pose == pose) || !(e->agent == agent) || e->directions != _scanDirections.size() ||
        engine::Physics::QueryVersion() != f.version)
        return false;
    e->used = true;
    const size_t index = static_cast<size_t>(e - f.entries.data());
    BotSteering::ScanAnswers(agent, pose, _scanDirections, f.groundHits[index], f.boxHits.data() + e->firstBox,
                             _targets, _obstacles);
    return true;
}

void BotRunner::ChooseDirection() {
    PlayerRunner* player = MainPlayer();
    float resultSpeed = player ? player->resultSpeed : 0.f;
    BotSteering::ChooseDirection(_scanDirections, _targets, _obstacles, _calculatedDirections, safeDirection,
                                 _moveDirection, resultSpeed);
}

void BotRunner::ApplyNewSettings(const BotAgentOverrideSettings& s) {
    // Only the values with a counterpart in the scan settings change anything; the scan count
    // stays as it was at AI start, so the buffers keep their size.
    if (s.overrideAgentSize) agent.agentSize = s.agentSize;
    if (s.overrideAgentOffset) agent.agentOffset = s.agentOffset;
    if (s.overrideVisionDistance) agent.visionDistance = s.visionDistance;
    if (s.overrideObstacleLayer) agent.obstacleAvoidLayer = s.obstacleLayer;
}

void BotRunner::RestoreBaseSettings() { agent = _baseAgentSettings; }

// ---- every fixed step ----

void BotRunner::CalculateSpeed() {
    const float dt = engine::Time::fixedDeltaTime();
    offZ = (1.f - std::fabs(globalAngle) / 180.f) * velocityForward;
    offX = globalAngle / 90.f * 2.5f * limitVelocityForward;
    botSpeedDifference = botSpeedDifference + (0.f - botSpeedDifference) * math::Clamp01(dt / 50.f);
    limitSpeed = playerSpeed * speedCurve.Evaluate(_wayCompleteness) * (1.f + _respawnBoost) * (1.f + ZModifiersSum()) *
                 WaitShare();
    Vec3 g(0.f);
    if (Rigidbody* body = rigidbody.Get(); body && body->useGravity()) g = Vec3(0.f, multiplyerGravityInAir, 0.f);
    direction = Vec3(offX * speed, 0.f, offZ * speed) - g;
    direction = CalculateCohesion(direction);
}

float BotRunner::WaitShare() const {
    const float share = BotRace::PaceShare(_distanceToMainPlayer, maxPlayerDistance);
    // As the catch-up brake: only while the bot stands on its ground, never stopped dead in its
    // flight or as it comes down.
    return share < 1.f && !StandsOnItsGround() ? 1.f : share;
}

bool BotRunner::GuardsAgainstStalls() const { return playerSpeed * (1.f + _respawnBoost) * WaitShare() > kStallPace; }

Vec3 BotRunner::CalculateCohesion(Vec3 force) const {
    Vec3 sum(0.f);
    const Vec3 me = transform().position();
    const PlayerRunner* player = MainPlayer();
    BotRace::ForEachRunner([&](BaseRunner& other) {
        if (other.Id == Id || &other == this) return;
        if (player && &other == static_cast<const BaseRunner*>(player)) return;
        Vec3 d = me - other.transform().position();
        float len = glm::length(d);
        if (len > 0.00001f) sum += Vec3(d.x / len, 0.f, d.z / len);
    });
    return force + sum * 1.5f;
}

void BotRunner::CalculateRotation() {
    Vec3 e = transform().eulerAngles();
    transform().SetEulerAngles(Vec3(e.x, globalAngle, e.z));
}

void BotRunner::CalculateOther() {
    BaseRunner::CalculateOther();
    Rigidbody* body = rigidbody.Get();
    if (!body) return;
    if (!IgnoreYVelocityClamp) velocity.y = math::Clamp(velocity.y, -limitSpeedInGround, limitSpeedInGround);
    float h = std::sqrt(velocity.x * velocity.x + velocity.z * velocity.z);
    if (h > limitSpeed && h > 0.f) {
        float k = limitSpeed / h;
        velocity.x *= k;
        velocity.z *= k;
    }
    // A bot braked to a standstill still stands in contacts: a prop lying against it, one knocked
    // into it, the ground it stands on. Each step's velocity correction stops it again, but the
    // contact's push within the step carried it backward before that.
    Plant(!(limitSpeed > 0.f) && StandsOnItsGround());
    Vec3 n = GroundTermNormal();
    // The drive queued this step is not in the body's velocity yet (it lands in the coming
    // physics step) but is already in `velocity`; leaving it out here would add it twice, and
    // the bot would run at its limit plus its whole drive (the limit would never hold).
    Vec3 c = velocity - (body->velocity() + direction) - n * glm::length(engine::Physics::gravity());
    float nn = glm::dot(n, n);
    if (LockYVelocity && isOnBridge && nn >= FLT_MIN) c.y = c.y - n.y * glm::dot(n, c) / nn;
    body->AddForce(c, engine::ForceMode::VelocityChange);
}

void BotRunner::OnLanding() { isJumped = false; }
void BotRunner::OnJump() { inAir = true; }

void BotRunner::OnRunnerUpdate() {
    _distanceToMainPlayer = CalculateDistanceToMainPlayer();
    if (isDead || !isRun) return;
    PlayerRunner* player = MainPlayer();
    // The runners' layers do not touch each other (their bodies must not push), so the
    // trigger contact that kicks a bot is found here, from the two trigger volumes.
    if (player && !player->isDead && !_isKickPending && TriggerVolumesTouch(*this, *player))
        TouchedByPlayer(player->transform().position().x);
    if (_wayCompleteness < 0.9f && _canUseTeleport && player && !player->isFinished &&
        _distanceToMainPlayer < minPlayerDistance)
        Teleport();
    ControlGhostMode();
    ProbePieceAhead();
}

void BotRunner::ProbePieceAhead() {
    if (inAir || _ghostMode) {
        pieceDirection_ = Vec3(0.f);
        return;
    }
    if (++pieceProbeStep_ < kPieceProbeSteps) return;
    pieceProbeStep_ = 0;
    // The bot's heading moves it across the track only slowly, so a narrow or shifted piece is
    // made for long before it begins (a magnetizer zone before it may start too late), and the
    // bot keeps to its middle along it.
    Vec3 target;
    const Vec3 at = transform().position();
    pieceDirection_ =
        BotSteering::PieceAhead(at, kPieceReach, target) ? BotSteering::TowardPiece(at, target) : Vec3(0.f);
}

float BotRunner::CalculateDistanceToMainPlayer() const {
    BotRace::PlayerMark mark;
    if (!BotRace::MarkOfPlayer(mark)) return 0.f;
    Vec3 me = transform().position(), p = mark.at;
    float d = glm::length(me - p);
    return me.z > p.z ? d : -d;
}

// ---- catch-up ----

Vec3 BotRunner::SpreadAcrossTrack(const PlayerPathWriter& path, Vec3 at) {
    // Lanes across the track in a random order; the first with safe ground under the bot's
    // whole width and nobody (no runner, no obstacle) standing there wins.
    int lanes[2 * kSpreadLanes + 1];
    for (int i = 0; i < 2 * kSpreadLanes + 1; ++i) lanes[i] = i - kSpreadLanes;
    engine::Random::Global().Shuffle(std::begin(lanes), std::end(lanes));
    uint32_t ground = 0;
    for (const char* name : {"Ground", "GroundIgnoreRespawn", "RaceBonus"})
        if (int l = engine::LayerMask::NameToLayer(name); l >= 0) ground |= 1u << l;
    const engine::LayerMask blockers(~ground);
    // Runners ahead are no reason to leave a lane; an obstacle row just ahead is: the player's
    // point may lie in front of a row it passed through an opening of, and a bot put down beside
    // it runs into the row before it can steer (and again after each respawn).
    uint32_t runners = ground;
    for (const char* name : {"Player", "InvinciblePlayer", "Ghost"})
        if (int l = engine::LayerMask::NameToLayer(name); l >= 0) runners |= 1u << l;
    const engine::LayerMask solid(~runners);
    auto clearAhead = [&](Vec3 p) {
        engine::RaycastHit hit;
        return !engine::Physics::BoxCast(p + Vec3(0.f, 0.5f, 0.f),
                                         Vec3(kSpreadRunUpHalfWidth, kSpreadRunUpHalfWidth, 0.3f), math::kForward, hit,
                                         engine::Quat(1.f, 0.f, 0.f, 0.f), kSpreadRunUp, solid,
                                         engine::QueryTriggerInteraction::Ignore) ||
               !hit.gameObject() || !hit.gameObject()->CompareTag("Obsticle");
    };
    for (int lane : lanes) {
        Vec3 p(at.x + kSpreadLaneWidth * static_cast<float>(lane), at.y, at.z);
        Vec3 side(kSpreadMargin, 0.f, 0.f);
        if (!path.IsSafePoint(p - side) || !path.IsSafePoint(p + side)) continue;
        if (!engine::Physics::OverlapSphere(p + Vec3(0.f, 0.5f, 0.f), kSpreadClearance, blockers,
                                            engine::QueryTriggerInteraction::Ignore)
                 .empty())
            continue;
        if (!clearAhead(p)) continue;
        // Nor a lane whose ground ends within the run-up (the track narrows or moves across
        // there): the bot could not steer onto the piece in time.
        bool groundAhead = true;
        for (float d = kSpreadRunUp / 3.f; d <= kSpreadRunUp + 0.01f && groundAhead; d += kSpreadRunUp / 3.f)
            groundAhead = BotSteering::PieceAt(p.x - kSpreadMargin, p.y, p.z + d) &&
                          BotSteering::PieceAt(p.x + kSpreadMargin, p.y, p.z + d);
        if (!groundAhead) continue;
        return p;
    }
    // The player's own line: it ran on from here.
    return at;
}

void BotRunner::Teleport() {
    PlayerPathWriter* path = BotRace::PlayerPath();
    if (!path) return;
    // 100 units behind the player's newest point may be over a gap: the bot lands on recorded
    // safe ground there or behind, beside the others rather than inside one.
    Vec3 target = path->SafePositionAtOrBehind(path->GetPosition(0) + Vec3(0.f, 0.f, -100.f));
    transform().SetPosition(SpreadAcrossTrack(*path, target));
    // A jump of a hundred units: drawn at the new place, never as a sweep along the track.
    if (engine::Rigidbody* body = rigidbody.Get()) body->ResetInterpolation();
    Boost(14.f, UniformFloat(1.f, 2.f), 0.75f);
    _canUseTeleport = false;
    botSpeedDifference = _startSpeedDiff;
    ++teleports;
    StartRoutine(TeleportLock());
}

engine::Routine BotRunner::TeleportLock() {
    co_await engine::WaitRealSeconds(5.f);
    _canUseTeleport = true;
}

void BotRunner::Boost(float boost, float additionalTime, float power) {
    PlayerRunner* player = MainPlayer();
    if (!player) return;
    float d = CalculateDistanceToMainPlayer();
    // A player standing still gives no measure of how far behind the bot is (and would make
    // the boost last for ever): no boost then.
    if (!(player->resultSpeed > 0.f)) return;
    float k = d / player->resultSpeed * boost;
    if (!std::isfinite(k) || k >= 0.f) return;
    engine::Ref<BotRunner> self(this);
    // Not tracked: overlapping boosts each write _respawnBoost on their updates (the last one
    // to end leaves 0). The value lives with the tween, which reads its start once; the
    // callables hold no more than the small buffer of a std::function, so a boost takes no memory.
    engine::Tweens::To([power] { return power; },
                       [self](float x) {
                           BotRunner* b = self.Get();
                           if (!b) return;
                           // The boost fades to nothing at maxPlayerDistance ahead and further ahead
                           // brakes the bot, harder the further it leads: a bot boosted after a
                           // player who then fell and came back far behind waits for the player
                           // instead of running off out of sight. The brake stops at a standstill
                           // (a negative limit would throw the bot backward), and only while the
                           // bot stands on its ground: braked in the air (off a ramp, or off the end of a
                           // raised piece, where a bot does not count as jumping) it would stop
                           // dead in its flight and drop straight down; nor in a no-fly zone,
                           // whose hold-down press sinks a runner standing still into the ground
                           // until it is thrown out backward as it sets off again.
                           if (b->_distanceToMainPlayer > b->minPlayerDistance && b->maxPlayerDistance != 0.f) {
                               x = std::max(-1.f, (1.f - b->_distanceToMainPlayer / b->maxPlayerDistance) * x);
                               if (x < 0.f && !b->StandsOnItsGround()) x = 0.f;
                           }
                           b->_respawnBoost = x;
                       },
                       0.f, additionalTime - k)
        .SetLink(gameObject());
}

namespace {
// How far below the body's centre its feet are: the bottom of its solid capsule.
float FeetBelowCentre(const engine::GameObject& go) {
    const auto* solid = go.GetComponentWhere<engine::CapsuleCollider>(
        [](const engine::CapsuleCollider& c) { return !c.isTrigger() && c.enabled(); });
    return solid ? 0.5f * solid->height() - solid->center().y : 0.f;
}
}  // namespace

bool BotRunner::StandsOnItsGround() const {
    if (inAir || LockYVelocity) return false;
    engine::RaycastHit hit;
    if (!engine::Physics::Raycast(transform().position(), -math::kUp, hit, kUnderfootReach, groundMask(),
                                  engine::QueryTriggerInteraction::Ignore))
        return false;
    // The landing probe ends a flight about a unit above the ground, and a bot run off a step is
    // not airborne at all: stopped then, it would drop straight down at the fall's speed, sink into
    // the ground and be pushed out through the nearest face (backward off a piece's start edge or
    // a prop's back). It stands once it has come down and is out of the ground again.
    if (hit.distance < FeetBelowCentre(*gameObject()) - kStandingSink) return false;
    const Rigidbody* body = rigidbody.Get();
    return !body || glm::dot(body->velocity(), hit.normal) >= -kStandingApproachSpeed;
}

void BotRunner::Plant(bool planted) {
    if (planted == _planted) return;
    Rigidbody* body = rigidbody.Get();
    if (!body) return;
    _planted = planted;
    RigidbodyConstraints c = RigidbodyConstraints::FreezeRotation;
    if (planted) c = c | RigidbodyConstraints::FreezePositionX | RigidbodyConstraints::FreezePositionZ;
    body->SetConstraints(c);
}

void BotRunner::ControlGhostMode() {
    static const int ghostLayer = engine::LayerMask::NameToLayer("Ghost");
    static const int playerLayer = engine::LayerMask::NameToLayer("Player");
    if (_distanceToMainPlayer < 0.5f * minPlayerDistance) {
        _ghostMode = true;
        if (gameObject()->layer() != ghostLayer) gameObject()->SetLayer(ghostLayer);
        globalAngle = 0.f;
        _moveDirection.x = 0.f;
    } else {
        _ghostMode = false;
        if (gameObject()->layer() != playerLayer) gameObject()->SetLayer(playerLayer);
    }
}

// ---- death ----

bool BotRunner::Die() {
    const char* cause = dyingOf_ ? dyingOf_ : timerFall < 0.f ? "a fall" : "an unknown cause";
    dyingOf_ = nullptr;
    if (!BaseRunner::Die()) return false;
    ++deaths;
    // Where and of what bots die, to find the pieces of a level that trap them.
    const Vec3 at = transform().position();
    engine::Log::Debug("bot '{}' died of {} at x {:.1f} y {:.1f} z {:.1f} (death {})", raceName, cause, at.x, at.y,
                       at.z, deaths);
    Rigidbody* body = rigidbody.Get();
    lastVelocity = body ? body->velocity() : Vec3(0.f);
    if (auto* hint = hitTextTutorial.Get()) hint->SetActive(false);
    zSpeed = 0.f;
    velocityForward = 0.f;
    _diedAt = engine::Time::time();
    for (const auto& c : gameObject()->components())
        if (auto* col = dynamic_cast<engine::Collider*>(c.get()); col && !col->IsDestroying()) col->SetEnabled(false);
    if (auto* cm = _playerCharModelmodel.Get()) {
        cm->transform().SetParent(nullptr, true);
        cm->enableRagdol(true, lastVelocity);
    }
    BotRace::RemoveRunner(this);
    if (canRespawn) StartRoutine(RespawnRoutine());
    return true;
}

void BotRunner::SpawnDeathParticle() {
    PlayerCharModel* cm = _playerCharModelmodel.Get();
    if (!cm || !_botDeathParticle) return;
    engine::Transform* target = &cm->transform();
    if (auto* fall = cm->GetComponentInChildren<BotRagdollFall>(true); fall && !fall->rigs.empty() && fall->rigs[0])
        target = &fall->rigs[0]->transform();
    BotPool::Get().PlayDeathEffect(_botDeathParticle, *target);
}

void BotRunner::ThrowRagdoll(Vec3 v) {
    if (PlayerCharModel* cm = _playerCharModelmodel.Get())
        if (auto* fall = cm->GetComponentInChildren<BotRagdollFall>(true)) fall->Fall(v);
    _playerCharModelmodel.Reset();
}

void BotRunner::OnKill(bool isAddForce, bool showDeathParticle) {
    if (showDeathParticle) SpawnDeathParticle();
    if (isAddForce) ThrowRagdoll(lastVelocity);
}

void BotRunner::directedPunch(Vec3 direct, bool spawnDeathParticles) {
    dyingOf_ = "a stomp";
    if (!Die()) return;
    GameSounds::Play(Sfx::KnockDown, transform().position());
    if (spawnDeathParticles) SpawnDeathParticle();
    ThrowRagdoll(direct);
}

void BotRunner::OnCollisionEnter(const engine::Collision& collision) {
    if (isDead || !collision.gameObject || !collision.gameObject->CompareTag("Obsticle")) return;
    dyingOf_ = "an obstacle";
    if (Die()) OnKill(false, true);
}

void BotRunner::OnTriggerEnterOther(engine::Collider& other) {
    if (other.CompareTag("ObstacleDown")) {
        dyingOf_ = "a falling obstacle";
        if (Die()) OnKill(false, false);
        return;
    }
    if (other.CompareTag("MainPlayer")) TouchedByPlayer(other.transform().position().x);
}

void BotRunner::TouchedByPlayer(float otherX) {
    if (inAir || _isKickPending || isDead) return;
    PlayerRunner* player = MainPlayer();
    float px = player ? player->transform().position().x : otherX;
    bool isRight = transform().position().x > px;
    BotRace::PlayKick(isRight);
    _isKickPending = true;
    StartRoutine(Kick(isRight));
}

namespace {
// The trigger capsule of a runner's own object (the volume its trigger contacts come from).
const engine::CapsuleCollider* TriggerCapsule(const engine::GameObject& go) {
    // Asked for two runners of every bot every frame: walked in place, nothing collected.
    return go.GetComponentWhere<engine::CapsuleCollider>(
        [](const engine::CapsuleCollider& c) { return c.isTrigger() && c.enabled(); });
}
}  // namespace

bool BotRunner::TriggerVolumesTouch(const BaseRunner& a, const BaseRunner& b) {
    const engine::CapsuleCollider* ca = TriggerCapsule(*a.gameObject());
    const engine::CapsuleCollider* cb = TriggerCapsule(*b.gameObject());
    if (!ca || !cb) return false;
    // Upright capsules: they touch when their axes come closer than the radii and their
    // heights overlap.
    Vec3 pa = a.transform().position() + ca->center(), pb = b.transform().position() + cb->center();
    float dx = pa.x - pb.x, dz = pa.z - pb.z;
    float reach = ca->radius() + cb->radius();
    return dx * dx + dz * dz < reach * reach && std::fabs(pa.y - pb.y) < 0.5f * (ca->height() + cb->height());
}

engine::Routine BotRunner::Kick(bool isRight) {
    co_await engine::NextFrame();
    BotRace::EmitDamage(isRight);
    dyingOf_ = "a kick";
    if (Die()) OnKill(true, false);
    BotRace::FlySkull(isRight);
    BotRace::ShakeCamera();
}

engine::Routine BotRunner::RespawnRoutine() {
    // The fallen body stays reusable however long the replacement waits.
    BotPool::Get().Hold(*this);
    const PlayerPathWriter* pathAtDeath = BotRace::PlayerPath();
    Vec3 spawn = pathAtDeath ? pathAtDeath->preLastSuitablePosition() : transform().position();
    if (Rigidbody* body = rigidbody.Get()) body->SetIsKinematic(true);
    awaitingReplacement = true;
    while (_distanceToMainPlayer > minPlayerDistance) co_await engine::NextFrame();
    awaitingReplacement = false;
    // The player's runner may have been replaced (and its recorder destroyed) while this bot
    // waited: the points come from the recorder of the player running now.
    PlayerPathWriter* path = BotRace::PlayerPath();
    const engine::TemplateRef* botTemplate = BotRace::BotTemplate();
    if (!botTemplate || !*botTemplate) {
        engine::Log::Error("BotRunner: the race session has no bot template; '{}' is not replaced", gameObject()->name);
        co_return;
    }
    // Bots that died together would all come back on the same point, inside each other.
    if (path) spawn = SpreadAcrossTrack(*path, spawn);
    // A bot re-armed from the pool when one is ready; a new one from the template otherwise.
    BotPool& pool = BotPool::Get();
    BotRunner* bot = pool.Take(spawn);
    engine::GameObject* go = bot ? bot->gameObject() : nullptr;
    if (!bot) {
        go = engine::Instantiate(*botTemplate, spawn, Quat(1.f, 0.f, 0.f, 0.f));
        bot = go ? go->GetComponent<BotRunner>() : nullptr;
    }
    if (!bot) {
        engine::Log::Error("BotRunner: the bot template has no BotRunner");
        co_return;
    }
    // Written into the name's own storage: a reused bot's name takes no new memory.
    char id[engine::Guid::kTextLength];
    bot->Id.WriteText(id);
    go->name.assign("Bot+");
    go->name.append(id, sizeof id);
    bot->resurrected = true;
    bot->CopyFromAnother(*this);
    bot->startRun(true);
    bot->respawns = respawns + 1;
    bot->deaths = deaths;
    bot->teleports = teleports;
    bot->backwardThrows = backwardThrows;
    bot->raceName = raceName;
    if (path)
        if (auto* newPath = go->GetComponent<PlayerPathWriter>()) newPath->CopyPoints(*path);
    BotRace::AddRunner(bot);
    BotRace::SortRunners();
    if (pool.Return(*this)) co_return;
    engine::Transform* ragdoll = _ragdoll.Get();
    if (ragdoll) ragdoll->SetParent(nullptr, true);
    engine::Destroy(gameObject());
    if (ragdoll) engine::Destroy(ragdoll->gameObject(), BotPool::kModelAfterReplacementSeconds);
}

void BotRunner::CopyFromAnother(const BotRunner& control) {
    const float ownForward = velocityForward;
    BaseRunner::CopyFromAnother(control);
    // A dead bot's forward factor was zeroed by its death: copied, the replacement would pop up
    // without drive and the push away from the others would carry it backwards until the
    // factor grew again. It runs at its own.
    if (control.isDead) velocityForward = ownForward;
    // The replacement wears its predecessor's look, so the player sees the same rival come back.
    if (SkinSelector* from = SkinOf(control))
        if (SkinSelector* to = SkinOf(*this)) to->SetSkin(from->selectedIndex);
    _startSpeedDiff = control._startSpeedDiff;
    botSpeedDifference = control._startSpeedDiff;
}

// ---- finish ----

void BotRunner::StopOnFinish() {
    Rigidbody* body = rigidbody.Get();
    Vec3 v = body ? body->velocity() : Vec3(0.f);
    if (auto* model = _model.Get()) model->SetRotation(Quat(1.f, 0.f, 0.f, 0.f));
    isFinished = true;
    isRun = false;
    _wayCompleteness += 1.f;
    engine::Ref<BotRunner> self(this);
    finishVelocity_ = v;
    engine::Tweens::To([] { return 0.f; },
                       [self](float x) {
                           if (BotRunner* b = self.Get())
                               if (Rigidbody* rb = b->rigidbody.Get())
                                   rb->SetVelocity(b->finishVelocity_ * (1.f - math::Clamp01(x)));
                       },
                       1.f, 1.f)
        .SetEase(engine::Ease::InCubic)
        .SetLink(gameObject())
        .OnComplete([self] {
            BotRunner* b = self.Get();
            if (!b) return;
            if (auto* a = b->playerAnimator.Get()) a->PlayFinishAnimation();
            if (auto* p = b->particlesController.Get()) p->StopDustParticles();
            if (Rigidbody* rb = b->rigidbody.Get())
                rb->SetConstraints(RigidbodyConstraints::FreezeRotation | RigidbodyConstraints::FreezePositionX |
                                   RigidbodyConstraints::FreezePositionZ);
        });
}

}  // namespace game
