// Trigger enter/stay/exit and collision enter of a step. Trigger overlaps are found with
// contactTest right after the step (exact to the step; pair caches lag by steps), diffed
// against the previous step's pairs; new solid contacts come from the contact manifolds.
#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>

#include <algorithm>
#include <exception>
#include <typeinfo>

#include "engine/core/GameObject.h"
#include "engine/core/InvokeGuarded.h"
#include "engine/core/Layers.h"
#include "engine/core/Scene.h"
#include "engine/physics/Collision.h"
#include "engine/physics/internal/PenetrationResult.h"
#include "engine/physics/internal/WorldImpl.h"

namespace engine {

using namespace physics_detail;

namespace {

template <class F>
void Guarded(Component* c, const char* what, F&& f) {
    InvokeGuarded(std::forward<F>(f),
                  [&] { return std::string(what) + " of " + c->typeName() + " on '" + c->name() + "'"; });
}

// The objects that hear about a collider's events: its own and, if different, its body's.
// Components whose type has no handler of its own for `message` are passed over.
template <class F>
void ForEachReceiver(Collider* self, uint8_t message, F&& f) {
    // A scene being torn down hears nothing: its objects go one by one.
    if (self->gameObject()->scene() && self->gameObject()->scene()->unloading()) return;
    GameObject* objects[2] = {self->gameObject(), nullptr};
    if (Rigidbody* rb = self->state().owner; rb && rb->gameObject() != objects[0]) objects[1] = rb->gameObject();
    for (GameObject* go : objects) {
        if (!go || !go->activeInHierarchy() || go->IsDestroying()) continue;
        Ref<GameObject> guard(go);
        // Index loop: a handler may add components.
        for (size_t i = 0; i < go->components().size(); ++i) {
            if (!guard) return;
            Component* c = go->components()[i].get();
            if (c->IsDestroying() || !c->Hears(message)) continue;
            f(c);
        }
    }
}

bool Touching(const Collider* a, const Collider* b) {
    return LayerSetup::Get().LayersCollide(a->state().layer, b->state().layer);
}

// Overlaps of one object (a trigger, or a body's compound) with the rest of the world.
struct OverlapCallback : btCollisionWorld::ContactResultCallback {
    const btCollisionObject* self = nullptr;
    Rigidbody* selfBody = nullptr;
    bool staticTriggersOnly = false;  // the body pass looks for static (and resting) triggers only
    bool restingAsStatic = false;     // triggers on sleeping bodies count as static
    std::vector<PhysicsWorld::Impl::PairEntry>* out = nullptr;  // may hold a pair twice

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return Wants(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    }
    bool Wants(const btCollisionObject* o) const {
        if (o == self) return false;
        const ObjectInfo* info = InfoOf(o);
        if (!info) return false;
        if (staticTriggersOnly)
            return info->trigger &&
                   (info->body == nullptr || (restingAsStatic && info->body != selfBody && Resting(info->body)));
        // A body's own colliders never trigger each other.
        return !(selfBody && info->body == selfBody);
    }

    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                             const btCollisionObjectWrapper* w1, int, int index1) override {
        if (cp.getDistance() >= 0.f) return 0;
        bool selfIs0 = w0->getCollisionObject() == self;
        const btCollisionObject* so = selfIs0 ? w0->getCollisionObject() : w1->getCollisionObject();
        const btCollisionObject* oo = selfIs0 ? w1->getCollisionObject() : w0->getCollisionObject();
        Collider* a = ResolveCollider(InfoOf(so), selfIs0 ? index0 : index1);
        Collider* b = ResolveCollider(InfoOf(oo), selfIs0 ? index1 : index0);
        if (!a || !b || a == b || !Touching(a, b)) return 0;
        if (!a->isTrigger() && !b->isTrigger()) return 0;
        bool aFirst = a->state().order < b->state().order;
        out->push_back({MakeKey(a, b), PhysicsWorld::Impl::Pair{aFirst ? a : b, aFirst ? b : a}, 0});
        return 0;
    }
};

// Closest points of two segments p0-p1 and q0-q1: the squared distance between them.
btScalar SegmentSegmentDistance2(const btVector3& p0, const btVector3& p1, const btVector3& q0, const btVector3& q1) {
    const btVector3 d1 = p1 - p0, d2 = q1 - q0, r = p0 - q0;
    const btScalar a = d1.dot(d1), e = d2.dot(d2), f = d2.dot(r);
    btScalar s = 0, t = 0;
    if (a <= SIMD_EPSILON && e <= SIMD_EPSILON) return r.length2();
    if (a <= SIMD_EPSILON) {
        t = btClamped(f / e, btScalar(0), btScalar(1));
    } else {
        const btScalar c = d1.dot(r);
        if (e <= SIMD_EPSILON) {
            s = btClamped(-c / a, btScalar(0), btScalar(1));
        } else {
            const btScalar b = d1.dot(d2), denom = a * e - b * b;
            s = denom > SIMD_EPSILON ? btClamped((b * f - c * e) / denom, btScalar(0), btScalar(1)) : btScalar(0);
            t = (b * s + f) / e;
            if (t < 0) {
                t = 0;
                s = btClamped(-c / a, btScalar(0), btScalar(1));
            } else if (t > 1) {
                t = 1;
                s = btClamped((b - c) / a, btScalar(0), btScalar(1));
            }
        }
    }
    return ((p0 + d1 * s) - (q0 + d2 * t)).length2();
}

// A sphere or a capsule as its core segment and radius (a sphere's segment is one point).
bool RoundCore(const btCollisionShape* s, const btTransform& x, btVector3& a, btVector3& b, btScalar& radius) {
    switch (s->getShapeType()) {
        case SPHERE_SHAPE_PROXYTYPE:
            a = b = x.getOrigin();
            radius = static_cast<const btSphereShape*>(s)->getRadius();
            return true;
        case CAPSULE_SHAPE_PROXYTYPE: {
            auto* c = static_cast<const btCapsuleShape*>(s);
            btVector3 axis = x.getBasis().getColumn(c->getUpAxis()) * c->getHalfHeight();
            a = x.getOrigin() - axis;
            b = x.getOrigin() + axis;
            radius = c->getRadius();
            return true;
        }
        default:
            return false;
    }
}

bool IsConvexPrimitive(int type) {
    return type == SPHERE_SHAPE_PROXYTYPE || type == CAPSULE_SHAPE_PROXYTYPE || type == BOX_SHAPE_PROXYTYPE;
}

// How far from the boundary a closed-form answer must be to be given: closer calls go to the
// general algorithm, so a near-touch is decided exactly as before. It grows with the distance
// from the origin, where float poses lose precision (a track runs thousands of units along z).
btScalar Decisive(const btTransform& xa, const btTransform& xb, btScalar size) {
    return btScalar(1e-4) + btScalar(1e-6) * (xa.getOrigin().length() + xb.getOrigin().length() + size);
}

// Squared distance from a point in a box's frame to the box (half extents h, centred).
btScalar PointBoxDistance2(const btVector3& p, const btVector3& h) {
    btScalar d2 = 0;
    for (int k = 0; k < 3; ++k) {
        const btScalar e = std::abs(p[k]) - h[k];
        if (e > 0) d2 += e * e;
    }
    return d2;
}

// A box against a sphere or capsule core (segment a0-a1, radius r). The closest-point
// algorithms see the box as its core rounded by its margin, so the two overlap when the core
// segment comes within margin + r of the core box. A sphere's answer is exact; a capsule is
// answered when a point of its segment is clearly within reach, or the whole segment lies
// clearly beyond one face; otherwise -1.
int BoxRoundOverlap(const btBoxShape* box, const btTransform& xb, const btVector3& a0, const btVector3& a1, btScalar r,
                    btScalar tolerance) {
    const btVector3 h = box->getHalfExtentsWithoutMargin();
    const btScalar reach = box->getMarginNonVirtual() + r;
    const btVector3 p0 = xb.invXform(a0), p1 = xb.invXform(a1);
    for (int k = 0; k < 3; ++k) {
        const btScalar lo = std::min(p0[k], p1[k]), hi = std::max(p0[k], p1[k]);
        if (lo > h[k] + reach + tolerance || hi < -h[k] - reach - tolerance) return 0;
    }
    const btScalar inside = reach - tolerance;
    if (inside <= 0) return -1;
    const btVector3 d = p1 - p0;
    const btScalar dd = d.length2();
    const btScalar t = dd > SIMD_EPSILON ? btClamped(-p0.dot(d) / dd, btScalar(0), btScalar(1)) : btScalar(0);
    for (const btVector3& p : {p0, p1, p0 + d * t})
        if (PointBoxDistance2(p, h) < inside * inside) return 1;
    if (dd <= SIMD_EPSILON) {
        const btScalar outside = reach + tolerance;
        if (PointBoxDistance2(p0, h) > outside * outside) return 0;
    }
    return -1;
}

// The separating axes of two boxes (half extents ha, hb): the face normals of each and the
// cross products of their edges. 1 when an axis clearly separates them (by more than
// `tolerance` plus its own rounding), 0 when every axis clearly overlaps them (then they
// intersect), -1 when neither is clear. A cross axis of nearly parallel edges is long to
// normalise: it may still separate, but no overlap is claimed past it; exactly parallel edges
// are covered by the face axes.
int BoxAxes(const btVector3& ha, const btTransform& xa, const btVector3& hb, const btTransform& xb,
            btScalar tolerance) {
    const btMatrix3x3& A = xa.getBasis();
    const btMatrix3x3 R = A.transposeTimes(xb.getBasis());      // R[i][j] = A_i . B_j
    const btVector3 t = (xb.getOrigin() - xa.getOrigin()) * A;  // B's centre in A's frame
    btScalar absR[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) absR[i][j] = std::abs(R[i][j]);
    bool overlapEverywhere = true;
    auto axis = [&](btScalar gap, btScalar margin) {
        if (gap > margin) return true;
        if (gap > -margin) overlapEverywhere = false;
        return false;
    };
    for (int i = 0; i < 3; ++i) {
        const btScalar rb = hb[0] * absR[i][0] + hb[1] * absR[i][1] + hb[2] * absR[i][2];
        if (axis(std::abs(t[i]) - (ha[i] + rb), tolerance)) return 1;
    }
    for (int j = 0; j < 3; ++j) {
        const btScalar ra = ha[0] * absR[0][j] + ha[1] * absR[1][j] + ha[2] * absR[2][j];
        const btScalar tj = t[0] * R[0][j] + t[1] * R[1][j] + t[2] * R[2][j];
        if (axis(std::abs(tj) - (ra + hb[j]), tolerance)) return 1;
    }
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const int i1 = (i + 1) % 3, i2 = (i + 2) % 3, j1 = (j + 1) % 3, j2 = (j + 2) % 3;
            const btScalar len2 = R[i1][j] * R[i1][j] + R[i2][j] * R[i2][j];  // |A_i x B_j|^2
            if (len2 == 0) continue;
            if (len2 < btScalar(1e-4)) {
                overlapEverywhere = false;
                continue;
            }
            const btScalar ra = ha[i1] * absR[i2][j] + ha[i2] * absR[i1][j];
            const btScalar rb = hb[j1] * absR[i][j2] + hb[j2] * absR[i][j1];
            const btScalar tl = t[i2] * R[i1][j] - t[i1] * R[i2][j];
            const btScalar rounding = btScalar(1e-6) * (std::abs(tl) + ra + rb);
            if (axis(std::abs(tl) - (ra + rb), (tolerance + rounding) * std::sqrt(len2))) return 1;
        }
    return overlapEverywhere ? 0 : -1;
}

