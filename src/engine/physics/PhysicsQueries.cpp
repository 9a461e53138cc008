// Ray casts, sweeps and overlaps of one world. Rays and sweeps walk the broadphase trees with
// btDbvt's static traversals and test each candidate with btCollisionWorld's single-object
// tests: unlike btCollisionWorld::rayTest (whose broadphase keeps a shared stack), this path
// only reads the world, so the batched casts can run it on many threads at once.
#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/SphereCollider.h"
#include "engine/physics/internal/WorldImpl.h"

namespace engine {

using namespace physics_detail;

namespace {

// Unlimited casts stop here: far beyond any track, short enough for float precision.
constexpr float kMaxCast = 20000.f;
// Long rays lose precision in the hit fraction; their hit is refined with a short ray.
constexpr float kRefineAbove = 500.f;
// A sweep that reports its first contact this early started inside the collider.
constexpr float kInitialOverlap = 1e-5f;

struct Filter {
    uint32_t mask;
    bool triggers;
    bool Coarse(const ObjectInfo* info) const {
        if (!info || !(info->layerBits & mask)) return false;
        return triggers || !info->trigger;
    }
    bool Accept(const Collider* c) const {
        if (!c || !(mask & (1u << (c->state().layer & 31)))) return false;
        return triggers || !c->isTrigger();
    }
};

int ChildIndex(const btCollisionWorld::LocalShapeInfo* info) { return info ? info->m_triangleIndex : -1; }

struct ClosestRay : btCollisionWorld::RayResultCallback {
    Filter filter{};
    Collider* hitCollider = nullptr;
    btVector3 normal{0, 0, 0};
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        const ObjectInfo* info = InfoOf(r.m_collisionObject);
        Collider* c = ResolveCollider(info, info && info->collider ? -1 : ChildIndex(r.m_localShapeInfo));
        if (!filter.Accept(c)) return m_closestHitFraction;
        bool better = r.m_hitFraction < m_closestHitFraction ||
                      (r.m_hitFraction == m_closestHitFraction && hitCollider &&
                       c->state().order < hitCollider->state().order);
        if (!better) return m_closestHitFraction;
        m_closestHitFraction = r.m_hitFraction;
        m_collisionObject = r.m_collisionObject;
        hitCollider = c;
        normal = normalInWorldSpace ? r.m_hitNormalLocal
                                    : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        return m_closestHitFraction;
    }
};

struct AllRays : btCollisionWorld::RayResultCallback {
    Filter filter{};
    struct Hit {
        Collider* c;
        btScalar fraction;
        btVector3 normal;
    };
    std::vector<Hit> hits;
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        const ObjectInfo* info = InfoOf(r.m_collisionObject);
        Collider* c = ResolveCollider(info, info && info->collider ? -1 : ChildIndex(r.m_localShapeInfo));
        if (!filter.Accept(c)) return 1;
        btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                         : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        for (auto& h : hits)
            if (h.c == c) {
                if (r.m_hitFraction < h.fraction) h = {c, r.m_hitFraction, n};
                return 1;
            }
        hits.push_back({c, r.m_hitFraction, n});
        return 1;  // keep the whole ray: every hit counts
    }
};

template <class Callback>
struct RayLeaves : btDbvt::ICollide {
    Filter filter{};
    btTransform from, to;
    Callback* cb = nullptr;
    void Process(const btDbvtNode* leaf) override {
        auto* proxy = static_cast<btBroadphaseProxy*>(leaf->data);
        auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
        if (!filter.Coarse(InfoOf(o))) return;
        btCollisionWorld::rayTestSingle(from, to, o, o->getCollisionShape(), o->getWorldTransform(), *cb);
    }
};

template <class Callback>
void WalkRay(const btDbvtBroadphase& bp, const btVector3& a, const btVector3& b, Filter f, Callback& cb) {
    RayLeaves<Callback> leaves;
    leaves.filter = f;
    leaves.from.setIdentity();
    leaves.from.setOrigin(a);
    leaves.to.setIdentity();
    leaves.to.setOrigin(b);
    leaves.cb = &cb;
    for (const btDbvt& set : bp.m_sets)
        if (set.m_root) btDbvt::rayTest(set.m_root, a, b, leaves);
}

float CastLength(float maxDistance) {
    if (!(maxDistance > 0.f)) return 0.f;
    return std::min(maxDistance, kMaxCast);
}

struct ClosestSweep : btCollisionWorld::ConvexResultCallback {
    Filter filter{};
    Collider* hitCollider = nullptr;
    btVector3 point{0, 0, 0}, normal{0, 0, 0};
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
        const ObjectInfo* info = InfoOf(r.m_hitCollisionObject);
        Collider* c = ResolveCollider(info, info && info->collider ? -1 : ChildIndex(r.m_localShapeInfo));
        if (!filter.Accept(c)) return m_closestHitFraction;
        if (r.m_hitFraction <= kInitialOverlap) return m_closestHitFraction;  // started inside it
        bool better = r.m_hitFraction < m_closestHitFraction ||
                      (r.m_hitFraction == m_closestHitFraction && hitCollider &&
                       c->state().order < hitCollider->state().order);
        if (!better) return m_closestHitFraction;
        m_closestHitFraction = r.m_hitFraction;
        hitCollider = c;
        point = r.m_hitPointLocal;
        normal = normalInWorldSpace ? r.m_hitNormalLocal
                                    : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        return m_closestHitFraction;
    }
};

