// Ray casts, sweeps and overlaps of one world. Rays and sweeps walk the broadphase trees with
// btDbvt's static traversals and test each candidate with btCollisionWorld's single-object
// tests: unlike btCollisionWorld::rayTest (whose broadphase keeps a shared stack), this path
// only reads the world, so the batched casts can run it on many threads at once.
#include <BulletCollision/NarrowPhaseCollision/btContinuousConvexCollision.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btPointCollector.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/SphereCollider.h"
#include "engine/physics/internal/ExactSweep.h"
#include "engine/physics/internal/PenetrationResult.h"
#include "engine/physics/internal/WorldImpl.h"

namespace engine {

using namespace physics_detail;

namespace {

// Unlimited casts stop here: far beyond any track, short enough for float precision.
constexpr float kMaxCast = 20000.f;
// Long rays lose precision in a mesh's hit fraction; such a hit is refined with a short ray.
constexpr float kRefineAbove = 500.f;
// A sweep that reports its first contact this early started inside the collider.
constexpr float kInitialOverlap = 1e-5f;
// Box margin of the reference sweep: near-sharp edges, still enough for GJK to converge.
constexpr float kReferenceMargin = 1e-3f;

// A query filters twice: Coarse throws out a whole collision object by its combined layer bits
// before any shape work, then Accept decides for the single collider, which matters when a body's
// compound mixes layers or triggers.
struct Filter {
    uint32_t mask;
    bool triggers;
    bool Coarse(const ObjectInfo* info) const {
        if (!info || !(info->layerBits & mask)) return false;
        return triggers || !info->trigger;
    }
    bool Accept(const Collider* c) const {
        // Masking with 31 keeps the shift inside the 32-bit mask, since a larger shift would be
        // undefined. Layer 3 tests bit value 8.
        if (!c || !(mask & (1u << (c->state().layer & 31)))) return false;
        return triggers || !c->isTrigger();
    }
};

// Exact ray tests for the primitive shapes (Bullet's iterative convex ray cast is off by up to
// about a centimetre on boxes). Local space; the ray is p + t·d with |d| = 1, t in [0, len].
// A ray that starts inside the shape does not hit it.
bool RayBox(const btVector3& h, const btVector3& p, const btVector3& d, float len, float& t, btVector3& n) {
    // Slab method: tn is the latest entry and tf the earliest exit over the three axes, and the
    // ray is inside the box only between them. With h = (1,1,1), p = (-3,0,0), d = (1,0,0), the x
    // slab gives 2 and 4, y and z are skipped as parallel, so the hit is at t = 2 with normal
    // (-1,0,0).
    float tn = -1e30f, tf = 1e30f;
    int axis = -1;
    float sign = 0;
    for (int k = 0; k < 3; ++k) {
        // A ray parallel to a slab is between its planes for every t or for none, so it is settled
        // by position alone. Dividing by a component this small would give infinities or NaN.
        if (std::abs(d[k]) < 1e-12f) {
            if (p[k] < -h[k] || p[k] > h[k]) return false;
            continue;
        }
        float inv = 1.f / d[k];
        float t1 = (-h[k] - p[k]) * inv, t2 = (h[k] - p[k]) * inv;
        // Moving in the positive direction, the ray enters through the face at -h, whose outward
        // normal is negative. When the component is negative the two distances come out reversed,
        // and the swap flips the sign with them.
        float s = -1.f;
        if (t1 > t2) {
            std::swap(t1, t2);
            s = 1.f;
        }
        if (t1 > tn) {
            tn = t1;
            axis = k;
            sign = s;
        }
        tf = std::min(tf, t2);
    }
    // A negative tn means the box lies behind the start or the start is inside it, and both count
    // as a miss. A start exactly on a face the ray enters gives tn = 0 and is still a hit.
    if (axis < 0 || tn > tf || tn < 0.f || tn > len) return false;
    t = tn;
    n = btVector3(0, 0, 0);
    n[axis] = sign;
    return true;
}

bool RaySphere(float r, const btVector3& c, const btVector3& p, const btVector3& d, float len, float& t, btVector3& n) {
    // Solves |m + t·d|² = r², which for unit d is t² + 2bt + cc = 0. With r = 1, m = (-3,0,0), d =
    // (1,0,0): b = -3, cc = 8, disc = 1, so tt = 3 - 1 = 2.
    btVector3 m = p - c;
    float b = m.dot(d), cc = m.length2() - r * r;
    if (cc <= 0.f) return false;  // starts inside
    float disc = b * b - cc;
    // The start is known to be outside here, so a positive b means the ray is moving away from the
    // centre and cannot reach the surface. A negative discriminant means its line passes the
    // sphere by.
    if (b > 0.f || disc < 0.f) return false;
    float tt = -b - std::sqrt(disc);
    if (tt < 0.f || tt > len) return false;
    t = tt;
    // The hit point relative to the centre has length r, so dividing by r yields a unit normal
    // without a square root.
    n = (m + d * tt) / r;
    return true;
}

bool RayCapsule(int axis, float r, float hh, const btVector3& p, const btVector3& d, float len, float& t,
                btVector3& n) {
    // Inside test: distance from p to the core segment.
    btVector3 a(0, 0, 0), b(0, 0, 0);
    a[axis] = -hh;
    b[axis] = hh;
    btVector3 q(0, 0, 0);
    // Clamping the coordinate along the axis gives the closest point of the core segment. Once
    // this test has passed, the start is outside the side and both end spheres, so the smaller
    // root of each is a true entry.
    q[axis] = std::clamp(p[axis], -hh, hh);
    if ((p - q).length2() <= r * r) return false;
    float best = 1e30f;
    btVector3 bn;
    // Cylinder side: the components across the axis.
    int u = (axis + 1) % 3, v = (axis + 2) % 3;
    // A is the squared speed across the axis. It is below 1 for a slanted ray, which is why the
    // root is divided by A here but not in RaySphere. Near zero the ray runs along the axis and
    // can only meet the caps.
    float A = d[u] * d[u] + d[v] * d[v];
    if (A > 1e-12f) {
        float B = p[u] * d[u] + p[v] * d[v];
        float C = p[u] * p[u] + p[v] * p[v] - r * r;
        float disc = B * B - A * C;
        if (disc >= 0.f) {
            // For a y capsule with r = 0.5, hh = 1, p = (-2,0,0), d = (1,0,0): A = 1, B = -2, C =
            // 3.75, disc = 0.25, so tt = 1.5, and along = 0 lies within the side.
            float tt = (-B - std::sqrt(disc)) / A;
            float along = p[axis] + d[axis] * tt;
            // The quadratic describes an endless cylinder, so a root beyond the segment's ends is
            // dropped and left to the cap spheres.
            if (tt >= 0.f && along >= -hh && along <= hh) {
                best = tt;
                bn = p + d * tt;
                bn[axis] = 0;
                bn /= r;
            }
        }
    }
    // The caps are tested as whole spheres. Their inner halves do no harm: a ray reaching one from
    // outside must cross the side first, and the smaller distance wins.
    for (const btVector3& c : {a, b}) {
        float tt;
        btVector3 nn;
        // The real length is not applied here but once for side and caps together, after the loop.
        if (RaySphere(r, c, p, d, 1e30f, tt, nn) && tt < best) {
            best = tt;
            bn = nn;
        }
    }
    // This also covers no hit at all, because best is then still 1e30, far above any length
    // CastLength can return.
    if (best > len) return false;
    t = best;
    n = bn;
    return true;
}

// Tries the exact test for a primitive; false when the shape is not one (the caller falls back).
bool ExactRay(const btCollisionShape* shape, const btTransform& xf, const btVector3& from, const btVector3& dir,
              float len, bool& hit, float& t, btVector3& normal) {
    // The return value tells whether the shape was handled here, and hit tells whether the ray
    // struck it. A caller must look at both: true with hit false is a final miss, not a reason to
    // fall back.
    int type = shape->getShapeType();
    if (type != BOX_SHAPE_PROXYTYPE && type != SPHERE_SHAPE_PROXYTYPE && type != CAPSULE_SHAPE_PROXYTYPE) return false;
    btVector3 p = xf.invXform(from);
    // For a pure rotation the transpose is the inverse. Lengths survive the change of space, so t
    // found locally is already the world distance, and only the normal has to be turned back.
    btVector3 d = xf.getBasis().transpose() * dir;
    btVector3 n;
    if (type == BOX_SHAPE_PROXYTYPE) {
        // Bullet stores a box shrunk by its collision margin, so the margin is added back to test
        // the true faces.
        hit = RayBox(static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin(), p, d, len, t, n);
    } else if (type == SPHERE_SHAPE_PROXYTYPE) {
        hit = RaySphere(static_cast<const btSphereShape*>(shape)->getRadius(), btVector3(0, 0, 0), p, d, len, t, n);
    } else {
        auto* cap = static_cast<const btCapsuleShape*>(shape);
        hit = RayCapsule(cap->getUpAxis(), cap->getRadius(), cap->getHalfHeight(), p, d, len, t, n);
    }
    if (hit) normal = xf.getBasis() * n;
    return true;
}

// Receives (collider, distance, world normal) candidates of one ray.
struct RaySink {
    virtual ~RaySink() = default;
    virtual float Bound() const = 0;  // hits beyond this distance are not needed
    // A mesh can call this several times for one collider, so an implementation has to cope with
    // repeats.
    virtual void Add(Collider* c, float distance, const btVector3& normal) = 0;
};

// Bullet's ray test of one non-primitive shape (meshes), forwarding to a sink for one collider.
struct ShapeRay : btCollisionWorld::RayResultCallback {
    RaySink* sink = nullptr;
    Collider* collider = nullptr;
    float len = 0;
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                         : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        // Lowering the closest fraction and returning it lets Bullet skip triangles farther away
        // than the one just reported.
        if (r.m_hitFraction < m_closestHitFraction) m_closestHitFraction = r.m_hitFraction;
        // Bullet's fraction is a share of the cast segment, so the length turns it into a
        // distance: 0.25 of a 40 unit ray is 10.
        sink->Add(collider, r.m_hitFraction * len, n);
        return m_closestHitFraction;
    }
};

void RayShape(const btCollisionObject* o, const btCollisionShape* shape, const btTransform& xf, Collider* c,
              const btVector3& from, const btVector3& dir, float len, RaySink& sink) {
    bool hit = false;
    float t = 0;
    btVector3 n;
    if (ExactRay(shape, xf, from, dir, len, hit, t, n)) {
        // The bound is inclusive so that a hit at exactly the same distance still reaches the
        // sink, where ClosestSink settles ties.
        if (hit && t <= sink.Bound()) sink.Add(c, t, n);
        return;
    }
    // Each shape gets a fresh callback whose closest fraction starts at 1. Carrying it over from
    // one collider to the next would hide the farther colliders from AllSink.
    ShapeRay cb;
    cb.sink = &sink;
    cb.collider = c;
    cb.len = len;
    btTransform a, b;
    a.setIdentity();
    b.setIdentity();
    a.setOrigin(from);
    b.setOrigin(from + dir * len);
    // rayTestSingle takes a non-const object but only reads it.
    btCollisionWorld::rayTestSingle(a, b, const_cast<btCollisionObject*>(o), shape, xf, cb);
}

// One broadphase candidate: its collider, or each accepted child of a body's compound.
void RayObject(const btCollisionObject* o, const Filter& f, const btVector3& from, const btVector3& dir, float len,
               RaySink& sink) {
    // An object stands either for one collider or for a body whose compound holds several.
    // Anything else, including an object without info, is ignored.
    const ObjectInfo* info = InfoOf(o);
    if (!f.Coarse(info)) return;
    if (info->collider) {
        if (f.Accept(info->collider))
            RayShape(o, o->getCollisionShape(), o->getWorldTransform(), info->collider, from, dir, len, sink);
        return;
    }
    if (!info->body || o->getCollisionShape()->getShapeType() != COMPOUND_SHAPE_PROXYTYPE) return;
    auto* compound = static_cast<const btCompoundShape*>(o->getCollisionShape());
    auto& children = info->body->state().children;
    // Child i of the compound and entry i of the body's children are taken as the same collider,
    // so both lists must keep the same order. The loop stops at the shorter one.
    for (int i = 0; i < compound->getNumChildShapes() && static_cast<size_t>(i) < children.size(); ++i) {
        Collider* c = children[static_cast<size_t>(i)];
        if (!f.Accept(c)) continue;
        RayShape(o, compound->getChildShape(i), o->getWorldTransform() * compound->getChildTransform(i), c, from, dir,
                 len, sink);
    }
}

struct ClosestSink : RaySink {
    Collider* collider = nullptr;
    float distance = 1e30f;
    btVector3 normal{0, 0, 0};
    const btCollisionObject* object = nullptr;
    float Bound() const override { return distance; }
    void Add(Collider* c, float d, const btVector3& n) override {
        // Equal distances go to the collider with the lower order, so the answer does not depend
        // on the sequence in which the trees yield their leaves.
        if (d < distance || (d == distance && collider && c->state().order < collider->state().order)) {
            collider = c;
            distance = d;
            normal = n;
        }
    }
};

struct AllSink : RaySink {
    struct Hit {
        Collider* c;
        float distance;
        btVector3 normal;
    };
    std::vector<Hit> hits;
    // A fixed bound keeps every collider along the ray in play, where ClosestSink narrows it with
    // each hit.
    float Bound() const override { return 1e30f; }
    void Add(Collider* c, float d, const btVector3& n) override {
        for (auto& h : hits)
            if (h.c == c) {
                // One entry per collider: a nearer hit replaces distance and normal together, and
                // the entry keeps its place in the list.
                if (d < h.distance) h = {c, d, n};
                return;
            }
        hits.push_back({c, d, n});
    }
};

struct RayLeaves : btDbvt::ICollide {
    Filter filter{};
    btVector3 from, dir;
    float len = 0;
    RaySink* sink = nullptr;
    bool triggerTree = false;  // leaves hold collision objects, not broadphase proxies
    void Process(const btDbvtNode* leaf) override {
        // The two kinds of tree store different things in a leaf, so the flag must match the tree
        // being walked or the leaf would be read as the wrong type.
        RayObject(triggerTree ? TriggerLeafObject(leaf) : ProxyLeafObject(leaf), filter, from, dir, len, *sink);
    }
};

// The trigger trees a query walks: none unless it wants triggers, and only its mask's layers.
uint32_t TriggerTreesFor(const PhysicsWorld::Impl& I, const Filter& f) {
    // Bit k of the result selects triggerTrees[k]. A mask of binary 1101 with trigger layers 0101
    // gives 0101, so trees 0 and 2 are walked.
    return f.triggers ? f.mask & I.triggerLayers : 0u;
}

// Traversal stack of the calling thread: grown once, then reused, so a query allocates nothing
// (btDbvt::rayTest and collideTV build a fresh stack on the heap every call).
btAlignedObjectArray<const btDbvtNode*>& TraversalStack() {
    // One stack per thread keeps parallel queries apart. Within a thread it is shared, so code run
    // from a leaf callback must not start another tree walk on it.
    thread_local btAlignedObjectArray<const btDbvtNode*> stack;
    return stack;
}

// Expects dir to be unit length, because len serves both as the limit of the walk and as the scale
// of the reported distances. The solid trees and then the trigger trees feed the same sink.
void WalkRay(const PhysicsWorld::Impl& I, Vec3 origin, Vec3 dir, float len, Filter f, RaySink& sink) {
    RayLeaves leaves;
    leaves.filter = f;
    leaves.from = ToBt(origin);
    leaves.dir = ToBt(dir);
    leaves.len = len;
    leaves.sink = &sink;
    btVector3 to = ToBt(origin + dir * len);
    btVector3 inv;
    // A zero component gets a huge finite value instead of a division by zero. The signs then tell
    // the slab test which bound of a node the ray meets first on each axis.
    for (int k = 0; k < 3; ++k) inv[k] = leaves.dir[k] == 0.f ? btScalar(BT_LARGE_FLOAT) : 1.f / leaves.dir[k];
    unsigned int signs[3] = {inv[0] < 0.f, inv[1] < 0.f, inv[2] < 0.f};
    btVector3 zero(0, 0, 0);
    auto& stack = TraversalStack();
    for (const btDbvt& set : I.broadphase.m_sets)
        if (set.m_root) set.rayTestInternal(set.m_root, leaves.from, to, inv, signs, len, zero, zero, stack, leaves);
    leaves.triggerTree = true;
    // Clearing the lowest set bit each round visits only the chosen trees: binary 0110 gives tree
    // 1, then 0100 gives tree 2, then the loop ends.
    for (uint32_t left = TriggerTreesFor(I, f); left; left &= left - 1) {
        const btDbvt& tree = I.triggerTrees[__builtin_ctz(left)];
        if (tree.m_root) tree.rayTestInternal(tree.m_root, leaves.from, to, inv, signs, len, zero, zero, stack, leaves);
    }
}

float CastLength(float maxDistance) {
    // Written as a negation so that NaN counts as zero too, which callers treat as no cast. An
    // infinite distance is cut to kMaxCast below.
    if (!(maxDistance > 0.f)) return 0.f;
    return std::min(maxDistance, kMaxCast);
}

// Closest hit of one swept convex shape. Each candidate collider is first tested for overlap at
// the start pose (GJK closest points, cheap): colliders the shape starts inside are not reported,
// and skipping them avoids the costly time-of-impact search that would only find fraction 0.
struct SweepQuery {
    Filter filter{};
    const btConvexShape* shape = nullptr;
    btTransform from, to;
    btVector3 half{0, 0, 0}, dir{0, 0, 1};  // caster box (or sphere radius) and unit direction
    float radius = 0, len = 0;
    bool reference = false;                      // Bullet's time-of-impact search for every shape (tests compare)
    btVector3 extent{0, 0, 0}, invDir{0, 0, 0};  // caster's half size in world axes; ray of the sweep
    unsigned int signs[3] = {0, 0, 0};
    // Best contact so far as a share of len, and the fields after it describe that same contact,
    // so they must change together. While no collider is set, a contact at exactly 1 is not taken.
    float fraction = 1.f;
    Collider* hitCollider = nullptr;
    btVector3 point{0, 0, 0}, normal{0, 0, 0};

