/*
 * Turns a bot's pose into a smoothed heading through static functions that pass everything in
 * caller-owned vectors. A fan of directions goes to Scan, or to ScanCommands with the answers
 * handed to ScanAnswers afterwards; both routes end in ScanAnswers, so they score alike.
 * ChooseDirection then multiplies the two scores of each direction and blends the sum into the
 * previous heading. PieceAhead and TowardPiece are a separate path that probes the ground itself
 * and yields a direction to steer by.
 */
#include "game/bots/BotSteering.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"

namespace game {

using engine::Quat;
using engine::Vec3;

void BotSteering::CalculateDirections(int n, std::vector<Vec3>& out) {
    out.clear();
    if (n < 1) return;
    out.reserve(static_cast<size_t>(n));
    // The angle is accumulated step by step, as the fan has always been built.
    const float step = 180.f / static_cast<float>(n);
    // With n = 4 the angles are -90, -45, 0 and 45; sine on x and cosine on z make 0 point along
    // +z.
    float a = -90.f;
    for (int k = 0; k < n; ++k) {
        float r = a * engine::math::kDeg2Rad;
        out.emplace_back(std::sin(r), 0.f, std::cos(r));
        a += step;
    }
}

Quat BotSteering::BoxOrientation(Vec3 d, Quat botRotation, bool inAir, Quat inAirAngle) {
    // Halfway between no rotation and the bot's rotation, taking the short way round.
    Quat identity(1.f, 0.f, 0.f, 0.f);
    Quat r = botRotation;
    // q and -q are the same rotation, and the dot with identity is just r.w. Once w is not
    // negative, the sum below cannot come near zero length, so normalizing it is well defined.
    if (glm::dot(identity, r) < 0.f) r = -r;
    // Averaging two unit quaternions and normalizing gives exactly half the angle: a bot turned 40
    // degrees contributes 20.
    Quat half = glm::normalize(Quat(0.5f * (identity.w + r.w), 0.5f * (identity.x + r.x), 0.5f * (identity.y + r.y),
                                    0.5f * (identity.z + r.z)));
    // The right-hand factor acts first, so the half turn, and inAirAngle after it, apply in the
    // box's own axes before it is aimed along d.
    Quat q = engine::math::LookRotation(d, engine::math::kUp) * half;
    if (inAir) q = q * inAirAngle;
    return q;
}

namespace {
const engine::LayerMask& GroundMask() {
    static const engine::LayerMask mask = engine::LayerMask::GetMask({"Ground"});
    return mask;
}
}  // namespace

void BotSteering::Scan(const BotAgentSettings& agent, const Pose& pose, const std::vector<Vec3>& dirs,
                       std::vector<float>& targets, std::vector<float>& obstacles) {
    const size_t n = dirs.size();
    if (n < 1 || targets.size() < n || obstacles.size() < n) return;
    const float range = ScanRange(agent, pose);

    // The downward ground probe has the same origin for every direction, so its answer is the
    // same for all of them: cast it once.
    engine::RaycastHit ground;
    // A miss is stored as an empty hit because ScanAnswers tells hit from miss by the collider
    // alone.
    if (!engine::Physics::Raycast(pose.position, -engine::math::kUp, ground, engine::Physics::Infinity, GroundMask(),
                                  engine::QueryTriggerInteraction::UseGlobal))
        ground = engine::RaycastHit{};
    // Reused (main thread only): the scan allocates nothing once it has run.
    static std::vector<engine::RaycastHit> hits;
    // With no range the list is empty and no box is cast; ScanAnswers then never reads the pointer
    // it is given.
    hits.assign(range > 0.f ? n : 0, engine::RaycastHit{});
    const Vec3 centre = pose.position + agent.agentOffset;
    for (size_t i = 0; i < hits.size(); ++i) {
        Quat q = BoxOrientation(dirs[i], pose.rotation, pose.inAir, pose.inAirAngle);
        if (!engine::Physics::BoxCast(centre, agent.agentSize, dirs[i], hits[i], q, range, agent.obstacleAvoidLayer,
                                      engine::QueryTriggerInteraction::Collide))
            hits[i] = engine::RaycastHit{};
    }
    ScanAnswers(agent, pose, dirs, ground, hits.data(), targets, obstacles);
}

void BotSteering::ScanCommands(const BotAgentSettings& agent, const Pose& pose, const std::vector<Vec3>& dirs,
                               engine::RaycastCommand& ground, std::vector<engine::BoxcastCommand>& boxes) {
    ground = engine::RaycastCommand{};
    ground.from = pose.position;
    ground.direction = -engine::math::kUp;
    ground.distance = engine::Physics::Infinity;
    ground.layerMask = GroundMask();
    ground.queryTriggerInteraction = engine::QueryTriggerInteraction::UseGlobal;
    const float range = ScanRange(agent, pose);
    if (range <= 0.f) return;
    const Vec3 centre = pose.position + agent.agentOffset;
    // Boxes are appended in the order of dirs, so a bot's answers start at the size `boxes` had
    // before this call, and that position is what boxHits must point to.
    for (const Vec3& d : dirs) {
        engine::BoxcastCommand c;
        c.center = centre;
        c.halfExtents = agent.agentSize;
        c.orientation = BoxOrientation(d, pose.rotation, pose.inAir, pose.inAirAngle);
        c.direction = d;
        c.distance = range;
        c.layerMask = agent.obstacleAvoidLayer;
        c.queryTriggerInteraction = engine::QueryTriggerInteraction::Collide;
        boxes.push_back(c);
    }
}

void BotSteering::ScanAnswers(const BotAgentSettings& agent, const Pose& pose, const std::vector<Vec3>& dirs,
                              const engine::RaycastHit& ground, const engine::RaycastHit* boxHits,
                              std::vector<float>& targets, std::vector<float>& obstacles) {
    const size_t n = dirs.size();
    // Results are written by index, so short vectors end the call with their old values untouched.
    if (n < 1 || targets.size() < n || obstacles.size() < n) return;
    const float range = ScanRange(agent, pose);
    const bool onGround = ground.collider != nullptr;
    engine::Bounds groundBounds;
    if (onGround) groundBounds = ground.collider->bounds();

    Vec3 wanted = pose.targetDirection;
    // A target shorter than about 0.00001 counts as unset. The wanted vector is not normalized, so
    // a score in targets can exceed 1.
    if (glm::dot(wanted, wanted) < 1e-10f) wanted = pose.rotation * engine::math::kForward + pose.baseDirection;

    for (size_t i = 0; i < n; ++i) {
        const Vec3 d = dirs[i];
        float free = range;
        if (range > 0.f) {
            if (boxHits[i].collider) free = boxHits[i].distance;
            if (onGround) {
                // The far end of the scan line beyond the edge of the ground piece under the bot
                // makes the edge an obstacle, even with no collider there.
                Vec3 p = groundBounds.ClosestPoint(pose.position + d * range);
                // A far end inside the bounds comes back unchanged and leaves the full range. With
                // range 10 and the edge 3 units ahead of a bot on the top face, free becomes 3 and
                // the score 0.3, unless a box hit was nearer.
                free = std::min(free, glm::length(p - pose.position));
            }
            obstacles[i] = free / range;
        } else {
            obstacles[i] = 0.f;
        }
        // Directions pointing away from the wanted one score 0 rather than negative, which would
        // push the sum backwards.
        targets[i] = std::max(0.f, glm::dot(pose.rotation * d, wanted));
    }
}

const engine::Collider* BotSteering::PieceAt(float x, float y, float z) {
    engine::RaycastHit hit;
    // The ray covers y + 4 down to y - 8, and its first hit decides: nothing below a rejected
    // surface is tried. The normal limit of 0.6 admits slopes up to about 53 degrees.
    if (!engine::Physics::Raycast(Vec3(x, y + 4.f, z), -engine::math::kUp, hit, 12.f, GroundMask(),
                                  engine::QueryTriggerInteraction::Ignore))
        return nullptr;
    if (!hit.collider || !hit.collider->CompareTag("Ground") || hit.normal.y < 0.6f) return nullptr;
    return hit.collider;
}

bool BotSteering::PieceAhead(Vec3 position, float reach, Vec3& target) {
    const Vec3 p = position;
    const engine::Collider* under = PieceAt(p.x, p.y, p.z);
    if (!under) return false;
    const float m = kPieceLineMargin;
    const float step = 5.f;
    // Ground is sampled every 5 units; a reach under 5 samples nothing and leaves only the
    // narrow-piece case after the loop.
    for (float d = step; d <= reach; d += step) {
        const float z = p.z + d;
        if (PieceAt(p.x - m, p.y, z) && PieceAt(p.x + m, p.y, z)) continue;
        // The line misses ground here: the piece across the track nearest the line, if any.
        const engine::Collider* best = nullptr;
        float bestGap = 1e9f;
        for (float x = -12.f; x <= 12.f; x += 1.f) {
            const engine::Collider* c = PieceAt(x, p.y, z);
            if (!c) continue;
            const engine::Bounds b = c->bounds();
            // Gap from the bot's line to the nearest x at least m inside the piece. For p.x = 6
            // and a piece from -2 to 2, that x is 0.5 and the gap 5.5. The inner max keeps the
            // clamp limits in order when the piece is narrower than 2m.
            const float gap = std::fabs(std::clamp(p.x, b.min().x + m, std::max(b.min().x + m, b.max().x - m)) - p.x);
            if (gap < bestGap) {
                bestGap = gap;
                best = c;
            }
        }
        if (!best) return false;
        const engine::Bounds b = best->bounds();
        const float x = b.size().x < kNarrowPieceWidth
                            ? b.center.x
                            : std::clamp(p.x, b.min().x + m, std::max(b.min().x + m, b.max().x - m));
        // Aims up to 10 units into the piece but not past its end, and never nearer than the
        // failed sample: a piece from 18 to 40 missed at z = 20 gives 28.
        target = Vec3(x, p.y, std::max(z, std::min(b.min().z + 2.f * step, b.max().z)));
        // Bounded by the piece under the bot: on a narrow one it goes no further across than
        // the piece's own room until the piece ends.
        const engine::Bounds own = under->bounds();
        if (own.size().x < kNarrowPieceWidth && best != under)
            target.x = std::clamp(target.x, own.min().x + m, std::max(own.min().x + m, own.max().x - m));
        return true;
    }
    const engine::Bounds b = under->bounds();
    if (b.size().x >= kNarrowPieceWidth) return false;
    target = Vec3(b.center.x, p.y, std::min(p.z + 4.f * step, b.max().z));
    // Once the piece's end is not ahead of the bot, there is nothing left to aim at.
    return target.z > p.z;
}

Vec3 BotSteering::TowardPiece(Vec3 position, Vec3 target) {
    Vec3 d = target - position;
    d.y = 0.f;
    const float len = glm::length(d);
    if (len < 0.00001f) return Vec3(0.f);
    const Vec3 n = d / len;
    // A target 1 across and 10 ahead gets a pull of 0.5, giving x of about 0.6 against z of about
    // 1, so the result is not unit length.
    const float pull = std::clamp(d.x / 2.f, -1.f, 1.f);
    return Vec3(n.x + pull, 0.f, n.z);
}

void BotSteering::ChooseDirection(const std::vector<Vec3>& dirs, const std::vector<float>& targets,
                                  const std::vector<float>& obstacles, std::vector<Vec3>& calculated,
                                  Vec3& safeDirection, Vec3& moveDirection, float resultSpeed) {
    safeDirection = Vec3(0.f);
    const size_t n = std::min({dirs.size(), targets.size(), obstacles.size(), calculated.size()});
    for (size_t i = 0; i < n; ++i) {
        // Either score at 0 silences the direction, however good the other is.
        calculated[i] = dirs[i] * (targets[i] * obstacles[i]);
        safeDirection += calculated[i];
    }
    float len = glm::length(safeDirection);
    Vec3 s = len > 0.00001f ? safeDirection / len : Vec3(0.f);
    Vec3 v = s * resultSpeed / 10.f;
    // From rest toward a steady v of length 1, successive calls give 0.5, 0.75 and 0.875.
    moveDirection = moveDirection + (v - moveDirection) * 0.5f;
}

}  // namespace game
