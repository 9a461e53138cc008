// engine::Physics: the static query and settings API over the active and persistent scenes' worlds.
#include "engine/physics/Physics.h"

#include <algorithm>

#include "engine/content/ComponentRegistry.h"
#include "engine/core/Engine.h"
#include "engine/jobs/ParallelFor.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/CharacterJoint.h"
#include "engine/physics/ConstantForce.h"
#include "engine/physics/FixedJoint.h"
#include "engine/physics/HingeJoint.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/physics/internal/WorldImpl.h"

namespace engine {

namespace {

// The worlds queries search: the active scene's, then the persistent scene's (when they exist).
int Worlds(PhysicsWorld* out[2]) {
    // Slots are filled from the front without gaps: when only the persistent scene has a world, it
    // lands in out[0] and the result is 1. Callers must read no further than the returned count,
    // since the rest of their array is uninitialised.
    auto& sm = Engine::Current().scenes();
    int n = 0;
    if (auto* w = PhysicsWorld::Find(sm.activeScene())) out[n++] = w;
    if (auto* w = PhysicsWorld::Find(sm.persistentScene())) out[n++] = w;
    return n;
}

bool HitTriggers(QueryTriggerInteraction q) {
    if (q == QueryTriggerInteraction::UseGlobal) {
        auto* s = Engine::Current().GetSystem<PhysicsSystem>();
        // Without a physics system there is no global setting to read, so triggers count as hit.
        return s ? s->queriesHitTriggers : true;
    }
    return q == QueryTriggerInteraction::Collide;
}

void Closer(RaycastHit& best, const RaycastHit& h) {
    // A null collider in best means nothing has been hit yet. The strict comparison keeps the
    // earlier hit on a tie, so with both worlds hit at distance 5 the active scene wins, while a
    // persistent hit at 4.9 replaces it.
    if (!best.collider || h.distance < best.distance) best = h;
}

}  // namespace

Vec3 Physics::gravity() { return PhysicsSystem::Get().gravity(); }
void Physics::SetGravity(Vec3 g) { PhysicsSystem::Get().SetGravity(g); }
bool Physics::queriesHitTriggers() { return PhysicsSystem::Get().queriesHitTriggers; }
void Physics::SetQueriesHitTriggers(bool on) { PhysicsSystem::Get().queriesHitTriggers = on; }

void Physics::IgnoreLayerCollision(int layer1, int layer2, bool ignore) {
    // Layers are numbered 0 to 31.
    ENGINE_ASSERT(layer1 >= 0 && layer1 < 32 && layer2 >= 0 && layer2 < 32, "layer out of range");
    // LayerSetup bumps its version; every world refilters at its next sync.
    LayerSetup::Get().SetLayersCollide(layer1, layer2, !ignore);
}

bool Physics::GetIgnoreLayerCollision(int layer1, int layer2) {
    // LayerSetup records whether two layers collide while this API speaks of ignoring, so the
    // value is negated on the way in and again here: ignoring a pair stores false and reads back
    // as true.
    return !LayerSetup::Get().LayersCollide(layer1, layer2);
}

bool Physics::Raycast(Vec3 origin, Vec3 direction, RaycastHit& hit, float maxDistance, LayerMask layerMask,
                      QueryTriggerInteraction triggers) {
    PhysicsWorld* w[2];
    int n = Worlds(w);
    bool t = HitTriggers(triggers);
    RaycastHit best;
    for (int i = 0; i < n; ++i) {
        RaycastHit h;
        // Each world reports its own closest hit, and Closer reduces them to one. The trigger
        // choice is resolved once above, so both worlds are searched under the same rule.
        if (w[i]->Raycast(origin, direction, maxDistance, layerMask.value, t, h)) Closer(best, h);
    }
    // The caller's hit is overwritten on a miss too, leaving a default RaycastHit with a null
    // collider rather than an old result.
    hit = best;
    return best.collider != nullptr;
}

bool Physics::Raycast(Vec3 origin, Vec3 direction, float maxDistance, LayerMask layerMask,
                      QueryTriggerInteraction triggers) {
    RaycastHit h;
    return Raycast(origin, direction, h, maxDistance, layerMask, triggers);
}

std::vector<RaycastHit> Physics::RaycastAll(Vec3 origin, Vec3 direction, float maxDistance, LayerMask layerMask,
                                            QueryTriggerInteraction triggers) {
    std::vector<RaycastHit> out;
    RaycastAll(origin, direction, maxDistance, layerMask, triggers, out);
    return out;
}

void Physics::RaycastAll(Vec3 origin, Vec3 direction, float maxDistance, LayerMask layerMask,
                         QueryTriggerInteraction triggers, std::vector<RaycastHit>& out) {
    // Cleared once here because both worlds then add to the same vector. A caller that passes the
    // same vector each time keeps its capacity and avoids reallocating.
    out.clear();
    PhysicsWorld* w[2];
    int n = Worlds(w);
    bool t = HitTriggers(triggers);
    for (int i = 0; i < n; ++i) w[i]->RaycastAll(origin, direction, maxDistance, layerMask.value, t, out);
    // std::sort is not stable, so equal distances are settled by the collider's order value. Hits
    // at 5, 2 and 5 with orders 9, 7 and 4 come out as 2, then 5 with order 4, then 5 with order
    // 9. Each hit must carry a collider, as it is dereferenced here.
    std::sort(out.begin(), out.end(), [](const RaycastHit& a, const RaycastHit& b) {
        if (a.distance != b.distance) return a.distance < b.distance;
        return a.collider->state().order < b.collider->state().order;
    });
}

bool Physics::BoxCast(Vec3 center, Vec3 halfExtents, Vec3 direction, RaycastHit& hit, Quat orientation,
                      float maxDistance, LayerMask layerMask, QueryTriggerInteraction triggers) {
    PhysicsWorld* w[2];
    int n = Worlds(w);
    bool t = HitTriggers(triggers);
    RaycastHit best;
    for (int i = 0; i < n; ++i) {
        RaycastHit h;
        // Sweep takes both half extents and a radius; a box passes radius 0, and SphereCast passes
        // zero half extents instead.
        if (w[i]->Sweep(center, halfExtents, 0.f, orientation, direction, maxDistance, layerMask.value, t, h))
            Closer(best, h);
    }
    hit = best;
    return best.collider != nullptr;
}

bool Physics::SphereCast(Vec3 origin, float radius, Vec3 direction, RaycastHit& hit, float maxDistance,
                         LayerMask layerMask, QueryTriggerInteraction triggers) {
    PhysicsWorld* w[2];
    int n = Worlds(w);
    bool t = HitTriggers(triggers);
    RaycastHit best;
    // A zero or negative radius is raised to 0.0001, so the swept shape never has an empty or
    // inverted size.
    float r = std::max(radius, 1e-4f);
    for (int i = 0; i < n; ++i) {
        RaycastHit h;
        // The orientation is the identity, since turning a sphere changes nothing.
        if (w[i]->Sweep(origin, Vec3(0.f), r, Quat(1.f, 0.f, 0.f, 0.f), direction, maxDistance, layerMask.value, t, h))
            Closer(best, h);
    }
    hit = best;
    return best.collider != nullptr;
}

std::vector<Collider*> Physics::OverlapSphere(Vec3 center, float radius, LayerMask layerMask,
                                              QueryTriggerInteraction triggers) {
    PhysicsWorld* w[2];
    int n = Worlds(w);
    std::vector<Collider*> out;
    // Colliders are gathered world by world, the active scene's first, and are not sorted by
    // distance. The radius has the same lower bound as in SphereCast.
    for (int i = 0; i < n; ++i)
        w[i]->Overlap(center, Vec3(0.f), std::max(radius, 1e-4f), Quat(1.f, 0.f, 0.f, 0.f), layerMask.value,
                      HitTriggers(triggers), out);
    return out;
}

std::vector<Collider*> Physics::OverlapBox(Vec3 center, Vec3 halfExtents, Quat orientation, LayerMask layerMask,
                                           QueryTriggerInteraction triggers) {
    PhysicsWorld* w[2];
    int n = Worlds(w);
    std::vector<Collider*> out;
    for (int i = 0; i < n; ++i)
        w[i]->Overlap(center, halfExtents, 0.f, orientation, layerMask.value, HitTriggers(triggers), out);
    return out;
}

namespace {
// One parallel pass shared by the batched casts: worlds synced on this thread (the workers only
// read), results in request order, the closest hit over the active and persistent worlds.
template <class Command, class Cast>
void RunBatch(const std::vector<Command>& commands, std::vector<RaycastHit>& results, int minCommandsPerJob,
              Cast&& cast) {
    PhysicsWorld* w[2];
    int n = Worlds(w);
    // This must come before the fan-out: the casts below go straight to impl() and do not sync for
    // themselves.
    for (int i = 0; i < n; ++i) w[i]->Sync();
    // Sizing the vector up front gives each command its own slot, so workers write without locking
    // and never cause a reallocation. Old contents are discarded, and the early return below still
    // leaves one empty hit per command.
    results.assign(commands.size(), RaycastHit{});
    if (n == 0 || commands.empty()) return;
    // The global setting is read once, so the workers never reach into Engine and one batch cannot
    // mix two values of it.
    bool globalTriggers = HitTriggers(QueryTriggerInteraction::UseGlobal);
    // Zero or negative sizes become 1. The bound is applied before the cast, as a negative int
    // would turn into a huge size_t.
    size_t grain = static_cast<size_t>(std::max(1, minCommandsPerJob));
    // The lambda captures this function's locals by reference, so the call must not return before
    // all ranges are done.
    ParallelForRange(0, commands.size(), grain, [&](size_t begin, size_t end) {
        for (size_t k = begin; k != end; ++k) {
            const Command& c = commands[k];
            bool t = c.queryTriggerInteraction == QueryTriggerInteraction::UseGlobal
                         ? globalTriggers
                         : c.queryTriggerInteraction == QueryTriggerInteraction::Collide;
            RaycastHit best;
            for (int i = 0; i < n; ++i) {
                RaycastHit h;
                if (cast(w[i]->impl(), c, t, h)) Closer(best, h);
            }
            // Slot k belongs to command k whichever thread ran it; a miss stores a hit with a null
            // collider.
            results[k] = best;
        }
    });
}
}  // namespace

void Physics::RaycastBatch(const std::vector<RaycastCommand>& commands, std::vector<RaycastHit>& results,
                           int minCommandsPerJob) {
    RunBatch(commands, results, minCommandsPerJob, [](auto& impl, const RaycastCommand& c, bool t, RaycastHit& h) {
        return physics_detail::ClosestRayOn(impl, c.from, c.direction, c.distance, c.layerMask.value, t, h);
    });
}

void Physics::BoxcastBatch(const std::vector<BoxcastCommand>& commands, std::vector<RaycastHit>& results,
                           int minCommandsPerJob) {
    RunBatch(commands, results, minCommandsPerJob, [](auto& impl, const BoxcastCommand& c, bool t, RaycastHit& h) {
        // Radius 0 selects a plain box, as in BoxCast.
        return physics_detail::ClosestSweepOn(impl, c.center, c.halfExtents, 0.f, c.orientation, c.direction,
                                              c.distance, c.layerMask.value, t, h);
    });
}

void Physics::SyncTransforms() {
    PhysicsWorld* w[2];
    int n = Worlds(w);
    // Applies pending changes now instead of leaving them to the next query or step.
    for (int i = 0; i < n; ++i) w[i]->Sync();
}

uint64_t Physics::QueryVersion() {
    PhysicsWorld* w[2];
    int n = Worlds(w);
    // Which worlds answer is part of the state too.
    uint64_t v = static_cast<uint64_t>(n);
    for (int i = 0; i < n; ++i) {
        // Syncing first lets pending changes reach queryVersion before it is read.
        w[i]->Sync();
        // Multiplying before adding makes the order of the worlds count, and the address tells
        // apart two worlds with equal versions. For worlds at A and B with versions 5 and 9, the
        // result is ((2 * 1000003 + 5 + A) * 1000003) + 9 + B, wrapping harmlessly on overflow.
        // With no world it is 0. Compare results only for equality within one run: they do not
        // grow steadily, and addresses differ between runs.
        v = v * 1000003u + w[i]->impl().queryVersion + reinterpret_cast<uintptr_t>(w[i]);
    }
    return v;
}

std::vector<ColliderDebugShape> Physics::DebugShapes() {
    PhysicsWorld* w[2];
    int n = Worlds(w);
    std::vector<ColliderDebugShape> out;
    for (int i = 0; i < n; ++i) w[i]->DebugShapes(out);
    return out;
}

void RegisterPhysicsComponents() {
    // Only concrete types are added; Joint itself is abstract and is represented by its three
    // subclasses.
    auto& r = ComponentRegistry::Get();
    r.Add<Rigidbody>();
    r.Add<BoxCollider>();
    r.Add<SphereCollider>();
    r.Add<CapsuleCollider>();
    r.Add<MeshCollider>();
    r.Add<ConstantForce>();
    r.Add<CharacterJoint>();
    r.Add<HingeJoint>();
    r.Add<FixedJoint>();
}

}  // namespace engine
