// A body's compound against one other shape: each child overlapping the other's bounds gets a
// closest-point algorithm of its own, and every contact is tagged with the child's index (the
// event pass maps it back to the collider). Bullet's btCompoundCollisionAlgorithm does the same
// but grows two heap arrays for every pair it is created for; runners crossing a track of boxes
// make new pairs every step, so this one keeps its table inline.
#include "engine/physics/internal/BodyCompoundAlgorithm.h"

#include <BulletCollision/CollisionDispatch/btActivatingCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>

#include <algorithm>
#include <new>

namespace engine::physics_detail {

namespace {

constexpr int kInlineChildren = 6;

// An inline table of N child algorithms (one per child shape, or per pair of child shapes).
template <int N>
class ChildTable : public btActivatingCollisionAlgorithm {
public:
    ChildTable(const btCollisionAlgorithmConstructionInfo& ci, const btCollisionObjectWrapper* body0,
               const btCollisionObjectWrapper* body1)
        : btActivatingCollisionAlgorithm(ci, body0, body1) {
        manifolds_.initializeFromBuffer(manifoldBuffer_, 0, kInlineChildren);
    }
    ~ChildTable() override { DropAll(); }

    btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&,
                                   btManifoldResult*) override {
        return 1;  // the discrete world never asks; its continuous collision uses its own sweeps
    }

    void getAllContactManifolds(btManifoldArray& array) override {
        for (btCollisionAlgorithm* c : children_)
            if (c) c->getAllContactManifolds(array);
    }

protected:
    // Contact points kept from earlier steps are refreshed against the new poses first.
    void RefreshContacts(btManifoldResult* out) {
        for (btCollisionAlgorithm* c : children_) {
            if (!c) continue;
            manifolds_.resize(0);
            c->getAllContactManifolds(manifolds_);
            for (int m = 0; m < manifolds_.size(); ++m)
                if (manifolds_[m]->getNumContacts()) {
                    out->setPersistentManifold(manifolds_[m]);
                    out->refreshContactPoints();
                    out->setPersistentManifold(nullptr);
                }
        }
    }
    void Drop(int k) {
        if (!children_[k]) return;
        children_[k]->~btCollisionAlgorithm();
        m_dispatcher->freeCollisionAlgorithm(children_[k]);
        children_[k] = nullptr;
    }
    void DropAll() {
        for (int k = 0; k < N; ++k) Drop(k);
    }

    btCollisionAlgorithm* children_[N] = {};

private:
    btPersistentManifold* manifoldBuffer_[kInlineChildren] = {};
    btManifoldArray manifolds_;
};

class BodyCompoundAlgorithm : public ChildTable<kInlineChildren> {
public:
    BodyCompoundAlgorithm(const btCollisionAlgorithmConstructionInfo& ci, const btCollisionObjectWrapper* body0,
                          const btCollisionObjectWrapper* body1, bool swapped)
        : ChildTable(ci, body0, body1), swapped_(swapped) {
        const btCollisionObjectWrapper* col = swapped ? body1 : body0;
        count_ = static_cast<const btCompoundShape*>(col->getCollisionShape())->getNumChildShapes();
    }