    bool Better(float f, const Collider* c) const {
        // The same tie rule as ClosestSink: at equal fractions the lower order wins, whatever
        // order the trees are walked in.
        return f < fraction || (f == fraction && hitCollider && c->state().order < hitCollider->state().order);
    }

    void Consider(const btCollisionObject* o, const btCollisionShape* target, const btTransform& xf, Collider* c) {
        if (!filter.Accept(c)) return;
        if (!reference) {
            SweepContact hit;
            // The exact sweep has three outcomes: a miss ends the matter, a hit competes with the
            // best so far, and any other result falls through to Bullet's iterative code below.
            ExactSweepResult res = ExactSweep(half, radius, from, dir, len, target, xf, hit);
            if (res == ExactSweepResult::Miss) return;
            if (res == ExactSweepResult::Hit) {
                // Brought to a share of the path so that it compares directly with Bullet's
                // fractions: 5 units along a 20 unit sweep is 0.25.
                float f = hit.distance / len;
                if (!Better(f, c)) return;
                fraction = f;
                hitCollider = c;
                point = hit.point;
                normal = hit.normal;
                return;
            }
        }
        if (target->isConvex()) {
            auto* convex = static_cast<const btConvexShape*>(target);
            // The reference path sees boxes without Bullet's rounded edges, as the exact one does.
            bool sharpen = reference && target->getShapeType() == BOX_SHAPE_PROXYTYPE;
            // The box lives outside the branch because convex may point to it through the rest of
            // the test. When it is not needed it is built with dummy extents and left alone.
            btBoxShape sharp(sharpen ? static_cast<const btBoxShape*>(target)->getHalfExtentsWithMargin()
                                     : btVector3(1, 1, 1));
            if (sharpen) {
                sharp.setMargin(kReferenceMargin);
                convex = &sharp;
            }
            btVoronoiSimplexSolver simplex;
            btGjkEpaPenetrationDepthSolver epa;
            {
                btGjkPairDetector gjk(shape, convex, &simplex, nullptr);  // distance only, no depth
                btGjkPairDetector::ClosestPointInput in;
                in.m_transformA = from;
                in.m_transformB = xf;
                btPointCollector pc;
                gjk.getClosestPoints(in, pc, nullptr);
                // Without a depth solver GJK yields no result for overlapping shapes, so a missing
                // result is read as an overlap at the start.
                if (!pc.m_hasResult || pc.m_distance <= 0.f) return;  // starts inside (or touching)
            }
            btContinuousConvexCollision caster(shape, convex, &simplex, &epa);
            btConvexCast::CastResult r;
            r.m_allowedPenetration = 0.f;
            r.m_fraction = std::min(fraction + 1e-6f, 1.f);
            // The target's pose is passed as both its start and its end, since only the caster
            // moves.
            if (!caster.calcTimeOfImpact(from, to, xf, xf, r)) return;
            // A near-zero normal has no usable direction and would spoil the normalization below,
            // so such a contact is dropped along with the initial overlaps.
            if (r.m_normal.length2() <= 1e-4f || r.m_fraction <= kInitialOverlap) return;
            if (!Better(static_cast<float>(r.m_fraction), c)) return;
            fraction = static_cast<float>(r.m_fraction);
            hitCollider = c;
            point = r.m_hitPoint;
            normal = r.m_normal.normalized();
            return;
        }
        // Meshes: Bullet's own single-object sweep (triangle by triangle).
        struct Cb : btCollisionWorld::ConvexResultCallback {
            SweepQuery* q = nullptr;
            Collider* c = nullptr;
            btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
                // Returning the unchanged fraction rejects this triangle without narrowing the
                // search, so later triangles of the mesh can still be hit.
                if (r.m_hitFraction <= kInitialOverlap) return m_closestHitFraction;
                if (!q->Better(r.m_hitFraction, c)) return m_closestHitFraction;
                m_closestHitFraction = r.m_hitFraction;
                q->fraction = r.m_hitFraction;
                q->hitCollider = c;
                // SweepOn passes this on as the world hit point without transforming it, despite
                // the field's name.
                q->point = r.m_hitPointLocal;
                q->normal = normalInWorldSpace
                                ? r.m_hitNormalLocal
                                : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
                return m_closestHitFraction;
            }
        } cb;
        cb.q = this;
        cb.c = c;
        // Starting from the best fraction so far lets Bullet skip triangles behind a contact
        // already found on another collider.
        cb.m_closestHitFraction = fraction;
        btCollisionWorld::objectQuerySingle(shape, from, to, const_cast<btCollisionObject*>(o), target, xf, cb, 0.f);
    }