// Two boxes as the closest-point algorithms see them (cores rounded by their margins): apart
// when their full boxes are clearly apart, overlapping when their cores clearly intersect;
// otherwise -1 (a contact within the rounding of the edges, or nearly parallel edges).
int BoxBoxOverlap(const btBoxShape* a, const btTransform& xa, const btBoxShape* b, const btTransform& xb) {
    const btVector3 fa = a->getHalfExtentsWithMargin(), fb = b->getHalfExtentsWithMargin();
    const btScalar tolerance = Decisive(xa, xb, fa.length() + fb.length());
    if (BoxAxes(fa, xa, fb, xb, tolerance) == 1) return 0;
    if (BoxAxes(a->getHalfExtentsWithoutMargin(), xa, b->getHalfExtentsWithoutMargin(), xb, tolerance) == 0) return 1;
    return -1;
}

// Whether two shapes overlap, answered without a penetration depth: spheres and capsules by
// the distance of their core segments, a box against a sphere or capsule by the distance of
// the core segment to the core box (a Bullet box is its core box rounded by its margin, as the
// closest-point algorithms treat it) or GJK on the cores where that is a close call, two boxes
// by separating axes. Returns -1 where only the general algorithm can tell (meshes,
// two boxes neither clearly apart nor clearly intersecting, GJK giving up).
int QuickOverlap(const btCollisionShape* sa, const btTransform& xa, const btCollisionShape* sb, const btTransform& xb) {
    btVector3 a0, a1, b0, b1;
    btScalar ra = 0, rb = 0;
    const bool roundA = RoundCore(sa, xa, a0, a1, ra), roundB = RoundCore(sb, xb, b0, b1, rb);
    if (roundA && roundB) return SegmentSegmentDistance2(a0, a1, b0, b1) < (ra + rb) * (ra + rb) ? 1 : 0;
    const int ta = sa->getShapeType(), tb = sb->getShapeType();
    if (!IsConvexPrimitive(ta) || !IsConvexPrimitive(tb)) return -1;
    if (ta == BOX_SHAPE_PROXYTYPE && tb == BOX_SHAPE_PROXYTYPE)
        return BoxBoxOverlap(static_cast<const btBoxShape*>(sa), xa, static_cast<const btBoxShape*>(sb), xb);
    {
        const bool boxA = ta == BOX_SHAPE_PROXYTYPE;
        auto* box = static_cast<const btBoxShape*>(boxA ? sa : sb);
        const btTransform& xbox = boxA ? xa : xb;
        const btScalar tolerance = Decisive(xa, xb, box->getHalfExtentsWithMargin().length() + (boxA ? rb : ra));
        const int closed = boxA ? BoxRoundOverlap(box, xbox, b0, b1, rb, tolerance)
                                : BoxRoundOverlap(box, xbox, a0, a1, ra, tolerance);
        if (closed >= 0) return closed;
    }
    auto* ca = static_cast<const btConvexShape*>(sa);
    auto* cb = static_cast<const btConvexShape*>(sb);
    btGjkEpaSolver2::sResults r;
    if (btGjkEpaSolver2::Distance(ca, xa, cb, xb, xb.getOrigin() - xa.getOrigin(), r))
        return r.distance < ca->getMarginNonVirtual() + cb->getMarginNonVirtual() ? 1 : 0;
    return r.status == btGjkEpaSolver2::sResults::Penetrating ? 1 : -1;
}

}  // namespace

