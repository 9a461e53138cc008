// One Bullet dynamics world per scene (a scene service, created on first use). It owns the
// Bullet objects of the scene's bodies and colliders, runs the fixed step and its trigger and
// collision events, and answers the queries behind engine::Physics.
#pragma once
#include <memory>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/physics/Physics.h"

class btRigidBody;

namespace engine {

class Rigidbody;
class Collider;
class ConstantForce;
class Joint;

class PhysicsWorld : public SceneService {
public:
    PhysicsWorld();
    ~PhysicsWorld() override;

    // The world of a scene, created when missing.
    static PhysicsWorld& Of(Scene& scene);
    // The world of a scene if it has one.
    static PhysicsWorld* Find(Scene& scene);

    // One fixed step: sync, queued forces, one Bullet substep, poses back, events.
    void Step(float dt);
    // Pushes moved transforms, changed shapes and layer changes into Bullet.
    void Sync();

    void SetGravity(Vec3 g);

    bool Raycast(Vec3 origin, Vec3 direction, float maxDistance, uint32_t layerMask, bool hitTriggers, RaycastHit& hit);
    void RaycastAll(Vec3 origin, Vec3 direction, float maxDistance, uint32_t layerMask, bool hitTriggers,
                    std::vector<RaycastHit>& out);
    // Box (halfExtents > 0) or sphere (radius > 0) sweep.
    bool Sweep(Vec3 center, Vec3 halfExtents, float radius, Quat orientation, Vec3 direction, float maxDistance,
               uint32_t layerMask, bool hitTriggers, RaycastHit& hit);
    void Overlap(Vec3 center, Vec3 halfExtents, float radius, Quat orientation, uint32_t layerMask, bool hitTriggers,
                 std::vector<Collider*>& out);
    void DebugShapes(std::vector<ColliderDebugShape>& out);
    // Colliders in solid contact with the body's own colliders (see Rigidbody::GetTouching).
    void GetTouching(const Rigidbody& body, std::vector<Collider*>& out) const;

    size_t bodyCount() const;
    size_t colliderCount() const;

    // Internal plumbing for the components.
    void Add(Collider* c);
    void Remove(Collider* c);
    void Add(Rigidbody* b);
    void Remove(Rigidbody* b);
    void Add(ConstantForce* f);
    void Remove(ConstantForce* f);
    void Add(Joint* j);
    void Remove(Joint* j);
    void MarkJointDirty(Joint* j);
    void MarkTopologyDirty();
    void MarkColliderDirty(Collider* c);
    // Mass, gravity, constraints changed (applied in place).
    void MarkBodyDirty(Rigidbody* b);
    // Kinematic flag or layer changed: the body is re-added with new flags and filtering.
    void MarkBodyRebuild(Rigidbody* b);
    void MarkFilterDirty();
    // Moves the shared list of changed transforms into the queues of the worlds they concern.
    static void TakeMovedTransforms();

    struct Impl;
    Impl& impl() { return *impl_; }

private:
    void DetectAndDeliverEvents();
    // Puts a body or collider on the list the next sync visits.
    void Queue(Collider* c);
    void Queue(Rigidbody* b);
    // Creates, rebuilds and removes the Bullet constraints of the joints (end of Sync).
    void SyncJoints();
    // Takes every constraint that uses `body` out of the world (before the body is freed).
    void DropJointsOf(const btRigidBody* body);
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