    void Object(const btCollisionObject* o) {
        const ObjectInfo* info = InfoOf(o);
        if (!filter.Coarse(info)) return;
        if (info->collider) {
            Consider(o, o->getCollisionShape(), o->getWorldTransform(), info->collider);
            return;
        }
        // Only a body's compound goes further, and its children are tested one at a time so that
        // the hit names a collider and not just the body.
        if (!info->body || o->getCollisionShape()->getShapeType() != COMPOUND_SHAPE_PROXYTYPE) return;
        auto* compound = static_cast<const btCompoundShape*>(o->getCollisionShape());
        auto& children = info->body->state().children;
        for (int i = 0; i < compound->getNumChildShapes() && static_cast<size_t>(i) < children.size(); ++i) {
            Collider* c = children[static_cast<size_t>(i)];
            if (!filter.Accept(c)) continue;
            btTransform xf = o->getWorldTransform() * compound->getChildTransform(i);
            btVector3 bounds[2];
            compound->getChildShape(i)->getAabb(xf, bounds[0], bounds[1]);
            // Growing the child's bounds by the caster's half size lets the caster shrink to its
            // centre point. A child spanning x 4 to 6 with an extent of 0.5 is tested as 3.5 to
            // 6.5.
            bounds[0] -= extent;
            bounds[1] += extent;
            btScalar tmin;
            // The tree only checked the bounds of the whole compound, so this cheap ray test
            // spares the costly sweep for children far from the path.
            if (!btRayAabb2(from.getOrigin(), invDir, signs, bounds, tmin, 0.f, len)) continue;
            Consider(o, compound->getChildShape(i), xf, c);
        }
    }
};

}  // namespace

