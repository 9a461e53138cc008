// Internal: the narrowphase of a body's compound (its colliders) against another shape or
// another body's compound, with its child table held inline so a new contact pair costs no heap allocation.
#pragma once
#include <BulletCollision/CollisionDispatch/btDefaultCollisionConfiguration.h>
#include <btBulletCollisionCommon.h>

namespace engine::physics_detail {

// Registers the algorithms for contact pairs of `dispatcher` with a compound on one side or
// both. Compounds with more children than fit inline keep Bullet's own algorithms.
void RegisterBodyCompoundAlgorithm(btCollisionDispatcher& dispatcher);

// Collision configuration whose algorithm pool has room for these algorithms (a dispatcher's
// pool hands out blocks of one size).
btDefaultCollisionConstructionInfo BodyAlgorithmsConfiguration();

}  // namespace engine::physics_detail