    void processCollision(const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
                          const btDispatcherInfo& info, btManifoldResult* out) override {
        const btCollisionObjectWrapper* col = swapped_ ? body1 : body0;
        const btCollisionObjectWrapper* other = swapped_ ? body0 : body1;
        auto* compound = static_cast<const btCompoundShape*>(col->getCollisionShape());
        if (compound->getNumChildShapes() != count_) {
            // The compound changed under the pair (the world rebuilds bodies, so this is rare).
            DropAll();
            count_ = std::min(compound->getNumChildShapes(), kInlineChildren);
        }
        RefreshContacts(out);
        btVector3 omn, omx;
        other->getCollisionShape()->getAabb(other->getWorldTransform(), omn, omx);
        for (int i = 0; i < count_; ++i) {
            const btCollisionShape* shape = compound->getChildShape(i);
            btTransform xf = col->getWorldTransform() * compound->getChildTransform(i);
            btVector3 mn, mx;
            shape->getAabb(xf, mn, mx);
            if (!TestAabbAgainstAabb2(mn, mx, omn, omx)) {
                Drop(i);
                continue;
            }
            btCollisionObjectWrapper child(col, shape, col->getCollisionObject(), xf, -1, i);
            if (!children_[i])
                children_[i] = m_dispatcher->findAlgorithm(&child, other, nullptr, BT_CONTACT_POINT_ALGORITHMS);
            if (!children_[i]) continue;
            const btCollisionObjectWrapper* saved;
            if (out->getBody0Internal() == col->getCollisionObject()) {
                saved = out->getBody0Wrap();
                out->setBody0Wrap(&child);
                out->setShapeIdentifiersA(-1, i);
                children_[i]->processCollision(&child, other, info, out);
                out->setBody0Wrap(saved);
            } else {
                saved = out->getBody1Wrap();
                out->setBody1Wrap(&child);
                out->setShapeIdentifiersB(-1, i);
                children_[i]->processCollision(&child, other, info, out);
                out->setBody1Wrap(saved);
            }
        }
    }

private:
    bool swapped_;
    int count_ = 0;
};

// Two bodies' compounds: every pair of children whose bounds overlap gets a closest-point
// algorithm of its own, contacts tagged with both child indices. Bullet's compound-compound
// algorithm does the same through two bounding-volume trees and a hashed table of child pairs,
// which for bodies of one or two colliders (a ragdoll's limbs) costs far more than the contacts.
constexpr int kInlinePairs = 16;

class BodyPairAlgorithm : public ChildTable<kInlinePairs> {
public:
    BodyPairAlgorithm(const btCollisionAlgorithmConstructionInfo& ci, const btCollisionObjectWrapper* body0,
                      const btCollisionObjectWrapper* body1)
        : ChildTable(ci, body0, body1) {
        count0_ = static_cast<const btCompoundShape*>(body0->getCollisionShape())->getNumChildShapes();
        count1_ = static_cast<const btCompoundShape*>(body1->getCollisionShape())->getNumChildShapes();
    }

    static bool Fits(int count0, int count1) { return count0 * count1 <= kInlinePairs; }

    void processCollision(const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
                          const btDispatcherInfo& info, btManifoldResult* out) override {
        auto* compound0 = static_cast<const btCompoundShape*>(body0->getCollisionShape());
        auto* compound1 = static_cast<const btCompoundShape*>(body1->getCollisionShape());
        if (compound0->getNumChildShapes() != count0_ || compound1->getNumChildShapes() != count1_) {
            // The compounds changed under the pair (the world rebuilds bodies, so this is rare).
            DropAll();
            count0_ = compound0->getNumChildShapes();
            count1_ = compound1->getNumChildShapes();
            if (!Fits(count0_, count1_)) count1_ = count0_ > 0 ? kInlinePairs / count0_ : 0;
        }
        RefreshContacts(out);
        const btVector3 threshold(out->m_closestPointDistanceThreshold, out->m_closestPointDistanceThreshold,
                                  out->m_closestPointDistanceThreshold);
        const btCollisionObjectWrapper* saved0 = out->getBody0Wrap();
        const btCollisionObjectWrapper* saved1 = out->getBody1Wrap();
        for (int i = 0; i < count0_; ++i) {
            const btCollisionShape* shape0 = compound0->getChildShape(i);
            const btTransform x0 = body0->getWorldTransform() * compound0->getChildTransform(i);
            btVector3 mn0, mx0;
            shape0->getAabb(x0, mn0, mx0);
            mn0 -= threshold;
            mx0 += threshold;
            btCollisionObjectWrapper child0(body0, shape0, body0->getCollisionObject(), x0, -1, i);
            for (int j = 0; j < count1_; ++j) {
                const int k = i * count1_ + j;
                const btCollisionShape* shape1 = compound1->getChildShape(j);
                const btTransform x1 = body1->getWorldTransform() * compound1->getChildTransform(j);
                btVector3 mn1, mx1;
                shape1->getAabb(x1, mn1, mx1);
                if (!TestAabbAgainstAabb2(mn0, mx0, mn1, mx1)) {
                    Drop(k);
                    continue;
                }
                btCollisionObjectWrapper child1(body1, shape1, body1->getCollisionObject(), x1, -1, j);
                if (!children_[k])
                    children_[k] = m_dispatcher->findAlgorithm(&child0, &child1, nullptr, BT_CONTACT_POINT_ALGORITHMS);
                if (!children_[k]) continue;
                out->setBody0Wrap(&child0);
                out->setBody1Wrap(&child1);
                out->setShapeIdentifiersA(-1, i);
                out->setShapeIdentifiersB(-1, j);
                children_[k]->processCollision(&child0, &child1, info, out);
                out->setBody0Wrap(saved0);
                out->setBody1Wrap(saved1);
            }
        }
    }

private:
    int count0_ = 0, count1_ = 0;
};

struct PairCreateFunc : btCollisionAlgorithmCreateFunc {
    btCollisionAlgorithmCreateFunc* fallback = nullptr;  // Bullet's, for large compounds
    btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                   const btCollisionObjectWrapper* body0,
                                                   const btCollisionObjectWrapper* body1) override {
        if (!BodyPairAlgorithm::Fits(
                static_cast<const btCompoundShape*>(body0->getCollisionShape())->getNumChildShapes(),
                static_cast<const btCompoundShape*>(body1->getCollisionShape())->getNumChildShapes()))
            return fallback->CreateCollisionAlgorithm(ci, body0, body1);
        void* mem = ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(BodyPairAlgorithm));
        return new (mem) BodyPairAlgorithm(ci, body0, body1);
    }
};