namespace physics_detail {

// Thread-safe closest ray against one world (reads only). Direction need not be unit length.
bool ClosestRayOn(const PhysicsWorld::Impl& I, Vec3 origin, Vec3 direction, float maxDistance, uint32_t mask,
                  bool triggers, RaycastHit& hit) {
    float len = glm::length(direction);
    float dist = CastLength(maxDistance);
    // Rejecting a near-zero direction here keeps the division below meaningful. On each false
    // return hit is left as the caller passed it.
    if (len < 1e-12f || dist <= 0.f || mask == 0) return false;
    Vec3 dir = direction / len;
    Filter f{mask, triggers};
    ClosestSink sink;
    WalkRay(I, origin, dir, dist, f, sink);
    if (!sink.collider) return false;
    float d = sink.distance;
    btVector3 normal = sink.normal;
    if (dist > kRefineAbove && sink.collider->shapeKind() == ColliderShapeKind::Mesh) {
        // A long ray's hit fraction on a mesh is coarse: re-cast a short ray around the hit.
        float start = std::max(0.f, d - 1.f);
        // The short ray covers one unit either side of the hit, cut off at the ends of the cast. A
        // hit at 1200 on a 2000 unit ray is re-cast from 1199 over 2 units, and a fine distance of
        // 1.003 gives 1200.003.
        float span = std::min(dist, d + 1.f) - start;
        // A separate sink keeps the first result intact: if the short ray misses, or the collider
        // has no object of its own, the coarse hit stands.
        ClosestSink fine;
        auto& st = sink.collider->state();
        if (st.object)
            RayShape(st.object.get(), st.object->getCollisionShape(), st.object->getWorldTransform(), sink.collider,
                     ToBt(origin + dir * start), ToBt(dir), span, fine);
        if (fine.collider == sink.collider) {
            d = start + fine.distance;
            normal = fine.normal;
        }
    }
    hit.distance = d;
    hit.point = origin + dir * d;
    hit.normal = math::Normalized(ToGlm(normal));
    hit.collider = sink.collider;
    return true;
}

namespace {
// Sets up one SweepQuery, walks the solid and trigger trees with it and turns the winning fraction
// back into a distance. The caster moves without turning, so from and to share one orientation.
bool SweepOn(const PhysicsWorld::Impl& I, Vec3 center, Vec3 halfExtents, float radius, Quat orientation, Vec3 direction,
             float maxDistance, uint32_t mask, bool triggers, bool reference, RaycastHit& hit) {
    float len = glm::length(direction);
    float dist = CastLength(maxDistance);
    if (len < 1e-12f || dist <= 0.f || mask == 0) return false;
    Vec3 dir = direction / len;
    // Shapes on the stack: a query allocates nothing.
    btSphereShape sphere(std::max(radius, 1e-4f));
    // Negative extents are mirrored and zero ones raised to a thin minimum, so (0, -2, 1) becomes
    // (0.0001, 2, 1) and the box never degenerates.
    Vec3 h = glm::max(glm::abs(halfExtents), Vec3(1e-4f));
    btBoxShape box(ToBt(h));
    // The margin rounds the box's edges in Bullet's convex tests, so it is held to a tenth of the
    // smallest half size: 0.01 for a half size of 0.1, and at most 0.04 for large boxes.
    box.setMargin(reference ? kReferenceMargin : std::min(0.04f, std::min({h.x, h.y, h.z}) * 0.1f));
    const btConvexShape* shape = radius > 0.f ? static_cast<const btConvexShape*>(&sphere) : &box;
    SweepQuery q;
    q.half = ToBt(h);
    // Zero marks a box caster. For a sphere the clamped radius is used, so the exact test and
    // Bullet's work on the same size.
    q.radius = radius > 0.f ? static_cast<float>(sphere.getRadius()) : 0.f;
    q.dir = ToBt(dir);
    q.len = dist;
    q.reference = reference;
    q.filter = Filter{mask, triggers};
    q.shape = shape;
    q.from = MakeBt(center, orientation);
    q.to = MakeBt(center + dir * dist, orientation);
    // The trees are walked as a ray through bounds grown by the caster's own half size: far
    // tighter than the bounds of the whole sweep when it runs diagonally.
    btVector3 mn, ext;
    // With the position left at the origin the bounds are symmetric, so their upper corner is the
    // half size in world axes. A cube of half size 1 turned 45 degrees about y reaches about 1.414
    // along x and z.
    shape->getAabb(btTransform(q.from.getBasis()), mn, ext);
    q.extent = ext;
    for (int k = 0; k < 3; ++k) {
        q.invDir[k] = q.dir[k] == 0.f ? btScalar(BT_LARGE_FLOAT) : 1.f / q.dir[k];
        q.signs[k] = q.invDir[k] < 0.f;
    }
    struct Leaves : btDbvt::ICollide {
        SweepQuery* q = nullptr;
        bool triggerTree = false;
        void Process(const btDbvtNode* leaf) override {
            q->Object(triggerTree ? TriggerLeafObject(leaf) : ProxyLeafObject(leaf));
        }
    } leaves;
    leaves.q = &q;
    auto& stack = TraversalStack();
    btVector3 origin = q.from.getOrigin();
    for (const btDbvt& set : I.broadphase.m_sets)
        if (set.m_root)
            set.rayTestInternal(set.m_root, origin, q.to.getOrigin(), q.invDir, q.signs, dist, -ext, ext, stack,
                                leaves);
    // The trigger walk continues with the same query, so triggers and solid colliders compete for
    // one closest hit.
    leaves.triggerTree = true;
    for (uint32_t left = TriggerTreesFor(I, q.filter); left; left &= left - 1) {
        const btDbvt& tree = I.triggerTrees[__builtin_ctz(left)];
        if (tree.m_root)
            tree.rayTestInternal(tree.m_root, origin, q.to.getOrigin(), q.invDir, q.signs, dist, -ext, ext, stack,
                                 leaves);
    }
    struct {
        Collider* hitCollider;
        float m_closestHitFraction;
        btVector3 point, normal;
    } cb{q.hitCollider, q.fraction, q.point, q.normal};
    if (!cb.hitCollider) return false;
    // The fraction was taken against the clamped length, so it has to be scaled by dist and not by
    // maxDistance.
    hit.distance = cb.m_closestHitFraction * dist;
    hit.point = ToGlm(cb.point);
    hit.normal = math::Normalized(ToGlm(cb.normal));
    hit.collider = cb.hitCollider;
    return true;
}
}  // namespace

// Thread-safe box (halfExtents) or sphere (radius > 0) sweep against one world.
bool ClosestSweepOn(const PhysicsWorld::Impl& I, Vec3 center, Vec3 halfExtents, float radius, Quat orientation,
                    Vec3 direction, float maxDistance, uint32_t mask, bool triggers, RaycastHit& hit) {
    return SweepOn(I, center, halfExtents, radius, orientation, direction, maxDistance, mask, triggers, false, hit);
}

// Takes the same inputs as ClosestSweepOn but skips the exact test, so that both can be run on one
// scene and their results compared.
bool ClosestSweepReferenceOn(const PhysicsWorld::Impl& I, Vec3 center, Vec3 halfExtents, float radius, Quat orientation,
                             Vec3 direction, float maxDistance, uint32_t mask, bool triggers, RaycastHit& hit) {
    return SweepOn(I, center, halfExtents, radius, orientation, direction, maxDistance, mask, triggers, true, hit);
}

}  // namespace physics_detail

