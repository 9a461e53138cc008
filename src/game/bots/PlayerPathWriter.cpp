#include "game/bots/PlayerPathWriter.h"

#include <algorithm>

#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/time/Time.h"
#include "game/bots/PathPoints.h"
#include "game/runner/PlayerRunner.h"

namespace game {

void PlayerPathWriter::Bind(engine::SettingsBinder& b) { b("time", time)("layer", layer); }

void PlayerPathWriter::Awake() {
    points.assign(1, transform().position());
    player = GetComponent<PlayerRunner>();
    _railsLayer = engine::LayerMask::NameToLayer("GroundIgnoreRespawn");
}

bool PlayerPathWriter::RespawnableGroundBelow(engine::Vec3 from, float maxDistance) const {
    // Straight down, the topmost surface under the point is the ray's first hit: one closest-hit
    // query answers it, with no list of every collider below to gather.
    engine::RaycastHit top;
    if (!engine::Physics::Raycast(from, -engine::math::kUp, top, maxDistance, layer,
                                  engine::QueryTriggerInteraction::Collide))
        return false;
    engine::GameObject* go = top.gameObject();
    return go && go->CompareTag("Ground") && go->layer() != _railsLayer && BaseRunner::IsWalkable(top.normal);
}

bool PlayerPathWriter::IsSafePoint(engine::Vec3 p) const {
    if (!RespawnableGroundBelow(p + engine::math::kUp, kSafeGroundDepth + 1.f)) return false;
    // Probed from a little above, so ground rising ahead (the foot of a ramp) counts as well.
    constexpr float kProbeUp = 3.f;
    for (float d = kRunUpStep; d <= kRunUp + 1e-3f; d += kRunUpStep)
        if (!RespawnableGroundBelow(p + engine::Vec3(0.f, kProbeUp, d), kProbeUp + kSafeGroundDepth)) return false;
    return true;
}

bool PlayerPathWriter::PlayerDead() const {
    const PlayerRunner* p = player.Get();
    return p && p->isDead;
}

void PlayerPathWriter::LateUpdate() {
    PlayerRunner* p = player.Get();
    if (!p || p->isDead) return;
    if (timer > 0.f) {
        timer -= engine::Time::deltaTime();
        return;
    }
    // Only where the runner itself stands on the ground: a point taken in the air (over a gap,
    // falling under the track) would bring the next runner back into the same fall.
    if (!p->isRun || p->inAir) return;
    if (engine::Rigidbody* body = p->rigidbody.Get(); body && body->velocity().y < kFallingSpeed) return;
    engine::Vec3 here = transform().position();
    if (!IsSafePoint(here)) return;
    // Judge the track 10 units ahead as well: only real, respawnable ground yields a point.
    if (!RespawnableGroundBelow(here + engine::Vec3(0.f, 10.f, 10.f), engine::Physics::Infinity)) return;
    timer = time;
    points.push_back(here);
    if (_pitLeftInAir) {
        _pitLeftInAir = false;
        _fixedZMode = false;
    }
}

void PlayerPathWriter::OnTriggerEnter(engine::Collider& other) {
    // A dead runner's body keeps moving while it waits to be replaced: its pit state is the one
    // it died with.
    if (!other.CompareTag("Pit") || PlayerDead()) return;
    _fixedZMode = true;
    _pitLeftInAir = false;
    _pit = other.transform().position();
    engine::Log::Debug("Pit detected");
}

void PlayerPathWriter::OnTriggerExit(engine::Collider& other) {
    if (!other.CompareTag("Pit") || PlayerDead()) return;
    engine::Log::Debug("Pit exited");
    // Leaving a pit zone in the air (over the gap it guards) is not yet having crossed it: the
    // pin holds until the runner stands on respawnable ground again, so a fall out of the zone
    // still brings it back at the pit with a full run-up.
    const PlayerRunner* p = player.Get();
    if (p && p->inAir) {
        _pitLeftInAir = true;
        return;
    }
    _fixedZMode = false;
}

engine::Vec3 PlayerPathWriter::SuitablePosition(long back, float notAheadOfZ, bool usePit) const {
    // The pit pin is placed by the level's author at a run-up of its own choosing: ground under
    // it is enough.
    if (usePit && _fixedZMode && _pit.z <= notAheadOfZ &&
        RespawnableGroundBelow(_pit + engine::math::kUp, kSafeGroundDepth + 1.f))
        return _pit;
    if (points.empty()) return transform().position();
    long n = static_cast<long>(points.size());
    long start = std::clamp(n - back, 0L, n - 1);
    for (long i = start; i >= 0; --i) {
        const engine::Vec3& p = points[static_cast<size_t>(i)];
        if (p.z <= notAheadOfZ && IsSafePoint(p)) return p;
    }
    return points.front();
}

engine::Vec3 PlayerPathWriter::SafePositionAtOrBehind(engine::Vec3 target) const {
    // Across the track the target goes where the player ran at its z (between the two recorded
    // points around it), not where the player is now: ground there may stand right in front of
    // an obstacle the player passed beside.
    for (size_t i = points.size(); i-- > 1;) {
        const engine::Vec3& a = points[i - 1];
        const engine::Vec3& b = points[i];
        if (a.z <= target.z && target.z <= b.z && b.z > a.z) {
            float t = (target.z - a.z) / (b.z - a.z);
            target.x = a.x + (b.x - a.x) * t;
            target.y = a.y + (b.y - a.y) * t;
            break;
        }
    }
    return IsSafePoint(target) ? target : SuitablePosition(1, target.z, false);
}

engine::Vec3 PlayerPathWriter::lastSuitablePosition() const { return SuitablePosition(6); }

engine::Vec3 PlayerPathWriter::preLastSuitablePosition() const { return SuitablePosition(8); }

engine::Vec3 PlayerPathWriter::GetPosition(int i) const { return PathPoints::FromEnd(points, 1 + i); }

void PlayerPathWriter::CopyPoints(const PlayerPathWriter& path) { PathPoints::CopyNewest(path.points, points); }

void PlayerPathWriter::CopyPointsBehind(const PlayerPathWriter& path, engine::Vec3 at) {
    if (&path == this) return;
    PathPoints::CopyBehind(path.points, at, kKeptPoints, points);
}

}  // namespace game
