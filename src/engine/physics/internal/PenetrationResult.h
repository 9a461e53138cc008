// Internal: the yes/no penetration answer of a narrow-phase algorithm, shared by the trigger
// events and the overlap query so both decide a touch the same way.
#pragma once
#include <btBulletCollisionCommon.h>

namespace engine::physics_detail {

// Collects whether two shapes penetrate (a point at negative distance), as contactTest would.
struct PenetrationResult : btManifoldResult {
    bool hit = false;
    PenetrationResult(const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b) : btManifoldResult(a, b) {
        m_closestPointDistanceThreshold = 0;
    }
    void addContactPoint(const btVector3&, const btVector3&, btScalar depth) override {
        if (depth < 0.f) hit = true;
    }
};

}  // namespace engine::physics_detail
