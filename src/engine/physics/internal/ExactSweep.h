// Internal: closed-form sweeps of a box or a sphere against boxes, spheres and capsules (the
// shapes the track and the runners are made of); Bullet's iterative search remains for meshes.
#pragma once
#include <btBulletCollisionCommon.h>

namespace engine::physics_detail {

// First contact of a sweep: distance along the unit direction, contact point and the target's
// surface normal there (pointing back at the caster), all in world space.
struct SweepContact {
    float distance = 0;
    btVector3 point{0, 0, 0};
    btVector3 normal{0, 0, 0};
};

enum class ExactSweepResult { NotHandled, Miss, Hit };

// Sweeps the caster (a box of `halfExtents`, or a sphere when `radius` > 0) from `from` along the
// unit world `dir` for `len` against one primitive `target` posed at `xf`. A caster that starts
// inside or touching the target misses it. NotHandled when the target is not a box, sphere or
// capsule.
ExactSweepResult ExactSweep(const btVector3& halfExtents, float radius, const btTransform& from, const btVector3& dir,
                            float len, const btCollisionShape* target, const btTransform& xf, SweepContact& out);

}  // namespace engine::physics_detail