namespace physics_detail {
int QuickShapeOverlap(const btCollisionShape* a, const btTransform& xa, const btCollisionShape* b,
                      const btTransform& xb) {
    return QuickOverlap(a, xa, b, xb);
}
}  // namespace physics_detail

namespace {

// Trigger overlaps of one object, found like contactTest (broadphase bounds, then Bullet's
// closest-point algorithm per shape pair) but without its per-call heap use: the trees are
// walked with a reused stack and a body's compound is split into its children, so no compound
// algorithm (which allocates its child table each time) is ever made.
struct OverlapWalker {
    PhysicsWorld::Impl& I;
    OverlapCallback& cb;
    btAlignedObjectArray<const btDbvtNode*>& stack;  // the world's, grown once

    // Shapes of an object: its own, or each child of a compound with its world pose.
    template <class F>
    static void ForEachPart(const btCollisionObject* o, F&& f) {
        const btCollisionShape* s = o->getCollisionShape();
        if (s->getShapeType() == COMPOUND_SHAPE_PROXYTYPE) {
            auto* compound = static_cast<const btCompoundShape*>(s);
            for (int i = 0; i < compound->getNumChildShapes(); ++i)
                f(compound->getChildShape(i), o->getWorldTransform() * compound->getChildTransform(i), i);
        } else {
            f(s, o->getWorldTransform(), -1);
        }
    }