struct SweepLeaves : btDbvt::ICollide {
    Filter filter{};
    const btConvexShape* shape = nullptr;
    btTransform from, to;
    ClosestSweep* cb = nullptr;
    void Process(const btDbvtNode* leaf) override {
        auto* proxy = static_cast<btBroadphaseProxy*>(leaf->data);
        auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
        if (!filter.Coarse(InfoOf(o))) return;
        btCollisionWorld::objectQuerySingle(shape, from, to, o, o->getCollisionShape(), o->getWorldTransform(), *cb,
                                            0.f);
    }
};

}  // namespace

namespace physics_detail {

// Thread-safe closest ray against one world (reads only). Direction need not be unit length.
bool ClosestRayOn(const PhysicsWorld::Impl& I, Vec3 origin, Vec3 direction, float maxDistance, uint32_t mask,
                  bool triggers, RaycastHit& hit) {
    float len = glm::length(direction);
    float dist = CastLength(maxDistance);
    if (len < 1e-12f || dist <= 0.f || mask == 0) return false;
    Vec3 dir = direction / len;
    Filter f{mask, triggers};
    btVector3 a = ToBt(origin), b = ToBt(origin + dir * dist);
    ClosestRay cb;
    cb.filter = f;
    WalkRay(I.broadphase, a, b, f, cb);
    if (!cb.hitCollider) return false;
    float d = cb.m_closestHitFraction * dist;
    btVector3 normal = cb.normal;
    if (dist > kRefineAbove) {
        // Re-cast a short ray around the hit against that object alone for a precise point.
        float start = std::max(0.f, d - 1.f);
        float span = std::min(dist, d + 1.f) - start;
        btTransform ta, tb;
        ta.setIdentity();
        tb.setIdentity();
        ta.setOrigin(ToBt(origin + dir * start));
        tb.setOrigin(ToBt(origin + dir * (start + span)));
        ClosestRay fine;
        fine.filter = f;
        // rayTestSingle takes a non-const object but only reads it.
        auto* o = const_cast<btCollisionObject*>(cb.m_collisionObject);
        btCollisionWorld::rayTestSingle(ta, tb, o, o->getCollisionShape(), o->getWorldTransform(), fine);
        if (fine.hitCollider == cb.hitCollider) {
            d = start + fine.m_closestHitFraction * span;
            normal = fine.normal;
        }
    }
    hit.distance = d;
    hit.point = origin + dir * d;
    hit.normal = math::Normalized(ToGlm(normal));
    hit.collider = cb.hitCollider;
    return true;
}

// Thread-safe box (halfExtents) or sphere (radius > 0) sweep against one world.
bool ClosestSweepOn(const PhysicsWorld::Impl& I, Vec3 center, Vec3 halfExtents, float radius, Quat orientation,
                    Vec3 direction, float maxDistance, uint32_t mask, bool triggers, RaycastHit& hit) {
    float len = glm::length(direction);
    float dist = CastLength(maxDistance);
    if (len < 1e-12f || dist <= 0.f || mask == 0) return false;
    Vec3 dir = direction / len;
    std::unique_ptr<btConvexShape> shape;
    if (radius > 0.f) {
        shape = std::make_unique<btSphereShape>(radius);
    } else {
        Vec3 h = glm::max(glm::abs(halfExtents), Vec3(1e-4f));
        auto box = std::make_unique<btBoxShape>(ToBt(h));
        box->setMargin(std::min(0.04f, std::min({h.x, h.y, h.z}) * 0.1f));
        shape = std::move(box);
    }
    SweepLeaves leaves;
    leaves.filter = Filter{mask, triggers};
    leaves.shape = shape.get();
    leaves.from = MakeBt(center, orientation);
    leaves.to = MakeBt(center + dir * dist, orientation);
    ClosestSweep cb;
    cb.filter = leaves.filter;
    leaves.cb = &cb;
    btVector3 mn0, mx0, mn1, mx1;
    shape->getAabb(leaves.from, mn0, mx0);
    shape->getAabb(leaves.to, mn1, mx1);
    mn0.setMin(mn1);
    mx0.setMax(mx1);
    btDbvtVolume volume = btDbvtVolume::FromMM(mn0, mx0);
    for (const btDbvt& set : I.broadphase.m_sets)
        if (set.m_root) set.collideTV(set.m_root, volume, leaves);
    if (!cb.hitCollider) return false;
    hit.distance = cb.m_closestHitFraction * dist;
    hit.point = ToGlm(cb.point);
    hit.normal = math::Normalized(ToGlm(cb.normal));
    hit.collider = cb.hitCollider;
    return true;
}

}  // namespace physics_detail