bool PhysicsWorld::Raycast(Vec3 origin, Vec3 direction, float maxDistance, uint32_t layerMask, bool hitTriggers,
                           RaycastHit& hit) {
    // ClosestRayOn takes the world as const and does not sync it, so that happens here. Code that
    // calls it directly, such as a batch on several threads, must have synced the world first.
    Sync();
    return ClosestRayOn(*impl_, origin, direction, maxDistance, layerMask, hitTriggers, hit);
}

// Appends one hit per collider to out and keeps what was already there. The hits come in the order
// the trees yielded them, not by distance, so a caller that needs them sorted must do it.
void PhysicsWorld::RaycastAll(Vec3 origin, Vec3 direction, float maxDistance, uint32_t layerMask, bool hitTriggers,
                              std::vector<RaycastHit>& out) {
    Sync();
    float len = glm::length(direction);
    float dist = CastLength(maxDistance);
    if (len < 1e-12f || dist <= 0.f || layerMask == 0) return;
    Vec3 dir = direction / len;
    Filter f{layerMask, hitTriggers};
    AllSink sink;
    WalkRay(*impl_, origin, dir, dist, f, sink);
    for (auto& h : sink.hits) {
        RaycastHit r;
        r.distance = h.distance;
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
    // Replaces Bullet's own group and mask check with the query's filter, and keeps the probe from
    // being tested against itself.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        return o != self && filter.Coarse(InfoOf(o));
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                             const btCollisionObjectWrapper* w1, int, int index1) override {
        // Bullet can report near points with a positive gap. Only real penetration counts, so
        // shapes that merely touch at distance 0 are left out.
        if (cp.getDistance() >= 0.f) return 0;
        // Bullet may pass the pair in either order, so the probe's side is worked out for each
        // contact before the other object and its child index are read.
        bool selfIs0 = w0->getCollisionObject() == self;
        const btCollisionObject* oo = selfIs0 ? w1->getCollisionObject() : w0->getCollisionObject();
        const ObjectInfo* info = InfoOf(oo);
        // An object with its own collider needs no child index and gets -1. For a body's compound
        // the index of the touched child picks the collider.
        Collider* c = ResolveCollider(info, info && info->collider ? -1 : (selfIs0 ? index1 : index0));
        // One pair can produce several contact points, so a collider already in the list is not
        // added again.
        if (filter.Accept(c) && std::find(out->begin(), out->end(), c) == out->end()) out->push_back(c);
        return 0;
    }
};
}  // namespace