    bool Penetrates(const btCollisionObject* a, const btCollisionShape* sa, const btTransform& xa, int ia,
                    const btCollisionObject* b, const btCollisionShape* sb, const btTransform& xb, int ib) {
        btCollisionObjectWrapper wa(nullptr, sa, a, xa, -1, ia);
        btCollisionObjectWrapper wb(nullptr, sb, b, xb, -1, ib);
        btCollisionAlgorithm* algo = I.dispatcher.findAlgorithm(&wa, &wb, nullptr, BT_CLOSEST_POINT_ALGORITHMS);
        if (!algo) return false;
        physics_detail::PenetrationResult result(&wa, &wb);
        algo->processCollision(&wa, &wb, I.world.getDispatchInfo(), &result);
        algo->~btCollisionAlgorithm();
        I.dispatcher.freeCollisionAlgorithm(algo);
        return result.hit;
    }

    void Pair(const btCollisionObject* self, const btCollisionObject* other) {
        ForEachPart(self, [&](const btCollisionShape* sa, const btTransform& xa, int ia) {
            btVector3 amn, amx;
            sa->getAabb(xa, amn, amx);
            ForEachPart(other, [&](const btCollisionShape* sb, const btTransform& xb, int ib) {
                btVector3 bmn, bmx;
                sb->getAabb(xb, bmn, bmx);
                if (!TestAabbAgainstAabb2(amn, amx, bmn, bmx)) return;
                Collider* a = ResolveCollider(InfoOf(self), ia);
                Collider* b = ResolveCollider(InfoOf(other), ib);
                if (!a || !b || a == b || !Touching(a, b)) return;
                if (!a->isTrigger() && !b->isTrigger()) return;
                int quick = QuickOverlap(sa, xa, sb, xb);
                if (quick == 0 || (quick < 0 && !Penetrates(self, sa, xa, ia, other, sb, xb, ib))) return;
                bool aFirst = a->state().order < b->state().order;
                cb.out->push_back({MakeKey(a, b), PhysicsWorld::Impl::Pair{aFirst ? a : b, aFirst ? b : a}, 0});
            });
        });
    }

