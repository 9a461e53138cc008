// Internal: the narrowphase of a body's compound (its colliders) against another shape, with
// its child table held inline so a new contact pair costs no heap allocation.
#pragma once
#include <btBulletCollisionCommon.h>

namespace engine::physics_detail {

// Registers the algorithm for compound-versus-non-compound contact pairs of `dispatcher`.
// Compounds with more children than fit inline keep Bullet's own algorithm.
void RegisterBodyCompoundAlgorithm(btCollisionDispatcher& dispatcher);

}  // namespace engine::physics_detail