struct CreateFunc : btCollisionAlgorithmCreateFunc {
    btCollisionAlgorithmCreateFunc* fallback = nullptr;  // Bullet's, for large compounds
    explicit CreateFunc(bool swap) { m_swapped = swap; }
    btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                   const btCollisionObjectWrapper* body0,
                                                   const btCollisionObjectWrapper* body1) override {
        const btCollisionObjectWrapper* col = m_swapped ? body1 : body0;
        if (static_cast<const btCompoundShape*>(col->getCollisionShape())->getNumChildShapes() > kInlineChildren)
            return fallback->CreateCollisionAlgorithm(ci, body0, body1);
        void* mem = ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(BodyCompoundAlgorithm));
        return new (mem) BodyCompoundAlgorithm(ci, body0, body1, m_swapped);
    }
};

}  // namespace

btDefaultCollisionConstructionInfo BodyAlgorithmsConfiguration() {
    btDefaultCollisionConstructionInfo info;
    // Bullet's default pools (4096 manifolds, 4096 pair algorithms) are laid out and touched
    // whole when the world is made: 4.6 MB per world. A race's busiest moments (ten runners, a
    // few ragdolls on the track) use a few hundred of each; past the pool Bullet takes the rest
    // from the heap.
    info.m_defaultMaxPersistentManifoldPoolSize = 1024;
    info.m_defaultMaxCollisionAlgorithmPoolSize = 2048;
    info.m_customCollisionAlgorithmMaxElementSize =
        static_cast<int>(std::max(sizeof(BodyCompoundAlgorithm), sizeof(BodyPairAlgorithm)));
    return info;
}

void RegisterBodyCompoundAlgorithm(btCollisionDispatcher& dispatcher) {
    static btCompoundCollisionAlgorithm::CreateFunc bulletPlain;
    static btCompoundCollisionAlgorithm::SwappedCreateFunc bulletSwapped;
    static btCompoundCompoundCollisionAlgorithm::CreateFunc bulletPair;
    static CreateFunc plain(false), swapped(true);
    static PairCreateFunc pair;
    plain.fallback = &bulletPlain;
    swapped.fallback = &bulletSwapped;
    pair.fallback = &bulletPair;
    for (int i = 0; i < MAX_BROADPHASE_COLLISION_TYPES; ++i) {
        if (i == COMPOUND_SHAPE_PROXYTYPE) continue;
        dispatcher.registerCollisionCreateFunc(COMPOUND_SHAPE_PROXYTYPE, i, &plain);
        dispatcher.registerCollisionCreateFunc(i, COMPOUND_SHAPE_PROXYTYPE, &swapped);
    }
    dispatcher.registerCollisionCreateFunc(COMPOUND_SHAPE_PROXYTYPE, COMPOUND_SHAPE_PROXYTYPE, &pair);
}

}  // namespace engine::physics_detail
