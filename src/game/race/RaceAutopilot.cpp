#include "game/race/RaceAutopilot.h"
#include "game/race/GhostRace.h"
#include "game/race/RaceAutopilotGround.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/Engine.h"
#include "engine/core/LaunchOptions.h"
#include "engine/physics/Physics.h"
#include "engine/time/Time.h"
#include "game/bots/BotRunner.h"
#include "game/race/LevelManager.h"
#include "game/race/PlayerRespawn.h"
#include "game/race/RaceSdk.h"
#include "game/runner/PlayerPanelControl.h"
#include "game/runner/PlayerRunner.h"
#include "game/track/Coin.h"
#include "game/track/PickupStats.h"
#include "game/track/PlayerBoost.h"
#include "game/track/RingBoost.h"
#include "game/track/RocketBonus.h"
#include "game/track/SpringJumper.h"
#include "game/track/VehicleController.h"
#include "game/track/VehicleHelper.h"
#include "game/ui/UIManager.h"
#include "game/ui/Utilities.h"
#include "game/ui/VictoryScreen.h"

#include "engine/ui/Canvas.h"

namespace game {

using engine::Vec3;
namespace math = engine::math;

void RaceAutopilot::Bind(engine::SettingsBinder& b) {
    b("touchDelay", touchDelay)("victoryWait", victoryWait)("finishWait", finishWait)("levelTimeout", levelTimeout)(
        "lookAhead", lookAhead)("headingStep", headingStep)("maxHeading", maxHeading)("pickupReach", pickupReach)(
        "pickupClearance", pickupClearance)("pickupPreference", pickupPreference);
}

void RaceAutopilot::Awake() {
    const auto& opt = engine::LaunchOptions::Get();
    // The engine's generator is seeded by the app; the utilities' shuffle generator (the bots'
    // start grid) is seeded from the clock, so a seeded run seeds it too or the grid would differ
    // from run to run.
    if (opt.seed != 0) Utilities::rng().SetSeed(opt.seed);
    steer = steer || opt.autopilot;
    if (opt.levels > 0) levelsToPlay = opt.levels;
    if (!opt.raceReport.empty()) reportPath = opt.raceReport;
    active_ = steer || levelsToPlay > 0 || !reportPath.empty();
    if (!reportPath.empty()) {
        report_.open(reportPath, std::ios::out | std::ios::trunc);
        if (!report_) engine::Log::Error("race report: cannot write '{}'", reportPath);
    }
    if (active_) {
        engine::Ref<RaceAutopilot> self = this;
        sdkObserver_ = RaceSdk::AddObserver([self](const RaceSdkCall& call) {
            RaceAutopilot* a = self.Get();
            if (!a) return;
            const char* kind = call.method == "ShowInterstitial" ? "int"
                               : call.method == "ShowRewarded"   ? "rew"
                                                                 : nullptr;
            if (!kind) return;
            a->current_.ads.push_back({std::string(kind) + (call.shown ? "_start" : "_refused"), call.context});
        });
    }
}

void RaceAutopilot::OnDestroy() {
    if (sdkObserver_) RaceSdk::RemoveObserver(sdkObserver_);
    sdkObserver_ = 0;
    if (report_.is_open()) report_.close();
}

void RaceAutopilot::BeginLevel(PlayerRespawn& session) {
    session_ = &session;
    float now = engine::Time::time();
    current_ = {};
    PickupStats::Reset();
    if (LevelManager* lm = LevelManager::Instance.Get()) {
        current_.level = lm->CurrentLevel() + 1;
        current_.entry = lm->loadedLevelEntry;
        current_.levelsInList = static_cast<int>(lm->levels.size());
    }
    sessionSeenAt_ = now;
    runnerSeenAt_ = now;
    firstTouchAt_ = -1.f;
    finishedAt_ = -1.f;
    victoryShownAt_ = -1.f;
    smoothedHeading_ = 0.f;
    fingerDown_ = false;
    levelDone_ = false;
    touchedRunner_.Reset();
    seenRunner_.Reset();
    field_.clear();
    finishCount_ = 0;
    startRunners_ = 0;
}

FieldEntry& RaceAutopilot::Entry(const std::string& name, bool player) {
    for (FieldEntry& e : field_)
        if (e.player == player && e.name == name) return e;
    FieldEntry e;
    e.name = name;
    e.player = player;
    field_.push_back(std::move(e));
    return field_.back();
}

void RaceAutopilot::TrackField(PlayerRespawn& session, float now) {
    // The field is the ranking list as the race starts (the session fills it before the first frame).
    startRunners_ = std::max(startRunners_, static_cast<int>(session.ActiveCharacters.size()));
    // Finishes of one frame are ordered by how far past the line each runner is.
    std::vector<BaseRunner*> fresh;
    for (auto& r : session.ActiveCharacters) {
        BaseRunner* runner = r.Get();
        if (!runner) continue;
        auto* bot = dynamic_cast<BotRunner*>(runner);
        if (!bot && !runner->IsMainPlayer) continue;
        FieldEntry& e =
            bot ? Entry(bot->raceName.empty() ? bot->gameObject()->name : bot->raceName, false) : Entry("Player", true);
        if (runner->isFinished && !e.finished) fresh.push_back(runner);
    }
    std::sort(fresh.begin(), fresh.end(),
              [](const BaseRunner* a, const BaseRunner* b) { return a->_wayCompleteness > b->_wayCompleteness; });
    for (BaseRunner* runner : fresh) {
        auto* bot = dynamic_cast<BotRunner*>(runner);
        FieldEntry& e =
            bot ? Entry(bot->raceName.empty() ? bot->gameObject()->name : bot->raceName, false) : Entry("Player", true);
        e.finished = true;
        e.order = ++finishCount_;
        e.finishTime = firstTouchAt_ >= 0.f ? now - firstTouchAt_ : 0.f;
    }
}

void RaceAutopilot::BuildField(PlayerRespawn& session) {
    // Counts from every bot still in the scene, dead shells waiting for a replacement included;
    // a replacement carries on its predecessor's counts, so the highest ones are the newest.
    for (BotRunner* bot : engine::FindObjectsOfType<BotRunner>(false)) {
        FieldEntry& e = Entry(bot->raceName.empty() ? bot->gameObject()->name : bot->raceName, false);
        if (bot->respawns < e.respawns) continue;
        e.deaths = bot->deaths;
        e.teleports = bot->teleports;
        e.respawns = bot->respawns;
        e.backwardThrows = bot->backwardThrows;
        e.progress = bot->_wayCompleteness;
        e.trainDeaths = PickupStats::TrainDeaths(e.name);
    }
    FieldEntry& p = Entry("Player", true);
    p.deaths = session.playerDeaths;
    p.respawns = session.playerDeaths;
    p.wrecks = PickupStats::Wrecks();
    p.trainDeaths = PickupStats::TrainDeaths("Player");
    if (PlayerRunner* runner = session.currentPlayer.Get()) {
        p.progress = runner->_wayCompleteness;
        p.backwardThrows = runner->backwardThrows;
    }
    // Finished runners by finish order, then the rest by progress.
    std::stable_sort(field_.begin(), field_.end(), [](const FieldEntry& a, const FieldEntry& b) {
        if (a.finished != b.finished) return a.finished;
        if (a.finished) return a.order < b.order;
        return a.progress > b.progress;
    });
    int order = 0;
    for (FieldEntry& e : field_) e.order = ++order;
    current_.field = field_;
    current_.backwardThrows = 0;
    for (const FieldEntry& e : field_) current_.backwardThrows += e.backwardThrows;
    current_.runners = std::max(startRunners_, static_cast<int>(field_.size()));
    current_.place = 0;
    for (const FieldEntry& e : field_)
        if (e.player && e.finished) current_.place = e.order;
    current_.coins = PickupStats::Get(PickupStats::Coin);
    for (int k = 0; k < PickupStats::Count; ++k)
        current_.pickups[static_cast<size_t>(k)] = PickupStats::Get(static_cast<PickupStats::Kind>(k));
}

void RaceAutopilot::Update() {
    if (!active_) return;
    PlayerRespawn* session = PlayerRespawn::Instance.Get();
    if (!session) return;
    if (session_.Get() != session) BeginLevel(*session);
    if (levelDone_) return;
    float now = engine::Time::time();
    PlayerRunner* runner = session->currentPlayer.Get();
    PlayerPanelControl* panel = session->playerPanelControl.Get();
    if (!runner || !panel) return;
    if (seenRunner_.Get() != runner) {
        seenRunner_ = runner;
        runnerSeenAt_ = now;
    }
    if (firstTouchAt_ < 0.f && panel->_levelStarted) firstTouchAt_ = now;
    TrackField(*session, now);

    if (runner->isFinished) {
        if (finishedAt_ < 0.f) {
            finishedAt_ = now;
            current_.timeSeconds = now - firstTouchAt_;
        }
        UIManager* ui = UIManager::Get();
        VictoryScreen* victory = ui ? ui->GetScreen<VictoryScreen>() : nullptr;
        engine::Canvas* shown = victory ? victory->domainCanvas.Get() : nullptr;
        if (shown && shown->isActiveAndEnabled()) {
            if (victoryShownAt_ < 0.f) victoryShownAt_ = now;
            if (now - victoryShownAt_ >= victoryWait) EndLevel(true, victory);
        } else if (now - finishedAt_ >= finishWait) {
            engine::Log::Warning("level {}: no victory screen {} s after the finish; completing it directly",
                                 current_.level, finishWait);
            EndLevel(true);
        }
        return;
    }
    if (firstTouchAt_ >= 0.f && now - firstTouchAt_ > levelTimeout) {
        current_.timeSeconds = now - firstTouchAt_;
        EndLevel(false);
        return;
    }
    if (steer) Drive(*panel, *runner);
}

void RaceAutopilot::Drive(PlayerPanelControl& panel, PlayerRunner& runner) {
    float now = engine::Time::time();
    // The finger moves on a panel of a fixed size of its own, not the window's: the drag is a
    // share of the panel's width either way, and the same numbers at every window size keep a
    // seeded race the same race whatever it is rendered at.
    const float width = kPanelSpaceWidth;
    panel.pointerSpaceWidth = width;
    const float y = 0.5f * kPanelSpaceHeight;
    engine::Vec2 centre(0.5f * width, y);

    if (touchedRunner_.Get() != &runner) {
        // A new runner (the level's first, or one after a respawn) starts on a fresh touch.
        if (fingerDown_) {
            panel.OnPointerUp(centre);
            fingerDown_ = false;
        }
        if (runner.isDead || now - runnerSeenAt_ < touchDelay) return;
        panel.OnPointerDown(centre);
        panel.OnBeginDrag(centre);
        fingerDown_ = true;
        touchedRunner_ = &runner;
        CollectPickups();
        smoothedHeading_ = runner.globalAngle;
        return;
    }
    if (!fingerDown_ || runner.isDead || !runner.isRun) return;

    float target = ChooseHeading(runner);
    smoothedHeading_ = math::MoveTowards(smoothedHeading_, target, 240.f * engine::Time::deltaTime());
    // Invert the panel's mapping (power 1): angle = startAngle + (beginHoriz + Δ × sens) × 90.
    float sens = Utilities::convert(runner.velocityForward, 0.f, runner.limitVelocityForward, panel.sensivityLimitBegin,
                                    panel.sensivityLimitEnd);
    if (std::fabs(sens) < 1e-4f) return;
    float h = (smoothedHeading_ - panel.startAngle) / 90.f;
    // Stay inside the bounds so the panel never re-anchors under the autopilot's finger.
    h = math::Clamp(h, panel.LimitLeft + 1e-3f, panel.LimitRiht - 1e-3f);
    float x = panel._startPosition.x + (h - panel._beginHorizontal) / sens * width;
    x = math::Clamp(x, 1.f, width - 1.f);
    panel.OnDrag({x, y});
}

uint32_t RaceAutopilot::PassableLayers() {
    // Runners, and knocked-away props and ragdolls (RaceBonus), do not stop a runner.
    uint32_t mask = 0;
    for (const char* name : {"Player", "InvinciblePlayer", "Ghost", "RaceBonus"})
        if (int l = engine::LayerMask::NameToLayer(name); l >= 0) mask |= 1u << l;
    return mask;
}

float RaceAutopilot::FreeDistance(const PlayerRunner& runner, float heading) const {
    return FreeDistanceFrom(runner, runner.transform().position(), runner.inAir, heading, lookAhead);
}

float RaceAutopilot::FreeDistanceFrom(const PlayerRunner& runner, Vec3 pos, bool inAir, float heading,
                                      float range) const {
    engine::BoxcastCommand sweep = Sweep(runner, pos, inAir, heading, range);
    engine::RaycastHit hit;
    engine::Physics::BoxCast(sweep.center, sweep.halfExtents, sweep.direction, hit, sweep.orientation, sweep.distance,
                             sweep.layerMask, sweep.queryTriggerInteraction);
    return RoomPastEdges(runner, pos, inAir, heading, Blocked(hit, range));
}

engine::BoxcastCommand RaceAutopilot::Sweep(const PlayerRunner& runner, Vec3 pos, bool inAir, float heading,
                                            float range) const {
    Vec3 dir(std::sin(heading * math::kDeg2Rad), 0.f, std::cos(heading * math::kDeg2Rad));
    engine::LayerMask ground(static_cast<uint32_t>(runner._groundMask));
    // Obstacles: a runner-sized box swept along the heading; ground (ramps) does not block.
    engine::LayerMask solid(~(passable_ | ground.value));
    Vec3 half(0.9f, 0.9f, 0.3f);
    Vec3 from = pos + Vec3(0.f, 0.5f, 0.f);
    if (inAir) {
        // Off a ramp the runner still steers, and what matters is what stands on the ground it
        // comes down on: the sweep runs at running height over the first ground ahead.
        for (float d = 0.f; d <= 40.f; d += 5.f) {
            engine::RaycastHit g;
            if (engine::Physics::Raycast(pos + dir * d + Vec3(0.f, 4.f, 0.f), -math::kUp, g, 60.f, ground)) {
                from.y = std::min(from.y, g.point.y + 1.5f);
                break;
            }
        }
    }
    engine::BoxcastCommand c;
    c.center = from - dir * kSweepBackOff;
    c.halfExtents = half;
    c.orientation = math::LookRotation(dir);
    c.direction = dir;
    c.distance = range + kSweepBackOff;
    c.layerMask = solid;
    c.queryTriggerInteraction = engine::QueryTriggerInteraction::Ignore;
    return c;
}

float RaceAutopilot::Blocked(const engine::RaycastHit& hit, float range) {
    float free = range;
    engine::GameObject* go = hit.collider ? hit.gameObject() : nullptr;
    if (go && !go->CompareTag("Ground")) free = std::min(free, std::max(0.f, hit.distance - kSweepBackOff));
    return free;
}

float RaceAutopilot::RoomPastEdges(const PlayerRunner& runner, Vec3 pos, bool inAir, float heading, float free) const {
    Vec3 dir(std::sin(heading * math::kDeg2Rad), 0.f, std::cos(heading * math::kDeg2Rad));
    engine::LayerMask ground(static_cast<uint32_t>(runner._groundMask));
    // Edges: the first sample ahead where the runner's width has no ground under it (the body
    // follows a new heading with a lag, so a line as wide as the runner with a margin is checked).
    Vec3 side(dir.z, 0.f, -dir.x);
    const float step = 2.5f;
    // A point is supported when a downward ray from it meets ground. Where a box an earlier ray
    // met surely meets the ray too (most of the track is such boxes, and the samples of every
    // heading cross the same few), it answers without a cast; the answer is the same.
    knownGround_.Refresh(engine::Physics::QueryVersion(), ground.value);
    auto origin = [&](float d, float s) { return pos + dir * d + side * s + Vec3(0.f, 4.f, 0.f); };
    // The centre ray's own hit: whether the ground there is sloped (a ramp's face) is read from it.
    auto castCentre = [&](float d, bool* sloped) {
        engine::RaycastHit g;
        if (!engine::Physics::Raycast(origin(d, 0.f), -math::kUp, g, 40.f, ground)) return false;
        if (sloped) *sloped = std::fabs(g.normal.z) > 0.1f;
        knownGround_.Add(*g.collider);
        return true;
    };
    // `slope`: 0 flat, 1 sloped, 2 not known yet (the centre ray was answered without a cast).
    auto supportedAt = [&](float d, int* slope) {
        if (knownGround_.SurelyMeetsDownwardRay(origin(d, 0.f), 40.f)) {
            if (slope) *slope = 2;
        } else {
            bool sloped = false;
            if (!castCentre(d, &sloped)) return false;
            if (slope) *slope = sloped ? 1 : 0;
        }
        for (float s : {-1.3f, 1.3f}) {
            const Vec3 p = origin(d, s);
            if (knownGround_.SurelyMeetsDownwardRay(p, 40.f)) continue;
            engine::RaycastHit g;
            if (!engine::Physics::Raycast(p, -math::kUp, g, 40.f, ground)) return false;
            knownGround_.Add(*g.collider);
        }
        return true;
    };
    // In the air the gap under the runner is the one it is jumping. Whether the last supported
    // sample was sloped only matters at a gap, so a sample answered without a cast is cast then.
    int lastSlope = inAir ? 1 : 0;
    float lastSupported = 0.f;
    for (float d = step; d <= free; d += step) {
        int slope = 0;
        if (supportedAt(d, &slope)) {
            lastSlope = slope;
            lastSupported = d;
            continue;
        }
        if (lastSlope == 2) {
            bool sloped = false;
            castCentre(lastSupported, &sloped);
            lastSlope = sloped ? 1 : 0;
        }
        // A gap straight after a ramp is jumped, not an edge: look past it when the ground
        // comes back within a jump.
        float resume = -1.f;
        if (lastSlope == 1)
            for (float e = d + step; e <= d + 30.f; e += step)
                if (supportedAt(e, nullptr)) {
                    resume = e;
                    break;
                }
        if (resume < 0.f) {
            free = d - step;
            break;
        }
        d = resume;
        lastSlope = 0;
    }
    return free;
}

void RaceAutopilot::CollectPickups() {
    pickups_.clear();
    engine::detail::ForEachObject(false, [this](engine::GameObject* go) {
        for (const auto& c : go->components()) {
            engine::Component* comp = c.get();
            if (comp->IsDestroying() || !comp->enabled()) continue;
            engine::Collider* trigger = nullptr;
            bool vehicle = false, isCoin = false;
            if (auto* coin = dynamic_cast<Coin*>(comp)) {
                trigger = coin->sphere.Get();
                isCoin = true;
            } else if (auto* v = dynamic_cast<VehicleController*>(comp)) {
                trigger = v->trigger.Get();
                vehicle = true;
            } else if (dynamic_cast<RingBoost*>(comp) || dynamic_cast<PlayerBoost*>(comp) ||
                       dynamic_cast<RocketBonus*>(comp) || dynamic_cast<SpringJumper*>(comp)) {
                for (const auto& o : go->components())
                    if (auto* col = dynamic_cast<engine::Collider*>(o.get()); col && col->isTrigger()) {
                        trigger = col;
                        break;
                    }
            }
            if (trigger && trigger->enabled()) pickups_.push_back({trigger, trigger->bounds().center, vehicle, isCoin});
        }
        return true;
    });
    std::sort(pickups_.begin(), pickups_.end(),
              [](const Pickup& a, const Pickup& b) { return a.position.z < b.position.z; });
}

bool RaceAutopilot::PickupHeading(const PlayerRunner& runner, float& heading, float& distance) const {
    const Vec3 pos = runner.transform().position();
    // Close by, the heading it takes no longer carries the runner there; far off, the track may
    // turn before it.
    const float nearest = pos.z + 1.5f, farthest = pos.z + pickupReach;
    auto it = std::lower_bound(pickups_.begin(), pickups_.end(), nearest,
                               [](const Pickup& p, float z) { return p.position.z < z; });
    const VehicleHelper* helper = runner.vehicleHelper.Get();
    const bool driving = helper && helper->IsVehicleActive;
    // Of those in reach, the one needing the least turn from the present heading, a near one
    // before a far one: pickups stand in rows across the lanes, and the one in the runner's own
    // lane is the one to take, not the row's first.
    float bestCost = 1e9f;
    const Pickup* best = nullptr;
    for (; it != pickups_.end() && it->position.z <= farthest; ++it) {
        if (!Live(*it) || (it->vehicle && driving)) continue;
        const Vec3 d = it->position - pos;
        // Within a jump's height over the runner's feet, not on a piece of track below it.
        if (d.y < -2.f || d.y > 4.f) continue;
        const float h = std::atan2(d.x, d.z) * math::kRad2Deg;
        if (std::fabs(h) > maxHeading) continue;
        const float cost = std::fabs(h - smoothedHeading_) + 0.3f * std::sqrt(d.x * d.x + d.z * d.z);
        if (cost < bestCost) {
            bestCost = cost;
            best = &*it;
        }
    }
    if (!best) return false;
    Vec3 target = best->position;
    // Coins side by side in a row are close enough for a runner between two of them to take both:
    // it makes for the gap to the neighbour on its own side.
    if (best->coin) {
        const Pickup* pair = nullptr;
        auto from = std::lower_bound(pickups_.begin(), pickups_.end(), best->position.z - 0.5f,
                                     [](const Pickup& p, float z) { return p.position.z < z; });
        for (auto o = from; o != pickups_.end() && o->position.z <= best->position.z + 0.5f; ++o) {
            if (&*o == best || !o->coin || !Live(*o)) continue;
            const float gap = std::fabs(o->position.x - best->position.x);
            if (gap < 0.1f || gap > kCoinPairGap || std::fabs(o->position.y - best->position.y) > 0.5f) continue;
            if (!pair || std::fabs(o->position.x - pos.x) < std::fabs(pair->position.x - pos.x)) pair = &*o;
        }
        if (pair) target = 0.5f * (best->position + pair->position);
    }
    const Vec3 d = target - pos;
    heading = math::Clamp(std::atan2(d.x, d.z) * math::kRad2Deg, -maxHeading, maxHeading);
    distance = std::sqrt(d.x * d.x + d.z * d.z);
    return true;
}

bool RaceAutopilot::Live(const Pickup& p) const {
    // Taken (a coin, a vehicle) or gone with its piece of track.
    const engine::Collider* trigger = p.trigger.Get();
    return trigger && !trigger->IsDestroying() && trigger->enabled() && trigger->gameObject()->activeInHierarchy();
}

float RaceAutopilot::EscapeHeading(const PlayerRunner& runner) const {
    engine::Rigidbody* body = runner.rigidbody.Get();
    if (!body) return 0.f;
    // Asked every frame: the contacts go to kept storage rather than a new vector.
    thread_local std::vector<engine::Collider*> touching;
    touching.clear();
    body->GetTouching(touching);
    const Vec3 pos = runner.transform().position();
    const engine::LayerMask ground(static_cast<uint32_t>(runner._groundMask));
    auto blocks = [&](const engine::Collider* c) {
        const engine::GameObject* go = c->gameObject();
        return !c->isTrigger() && !go->CompareTag("Ground") && !ground.Contains(go->layer());
    };
    for (engine::Collider* c : touching) {
        if (!blocks(c)) continue;
        const engine::Bounds b = c->bounds();
        // Only what stands ahead holds a runner back, and only across its path.
        if (b.max().z < pos.z || b.max().y < pos.y - 0.5f) continue;
        const float margin = 1.2f;
        if (pos.x < b.min().x - margin || pos.x > b.max().x + margin) continue;
        // The blocked span: this block and the ones joined to it across the track (a row).
        float lo = b.min().x, hi = b.max().x;
        const Vec3 centre(pos.x, pos.y + 0.5f, b.center.z);
        const auto row =
            engine::Physics::OverlapBox(centre, Vec3(40.f, 0.9f, b.extents.z + 0.1f), engine::Quat(1.f, 0.f, 0.f, 0.f),
                                        engine::LayerMask::Everything(), engine::QueryTriggerInteraction::Ignore);
        for (bool grew = true; grew;) {
            grew = false;
            for (const engine::Collider* o : row) {
                if (!blocks(o)) continue;
                const engine::Bounds ob = o->bounds();
                if (ob.max().x < lo - 2.f * margin || ob.min().x > hi + 2.f * margin) continue;
                if (ob.min().x < lo || ob.max().x > hi) {
                    lo = std::min(lo, ob.min().x);
                    hi = std::max(hi, ob.max().x);
                    grew = true;
                }
            }
        }
        // Off toward the nearer end that still has ground beside it.
        auto groundAt = [&](float x) {
            return engine::Physics::Raycast(Vec3(x, pos.y + 4.f, pos.z), -math::kUp, 40.f, ground);
        };
        const float left = pos.x - (lo - margin), right = (hi + margin) - pos.x;
        const bool leftOk = groundAt(lo - margin), rightOk = groundAt(hi + margin);
        bool goLeft = left <= right;
        if (goLeft && !leftOk && rightOk) goLeft = false;
        if (!goLeft && !rightOk && leftOk) goLeft = true;
        return goLeft ? -maxHeading : maxHeading;
    }
    return 0.f;
}

float RaceAutopilot::ChooseHeading(const PlayerRunner& runner) const {
    // Pressed against a block (met while invincible, or a solid that does not kill), every
    // heading's sweep sees it at once; the way off is sideways, past its nearer end.
    if (float escape = EscapeHeading(runner); escape != 0.f) return escape;
    // Looked up once for the frame's sweeps, not by name for each of them.
    passable_ = PassableLayers();
    float best = 0.f, bestScore = -1e9f;
    int steps = static_cast<int>(std::round(maxHeading / headingStep));
    float frees[64];
    const int count = std::min(2 * steps + 1, 64);
    float bestFree = 0.f;
    // Every heading's sweep goes in one batch (run in parallel, the same answers as one by one),
    // then each heading's edges are walked up to what its sweep left.
    const Vec3 here = runner.transform().position();
    sweeps_.clear();
    for (int i = 0; i < count; ++i)
        sweeps_.push_back(Sweep(runner, here, runner.inAir, (i - steps) * headingStep, lookAhead));
    engine::Physics::BoxcastBatch(sweeps_, sweepHits_);
    for (int i = 0; i < count; ++i) {
        const float h = (i - steps) * headingStep;
        frees[i] = RoomPastEdges(runner, here, runner.inAir, h, Blocked(sweepHits_[static_cast<size_t>(i)], lookAhead));
        bestFree = std::max(bestFree, frees[i]);
    }
    // A straight line finds no way through when the opening lies to one side behind a nearer
    // edge or block: the heading that runs toward it meets the track's edge first, the one that
    // stays on the track meets the block. A runner gets there by turning and then running
    // straight again, so while every line is blocked a heading also counts the room straight
    // ahead from points along it.
    const bool planTurns = bestFree < 0.8f * lookAhead && !runner.inAir;
    const Vec3 pos = runner.transform().position();
    for (int i = 0; i < count; ++i) {
        float h = (i - steps) * headingStep;
        float free = frees[i];
        if (planTurns && i != steps && free >= 8.f) {
            const Vec3 dir(std::sin(h * math::kDeg2Rad), 0.f, std::cos(h * math::kDeg2Rad));
            for (float leg : {0.5f * free, free - 2.5f})
                free = std::max(free, leg + FreeDistanceFrom(runner, pos + dir * leg, false, 0.f, lookAhead));
        }
        // Prefer room ahead, then staying near the present heading, then straight. Keeping to a
        // chosen side matters more than the straightest line: between two obstacles both sides
        // look alike, and swapping sides every frame runs the runner into the middle of them.
        float score = free - 0.04f * std::fabs(h) - 0.15f * std::fabs(h - smoothedHeading_);
        if (score > bestScore) {
            bestScore = score;
            best = h;
        }
    }
    // A pickup ahead is worth a detour as long as nothing stands or falls away between the runner
    // and it, nor straight on from it for a while (the runner has to find its own line again from
    // there). Its room ahead is the way there and on from it. Not while every line is blocked:
    // then the way through comes first.
    float pickup = 0.f, distance = 0.f;
    if (pickupPreference > 0.f && !planTurns && PickupHeading(runner, pickup, distance)) {
        const Vec3 at =
            pos + Vec3(std::sin(pickup * math::kDeg2Rad), 0.f, std::cos(pickup * math::kDeg2Rad)) * distance;
        if (FreeDistance(runner, pickup) >= std::min(lookAhead, distance)) {
            const float past =
                FreeDistanceFrom(runner, at, false, 0.f, std::max(pickupClearance, lookAhead - distance));
            if (past >= pickupClearance) {
                const float free = std::min(lookAhead, distance + past);
                const float score =
                    free + pickupPreference - 0.04f * std::fabs(pickup) - 0.15f * std::fabs(pickup - smoothedHeading_);
                if (score > bestScore) best = pickup;
            }
        }
    }
    return best;
}

void RaceAutopilot::WriteResult() {
    std::printf("%s\n", current_.Line().c_str());
    std::fflush(stdout);
    if (report_.is_open()) {
        report_ << current_.Json() << '\n';
        report_.flush();
    }
}

void RaceAutopilot::EndLevel(bool finished, VictoryScreen* victory) {
    levelDone_ = true;
    current_.finished = finished;
    if (PlayerRespawn* session = session_.Get()) {
        current_.deaths = session->playerDeaths;
        BuildField(*session);
    }
    if (GhostRace* g = GhostRace::Instance.Get()) {
        current_.bestTimeSeconds = g->bestTimeSeconds();
        current_.ghost = g->ghostRan();
    }
    ++levelsPlayed_;
    LevelManager* lm = LevelManager::Instance.Get();
    if (!finished) {
        WriteResult();
        engine::Log::Error("level {} (entry {}) was not finished within {} s", current_.level, current_.entry,
                           levelTimeout);
        engine::Engine::Current().RequestQuit(1);
        return;
    }
    // Next saves the coins, completes the level and loads the next one (through the interstitial,
    // which the result then lists).
    if (victory)
        victory->NextLevel();
    else if (lm)
        lm->LevelComplete();
    WriteResult();
    if (levelsToPlay > 0 && levelsPlayed_ >= levelsToPlay) {
        engine::Engine::Current().RequestQuit(0);
        return;
    }
    if (!victory && lm) lm->LoadNextLevel();
}

}  // namespace game