    template <class LeafObject>
    void Walk(const btDbvt& tree, const btCollisionObject* self, const btDbvtVolume& volume, LeafObject&& object) {
        if (!tree.m_root) return;
        if (stack.size() < 64) stack.resize(64);
        int depth = 1;
        stack[0] = tree.m_root;
        while (depth > 0) {
            const btDbvtNode* n = stack[--depth];
            if (!Intersect(n->volume, volume)) continue;
            if (n->isinternal()) {
                if (depth + 2 > stack.size()) stack.resize(stack.size() * 2);
                stack[depth++] = n->childs[0];
                stack[depth++] = n->childs[1];
                continue;
            }
            const btCollisionObject* other = object(n);
            if (!cb.Wants(other)) continue;
            Pair(self, other);
        }
    }

    // `layers`: the layers whose colliders may touch one of self's (its pairs with any other
    // cannot count, so trigger trees of other layers are not walked).
    void Run(const btCollisionObject* self, uint32_t layers) {
        btVector3 mn, mx;
        self->getCollisionShape()->getAabb(self->getWorldTransform(), mn, mx);
        btDbvtVolume volume = btDbvtVolume::FromMM(mn, mx);
        // The body pass wants triggers only, and every trigger is in a trigger tree.
        if (!cb.staticTriggersOnly)
            for (const btDbvt& set : I.broadphase.m_sets) Walk(set, self, volume, ProxyLeafObject);
        for (uint32_t left = layers & I.triggerLayers; left; left &= left - 1)
            Walk(I.triggerTrees[__builtin_ctz(left)], self, volume, TriggerLeafObject);
    }
};

Vec3 BodyVelocity(Collider* c) {
    Rigidbody* rb = c->state().owner;
    return rb && !rb->isKinematic() ? rb->state().preStepVelocity : Vec3(0.f);
}

}  // namespace

