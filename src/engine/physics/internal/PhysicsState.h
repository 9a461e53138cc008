// Internal: the Bullet objects behind a collider and a body, and the conversions to GLM.
#pragma once
#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Math.h"

namespace engine {
class Collider;
class Rigidbody;
}  // namespace engine

namespace engine::physics_detail {

inline btVector3 ToBt(Vec3 v) { return btVector3(v.x, v.y, v.z); }
inline Vec3 ToGlm(const btVector3& v) { return Vec3(v.x(), v.y(), v.z()); }
inline btQuaternion ToBt(Quat q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline Quat ToGlm(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }
inline btTransform MakeBt(Vec3 p, Quat q) { return btTransform(ToBt(q), ToBt(p)); }

// User pointer of every btCollisionObject we create.
struct ObjectInfo {
    Collider* collider = nullptr;  // standalone object (static collider or any trigger)
    Rigidbody* body = nullptr;     // a body's compound: the collider is body->children[childIndex]
    uint32_t layerBits = 0;        // union of the layers of the colliders in it (coarse query filter)
    bool trigger = false;
};

struct ColliderState {
    uint64_t order = 0;  // registration order: stable event and result order
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btTriangleIndexVertexArray> meshInterface;
    std::vector<btVector3> meshVertices;  // scaled copy referenced by meshInterface
    std::vector<int> meshIndices;
    std::vector<Vec3> debugVertices;  // scaled, for the debug view
    std::vector<uint32_t> debugIndices;
    std::unique_ptr<btCollisionObject> object;  // standalone only
    ObjectInfo info;
    Rigidbody* owner = nullptr;  // body whose compound (or trigger set) this collider joined
    int childIndex = -1;         // index in the owner's compound
    bool registered = false;
    bool shapeDirty = true;
    bool placementDirty = true;         // owner / standalone object must be (re)built
    bool inWorld = false;               // standalone object added to the Bullet world (a trigger: to its tree)
    btDbvtNode* triggerLeaf = nullptr;  // a trigger's leaf in its layer's tree
    int triggerTree = 0;                // that tree's layer
    uint64_t stamp = ~0ull;             // HierarchyStamp when last synced
    bool queued = false;                // on the world's list of colliders the next sync visits
    Vec3 builtScale{0.f};
    Vec3 worldPos{0.f};  // world pose of the shape (centre applied)
    Quat worldRot{1.f, 0.f, 0.f, 0.f};
    btTransform localToBody;  // pose in the owner's frame
    int layer = 0;
};

struct BodyState {
    uint64_t order = 0;
    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<btCompoundShape> compound;
    std::vector<Collider*> children;  // solid colliders in compound order
    std::vector<Collider*> triggers;  // trigger colliders following this body
    ObjectInfo info;
    bool registered = false;
    bool compoundDirty = true;  // children, shape, flags or filtering: rebuilt and re-added
    bool settingsDirty = true;  // mass, gravity, constraints: applied in place
    bool inWorld = false;
    // Kept out of the Bullet world: kinematic, no solid collider, no trigger, no enabled joint
    // (a switched-off ragdoll's limbs). Such a body touches nothing and nothing hits it, yet in
    // the world every move of it would update its bounds in the broadphase tree.
    bool parked = false;
    bool hasSolid = false;
    uint64_t stamp = ~0ull;  // HierarchyStamp when the Bullet pose was last set (a parked body's lags)
    bool queued = false;     // on the world's list of bodies the next sync visits
    size_t index = 0;        // place in the world's body list (the order every pass keeps)
    int layer = 0;
    int depth = 0;
    // Queued for the coming step.
    Vec3 dv{0.f}, dw{0.f};           // velocity changes (linear, angular)
    Vec3 force{0.f}, torque{0.f};    // world force / torque, over the step
    Vec3 accel{0.f}, angAccel{0.f};  // accelerations over the step
    Vec3 angImpulse{0.f};            // torque impulses (need the inertia at the step)
    Vec3 preStepPosition{0.f};
    Vec3 preStepVelocity{0.f};
    // Active as the step began: Bullet's collision pass looks only at pairs with an active side,
    // so a manifold between two bodies (or a body and scenery) without it kept last step's points.
    bool awakeInStep = false;
};

struct JointState {
    std::unique_ptr<btTypedConstraint> constraint;
    btRigidBody* bodyA = nullptr;  // the Bullet bodies the constraint was built against
    btRigidBody* bodyB = nullptr;
    bool registered = false;
    bool dirty = true;  // settings changed: rebuilt from the current poses
    bool inWorld = false;
    float angleSign = 1.f;  // hinge: maps Bullet's angle to this body's turn about the axis
};

}  // namespace engine::physics_detail
