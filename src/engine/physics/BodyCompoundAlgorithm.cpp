// A body's compound against one other shape: each child overlapping the other's bounds gets a
// closest-point algorithm of its own, and every contact is tagged with the child's index (the
// event pass maps it back to the collider). Bullet's btCompoundCollisionAlgorithm does the same
// but grows two heap arrays for every pair it is created for; runners crossing a track of boxes
// make new pairs every step, so this one keeps its table inline.
#include "engine/physics/internal/BodyCompoundAlgorithm.h"

#include <BulletCollision/CollisionDispatch/btActivatingCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>

#include <new>

namespace engine::physics_detail {

namespace {

constexpr int kInlineChildren = 6;

class BodyCompoundAlgorithm : public btActivatingCollisionAlgorithm {
public:
    BodyCompoundAlgorithm(const btCollisionAlgorithmConstructionInfo& ci, const btCollisionObjectWrapper* body0,
                          const btCollisionObjectWrapper* body1, bool swapped)
        : btActivatingCollisionAlgorithm(ci, body0, body1), swapped_(swapped) {
        const btCollisionObjectWrapper* col = swapped ? body1 : body0;
        count_ = static_cast<const btCompoundShape*>(col->getCollisionShape())->getNumChildShapes();
        manifolds_.initializeFromBuffer(manifoldBuffer_, 0, kInlineChildren);
    }

    ~BodyCompoundAlgorithm() override {
        for (int i = 0; i < count_; ++i) Drop(i);
    }

    void processCollision(const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
                          const btDispatcherInfo& info, btManifoldResult* out) override {
        const btCollisionObjectWrapper* col = swapped_ ? body1 : body0;
        const btCollisionObjectWrapper* other = swapped_ ? body0 : body1;
        auto* compound = static_cast<const btCompoundShape*>(col->getCollisionShape());
        if (compound->getNumChildShapes() != count_) {
            // The compound changed under the pair (the world rebuilds bodies, so this is rare).
            for (int i = 0; i < count_; ++i) Drop(i);
            count_ = std::min(compound->getNumChildShapes(), kInlineChildren);
        }
        // Contact points kept from earlier steps are refreshed against the new poses first.
        for (int i = 0; i < count_; ++i) {
            if (!children_[i]) continue;
            manifolds_.resize(0);
            children_[i]->getAllContactManifolds(manifolds_);
            for (int m = 0; m < manifolds_.size(); ++m)
                if (manifolds_[m]->getNumContacts()) {
                    out->setPersistentManifold(manifolds_[m]);
                    out->refreshContactPoints();
                    out->setPersistentManifold(nullptr);
                }
        }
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

    btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&,
                                   btManifoldResult*) override {
        return 1;  // the discrete world never asks; its continuous collision uses its own sweeps
    }

    void getAllContactManifolds(btManifoldArray& array) override {
        for (int i = 0; i < count_; ++i)
            if (children_[i]) children_[i]->getAllContactManifolds(array);
    }

private:
    void Drop(int i) {
        if (!children_[i]) return;
        children_[i]->~btCollisionAlgorithm();
        m_dispatcher->freeCollisionAlgorithm(children_[i]);
        children_[i] = nullptr;
    }

    bool swapped_;
    int count_ = 0;
    btCollisionAlgorithm* children_[kInlineChildren] = {};
    btPersistentManifold* manifoldBuffer_[kInlineChildren] = {};
    btManifoldArray manifolds_;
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

void RegisterBodyCompoundAlgorithm(btCollisionDispatcher& dispatcher) {
    static btCompoundCollisionAlgorithm::CreateFunc bulletPlain;
    static btCompoundCollisionAlgorithm::SwappedCreateFunc bulletSwapped;
    static CreateFunc plain(false), swapped(true);
    plain.fallback = &bulletPlain;
    swapped.fallback = &bulletSwapped;
    for (int i = 0; i < MAX_BROADPHASE_COLLISION_TYPES; ++i) {
        if (i == COMPOUND_SHAPE_PROXYTYPE) continue;  // two bodies: Bullet's compound-compound
        dispatcher.registerCollisionCreateFunc(COMPOUND_SHAPE_PROXYTYPE, i, &plain);
        dispatcher.registerCollisionCreateFunc(i, COMPOUND_SHAPE_PROXYTYPE, &swapped);
    }
}

}  // namespace engine::physics_detail