bool PhysicsWorld::Raycast(Vec3 origin, Vec3 direction, float maxDistance, uint32_t layerMask, bool hitTriggers,
                           RaycastHit& hit) {
    Sync();
    return ClosestRayOn(*impl_, origin, direction, maxDistance, layerMask, hitTriggers, hit);
}

void PhysicsWorld::RaycastAll(Vec3 origin, Vec3 direction, float maxDistance, uint32_t layerMask, bool hitTriggers,
                              std::vector<RaycastHit>& out) {
    Sync();
    float len = glm::length(direction);
    float dist = CastLength(maxDistance);
    if (len < 1e-12f || dist <= 0.f || layerMask == 0) return;
    Vec3 dir = direction / len;
    Filter f{layerMask, hitTriggers};
    AllRays cb;
    cb.filter = f;
    WalkRay(impl_->broadphase, ToBt(origin), ToBt(origin + dir * dist), f, cb);
    for (auto& h : cb.hits) {
        RaycastHit r;
        r.distance = h.fraction * dist;
        r.point = origin + dir * r.distance;
        r.normal = math::Normalized(ToGlm(h.normal));
        r.collider = h.c;
        out.push_back(r);
    }
}

bool PhysicsWorld::Sweep(Vec3 center, Vec3 halfExtents, float radius, Quat orientation, Vec3 direction,
                         float maxDistance, uint32_t layerMask, bool hitTriggers, RaycastHit& hit) {
    Sync();
    return ClosestSweepOn(*impl_, center, halfExtents, radius, orientation, direction, maxDistance, layerMask,
                          hitTriggers, hit);
}

namespace {
struct OverlapCollect : btCollisionWorld::ContactResultCallback {
    const btCollisionObject* self = nullptr;
    Filter filter{};
    std::vector<Collider*>* out = nullptr;
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        return o != self && filter.Coarse(InfoOf(o));
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                             const btCollisionObjectWrapper* w1, int, int index1) override {
        if (cp.getDistance() >= 0.f) return 0;
        bool selfIs0 = w0->getCollisionObject() == self;
        const btCollisionObject* oo = selfIs0 ? w1->getCollisionObject() : w0->getCollisionObject();
        const ObjectInfo* info = InfoOf(oo);
        Collider* c = ResolveCollider(info, info && info->collider ? -1 : (selfIs0 ? index1 : index0));
        if (filter.Accept(c) && std::find(out->begin(), out->end(), c) == out->end()) out->push_back(c);
        return 0;
    }
};
}  // namespace

void PhysicsWorld::Overlap(Vec3 center, Vec3 halfExtents, float radius, Quat orientation, uint32_t layerMask,
                           bool hitTriggers, std::vector<Collider*>& out) {
    Sync();
    if (layerMask == 0) return;
    std::unique_ptr<btCollisionShape> shape;
    if (radius > 0.f)
        shape = std::make_unique<btSphereShape>(radius);
    else
        shape = std::make_unique<btBoxShape>(ToBt(glm::max(glm::abs(halfExtents), Vec3(1e-4f))));
    btCollisionObject probe;
    probe.setCollisionShape(shape.get());
    probe.setWorldTransform(MakeBt(center, orientation));
    OverlapCollect cb;
    cb.self = &probe;
    cb.filter = Filter{layerMask, hitTriggers};
    std::vector<Collider*> found;
    cb.out = &found;
    impl_->world.contactTest(&probe, cb);
    std::sort(found.begin(), found.end(),
              [](Collider* a, Collider* b) { return a->state().order < b->state().order; });
    out.insert(out.end(), found.begin(), found.end());
}

void PhysicsWorld::DebugShapes(std::vector<ColliderDebugShape>& out) {
    Sync();
    for (Collider* c : impl_->colliders) {
        auto& st = c->state();
        ColliderDebugShape d;
        d.kind = c->shapeKind();
        d.position = st.worldPos;
        d.rotation = st.worldRot;
        d.isTrigger = c->isTrigger();
        d.hasBody = st.owner != nullptr;
        d.collider = c;
        Vec3 s = glm::abs(st.builtScale);
        switch (d.kind) {
            case ColliderShapeKind::Box: d.halfExtents = glm::abs(static_cast<BoxCollider*>(c)->size()) * s * 0.5f; break;
            case ColliderShapeKind::Sphere:
                d.radius = std::abs(static_cast<SphereCollider*>(c)->radius()) * std::max({s.x, s.y, s.z});
                break;
            case ColliderShapeKind::Capsule: {
                auto* cap = static_cast<CapsuleCollider*>(c);
                int a = cap->direction();
                d.axis = a;
                d.radius = std::abs(cap->radius()) * std::max(s[(a + 1) % 3], s[(a + 2) % 3]);
                d.height = std::max(std::abs(cap->height()) * s[a], 2.f * d.radius);
                break;
            }
            case ColliderShapeKind::Mesh:
                d.meshVertices = &st.debugVertices;
                d.meshIndices = &st.debugIndices;
                break;
        }
        out.push_back(d);
    }
}

}  // namespace engine