namespace physics_detail {

void DeliverTrigger(int kind, Collider* self, Collider* other) {
    static const char* names[3] = {"OnTriggerEnter", "OnTriggerStay", "OnTriggerExit"};
    static const uint8_t messages[3] = {Component::kTriggerEnterMessage, Component::kTriggerStayMessage,
                                        Component::kTriggerExitMessage};
    Ref<Collider> otherRef(other);
    ForEachReceiver(self, messages[kind], [&](Component* c) {
        if (!otherRef) return;
        Guarded(c, names[kind], [&] {
            if (kind == 0)
                c->OnTriggerEnter(*other);
            else if (kind == 1)
                c->OnTriggerStay(*other);
            else
                c->OnTriggerExit(*other);
        });
    });
}

}  // namespace physics_detail

void PhysicsWorld::DetectAndDeliverEvents() {
    auto& I = *impl_;
    using Impl = PhysicsWorld::Impl;

    // Triggers: every trigger that moves with a body against everything; every body's solid
    // colliders against the static triggers. Static-static pairs never report.
    //
    // A sleeping body has not moved, so while nothing static or asleep changed (restingVersion)
    // its pairs with other resting sides (static colliders, other sleeping bodies) are last
    // step's: they are carried over untested, and its triggers and solids are not walked. Its
    // pairs with awake bodies are found from their side (an awake body's solids take sleeping
    // bodies' triggers as static ones). A knock-away prop waiting on the track thus costs nothing.
    auto& now = I.overlapsNow;
    now.clear();
    const bool carry = I.restingVersion == I.eventsRestingVersion;
    I.eventsRestingVersion = I.restingVersion;
    // Still in the world as it was (a body's solid collider lives in the body's compound) and at rest.
    auto restingSide = [&](Collider* c) {
        if (!c->enabled() || !c->gameObject()->activeInHierarchy()) return false;
        auto& st = c->state();
        if (!st.owner) return st.inWorld;
        return Resting(st.owner) && (c->isTrigger() ? st.inWorld : st.owner->state().inWorld);
    };
    if (carry)
        for (auto& [key, pair] : I.triggerPairs) {
            Collider* a = pair.a.Get();
            Collider* b = pair.b.Get();
            if (!a || !b) continue;
            // At least one side sleeps (static-static pairs are never made), both still rest.
            if (!restingSide(a) || !restingSide(b) || !Touching(a, b)) continue;
            now.push_back({key, pair, 0});
        }
    const LayerSetup& layers = LayerSetup::Get();
    OverlapCallback cb;
    cb.out = &now;
    cb.restingAsStatic = carry;
    OverlapWalker walker{I, cb, I.overlapStack};
    for (Collider* c : I.colliders) {
        auto& st = c->state();
        if (!c->isTrigger() || !st.owner || !st.inWorld) continue;
        if (carry && Resting(st.owner)) continue;
        cb.self = st.object.get();
        cb.selfBody = st.owner;
        cb.staticTriggersOnly = false;
        walker.Run(st.object.get(), layers.collides[st.layer & 31]);
    }
    for (Rigidbody* b : I.bodies) {
        auto& bs = b->state();
        if (!bs.inWorld || !bs.hasSolid) continue;
        if (carry && Resting(b)) continue;
        cb.self = bs.body.get();
        cb.selfBody = b;
        cb.staticTriggersOnly = true;
        uint32_t touches = 0;
        for (uint32_t left = bs.info.layerBits; left; left &= left - 1) touches |= layers.collides[__builtin_ctz(left)];
        walker.Run(bs.body.get(), touches);
    }

    std::sort(now.begin(), now.end(), [](const auto& x, const auto& y) { return x.key < y.key; });
    now.erase(std::unique(now.begin(), now.end(), [](const auto& x, const auto& y) { return x.key == y.key; }),
              now.end());
    auto inNow = [&](const Impl::PairKey& k) {
        auto it = std::lower_bound(now.begin(), now.end(), k,
                                   [](const auto& e, const Impl::PairKey& v) { return e.key < v; });
        return it != now.end() && it->key == k;
    };
    auto& events = I.pendingEvents;
    events.clear();
    for (auto& e : now) e.kind = I.triggerPairs.count(e.key) ? 1 : 0;
    // Exits, then enters, then stays, each in pair order; the pair table is updated in place
    // (a node is allocated only when a pair starts).
    for (auto it = I.triggerPairs.begin(); it != I.triggerPairs.end();) {
        if (!inNow(it->first)) {
            events.push_back({2, it->second});
            it = I.triggerPairs.erase(it);
        } else {
            ++it;
        }
    }
    for (auto& e : now)
        if (e.kind == 0) events.push_back({0, e.pair});
    for (auto& e : now)
        if (e.kind == 1) events.push_back({1, e.pair});
    for (auto& e : now)
        if (e.kind == 0) I.triggerPairs.emplace(e.key, e.pair);

    // Solid contacts: a pair starts touching when a point penetrates; it stays touching while
    // its manifold keeps points (so resting contacts do not flicker in and out).
    //
    // A manifold whose sides were both at rest as the step began (asleep, or scenery) was left
    // alone by the step: its points are last step's, and so is the answer. A pair touching then
    // goes on touching, one that was not cannot start; only the keys of the touching ones are
    // kept (a settled pile's parts and the ground hold hundreds of such points).
    auto awakeInStep = [](const ObjectInfo* info) {
        return info->body && !info->collider && info->body->state().awakeInStep;
    };
    auto& recs = I.contactRecords;
    auto& still = I.stillKeys;
    recs.clear();
    still.clear();
    uint32_t seq = 0;
    int n = I.dispatcher.getNumManifolds();
    for (int i = 0; i < n; ++i) {
        btPersistentManifold* m = I.dispatcher.getManifoldByIndexInternal(i);
        const ObjectInfo* i0 = InfoOf(m->getBody0());
        const ObjectInfo* i1 = InfoOf(m->getBody1());
        if (!i0 || !i1 || i0->trigger || i1->trigger) continue;
        const bool left = !awakeInStep(i0) && !awakeInStep(i1);
        for (int k = 0; k < m->getNumContacts(); ++k) {
            const btManifoldPoint& p = m->getContactPoint(k);
            Collider* c0 = ResolveCollider(i0, p.m_index0);
            Collider* c1 = ResolveCollider(i1, p.m_index1);
            if (!c0 || !c1 || c0 == c1) continue;
            if (left) {
                Impl::PairKey key = MakeKey(c0, c1);
                if ((still.empty() || still.back() != key) && I.contactPairs.count(key)) still.push_back(key);
                continue;
            }
            bool zeroFirst = c0->state().order < c1->state().order;
            Impl::ContactRecord r;
            r.key = MakeKey(c0, c1);
            r.sequence = seq++;
            r.a = zeroFirst ? c0 : c1;
            r.b = zeroFirst ? c1 : c0;
            // Resting contacts may hover at a tiny positive distance; the solver's push counts.
            r.distance = p.getAppliedImpulse() > 0.f ? -1.f : p.getDistance();
            // Bullet's normal lies on body 1 pointing toward body 0.
            Vec3 normal = ToGlm(p.m_normalWorldOnB);
            r.point.point = ToGlm(p.getPositionWorldOnB());
            r.point.normal = zeroFirst ? normal : -normal;
            r.point.separation = p.getDistance();
            r.point.thisCollider = r.a;
            r.point.otherCollider = r.b;
            recs.push_back(r);
        }
    }
    std::sort(recs.begin(), recs.end(),
              [](const auto& x, const auto& y) { return x.key != y.key ? x.key < y.key : x.sequence < y.sequence; });
    auto& touchingKeys = I.touchingKeys;
    auto& entered = I.enteredGroups;
    touchingKeys.clear();
    entered.clear();
    for (size_t i = 0; i < recs.size();) {
        size_t j = i;
        float minDistance = 1e30f;
        while (j < recs.size() && recs[j].key == recs[i].key) minDistance = std::min(minDistance, recs[j++].distance);
        bool was = I.contactPairs.count(recs[i].key) != 0;
        if (was || minDistance < 0.f) {
            touchingKeys.push_back(recs[i].key);
            if (!was) entered.push_back({i, j});
        }
        i = j;
    }
    if (!still.empty()) {
        touchingKeys.insert(touchingKeys.end(), still.begin(), still.end());
        std::sort(touchingKeys.begin(), touchingKeys.end());
        touchingKeys.erase(std::unique(touchingKeys.begin(), touchingKeys.end()), touchingKeys.end());
    }
    for (auto it = I.contactPairs.begin(); it != I.contactPairs.end();) {
        if (!std::binary_search(touchingKeys.begin(), touchingKeys.end(), it->first))
            it = I.contactPairs.erase(it);
        else
            ++it;
    }
    for (auto& [from, to] : entered) I.contactPairs.emplace(recs[from].key, Impl::Pair{recs[from].a, recs[from].b});

    // Delivery. Handlers may disable or destroy colliders: a pair removed meanwhile is skipped
    // (its exit has already been delivered by the removal).
    for (auto& e : events) {
        Collider* a = e.pair.a.Get();
        Collider* b = e.pair.b.Get();
        if (!a || !b) continue;
        if (e.kind != 2 && !I.triggerPairs.count(MakeKey(a, b))) continue;
        DeliverTrigger(e.kind, a, b);
        if (!e.pair.a || !e.pair.b) continue;
        if (e.kind != 2 && !I.triggerPairs.count(MakeKey(a, b))) continue;
        DeliverTrigger(e.kind, b, a);
    }
    for (auto& [from, to] : entered) {
        Collider* ca = recs[from].a;
        Collider* cb2 = recs[from].b;
        Ref<Collider> ra(ca), rb(cb2);
        for (int side = 0; side < 2; ++side) {
            if (!ra || !rb) break;
            Collider* self = side == 0 ? ca : cb2;
            Collider* other = side == 0 ? cb2 : ca;
            Collision col;
            col.contacts.swap(I.contactScratch);
            col.contacts.clear();
            col.collider = other;
            col.gameObject = other->gameObject();
            col.rigidbody = other->state().owner;
            col.transform = &other->gameObject()->transform();
            col.relativeVelocity = BodyVelocity(other) - BodyVelocity(self);
            for (size_t k = from; k < to; ++k) {
                ContactPoint q = recs[k].point;
                if (side == 1) {
                    q.normal = -q.normal;
                    q.thisCollider = cb2;
                    q.otherCollider = ca;
                }
                col.contacts.push_back(q);
            }
            ForEachReceiver(self, Component::kCollisionEnterMessage, [&](Component* c) {
                if (!ra || !rb) return;
                Guarded(c, "OnCollisionEnter", [&] { c->OnCollisionEnter(col); });
            });
            col.contacts.swap(I.contactScratch);
        }
    }
}

}  // namespace engine