void PhysicsWorld::Overlap(Vec3 center, Vec3 halfExtents, float radius, Quat orientation, uint32_t layerMask,
                           bool hitTriggers, std::vector<Collider*>& out) {
    Sync();
    if (layerMask == 0) return;
    // Declared before the probe, which holds only a raw pointer to it, so the shape is destroyed
    // after the probe.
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
    // Collected apart from out so that the duplicate check and the final sort touch only this
    // query's colliders, not those the caller already had.
    std::vector<Collider*> found;
    cb.out = &found;
    impl_->world.contactTest(&probe, cb);
    // Triggers are not in Bullet's world: the same closest-point test against those of the
    // trigger trees whose bounds the probe meets.
    if (uint32_t trees = TriggerTreesFor(*impl_, cb.filter)) {
        btVector3 mn, mx;
        shape->getAabb(probe.getWorldTransform(), mn, mx);
        const btDbvtVolume volume = btDbvtVolume::FromMM(mn, mx);
        struct Leaves : btDbvt::ICollide {
            // The leaves are gathered first and tested after the walk, which leaves the tree
            // traversal free of narrow-phase work.
            std::vector<const btCollisionObject*> objects;
            void Process(const btDbvtNode* leaf) override { objects.push_back(TriggerLeafObject(leaf)); }
        } leaves;
        for (; trees; trees &= trees - 1) {
            const btDbvt& tree = impl_->triggerTrees[__builtin_ctz(trees)];
            if (tree.m_root) tree.collideTV(tree.m_root, volume, leaves);
        }
        for (const btCollisionObject* o : leaves.objects) {
            const ObjectInfo* info = InfoOf(o);
            // The bounds only suggest an overlap, so each candidate still passes both filter
            // stages. Coarse runs first because it rejects a null info before its collider is
            // read.
            if (!cb.filter.Coarse(info) || !cb.filter.Accept(info->collider)) continue;
            btCollisionObjectWrapper w0(nullptr, shape.get(), &probe, probe.getWorldTransform(), -1, -1);
            btCollisionObjectWrapper w1(nullptr, o->getCollisionShape(), o, o->getWorldTransform(), -1, -1);
            btCollisionAlgorithm* algo =
                impl_->dispatcher.findAlgorithm(&w0, &w1, nullptr, BT_CLOSEST_POINT_ALGORITHMS);
            // Bullet returns null when it has no algorithm for the pair of shapes, and such a
            // trigger is then passed over.
            if (!algo) continue;
            physics_detail::PenetrationResult result(&w0, &w1);
            algo->processCollision(&w0, &w1, impl_->world.getDispatchInfo(), &result);
            // The algorithm sits in memory owned by the dispatcher, so it is destroyed by hand and
            // its block handed back. A plain delete would free memory that did not come from new,
            // and leaving out the second step would leak the block.
            algo->~btCollisionAlgorithm();
            impl_->dispatcher.freeCollisionAlgorithm(algo);
            if (result.hit && std::find(found.begin(), found.end(), info->collider) == found.end())
                found.push_back(info->collider);
        }
    }
    // Sorting by order mixes solid and trigger colliders into one stable sequence that does not
    // depend on how the world or the trees were walked.
    std::sort(found.begin(), found.end(), [](Collider* a, Collider* b) { return a->state().order < b->state().order; });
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
        // Mirrored scales are made positive, so the sizes derived below cannot turn negative.
        Vec3 s = glm::abs(st.builtScale);
        switch (d.kind) {
            case ColliderShapeKind::Box:
                // The size is a full edge length and the output a half one: an edge of 2 at scale
                // 3 gives 3.
                d.halfExtents = glm::abs(static_cast<BoxCollider*>(c)->size()) * s * 0.5f;
                break;
            case ColliderShapeKind::Sphere:
                // A sphere cannot stretch, so the largest axis scale is applied: radius 0.5 at
                // scale (1,2,3) gives 1.5.
                d.radius = std::abs(static_cast<SphereCollider*>(c)->radius()) * std::max({s.x, s.y, s.z});
                break;
            case ColliderShapeKind::Capsule: {
                auto* cap = static_cast<CapsuleCollider*>(c);
                int a = cap->direction();
                d.axis = a;
                d.radius = std::abs(cap->radius()) * std::max(s[(a + 1) % 3], s[(a + 2) % 3]);
                // The height includes both caps, so it cannot be less than twice the radius. For a
                // y capsule of radius 0.5 and height 2 at scale (3,1,1), the radius becomes 1.5
                // and the height rises from 2 to 3, which is a plain sphere.
                d.height = std::max(std::abs(cap->height()) * s[a], 2.f * d.radius);
                break;
            }
            case ColliderShapeKind::Mesh:
                // Meshes are handed out as pointers into the collider's own state, not as copies,
                // so the result must not be used after the collider is gone.
                d.meshVertices = &st.debugVertices;
                d.meshIndices = &st.debugIndices;
                break;
        }
        out.push_back(d);
    }
}

}  // namespace engine
