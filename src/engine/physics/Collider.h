// Base of every collider: trigger flag, centre, owner body, world bounds. A collider belongs to
// the nearest Rigidbody on its object or above it (the body's compound); without one it is static.
#pragma once
#include <cstdint>
#include <memory>

#include "engine/core/Bounds.h"
#include "engine/core/Component.h"

namespace engine {

class Rigidbody;
class PhysicsWorld;
namespace physics_detail {
struct ColliderState;
}

enum class ColliderShapeKind { Box, Sphere, Capsule, Mesh };

class Collider : public Component {
public:
    Collider();
    ~Collider() override;

    virtual ColliderShapeKind shapeKind() const = 0;

    bool isTrigger() const { return isTrigger_; }
    void SetIsTrigger(bool trigger);

    // Centre of the shape in the object's local space (scaled with the object).
    Vec3 center() const { return center_; }
    void SetCenter(Vec3 c);

    // The body this collider moves with (nearest enabled Rigidbody up the hierarchy), or null.
    Rigidbody* attachedRigidbody() const;
    // World axis-aligned bounds of the shape as the physics sees it now (transforms synced).
    Bounds bounds() const;
    // Nearest point of bounds() to p.
    Vec3 ClosestPointOnBounds(Vec3 p) const { return bounds().ClosestPoint(p); }

    void Bind(SettingsBinder& b) override;
    void OnEnable() override;
    void OnDisable() override;
    void OnLayerChanged() override;
    void OnTransformParentChanged() override;

    // Internal: the physics world's per-collider state.
    physics_detail::ColliderState& state() const { return *state_; }

protected:
    // Shape sizes changed: rebuilt at the next sync (before the next step or query).
    void MarkShapeDirty();

    bool isTrigger_ = false;
    Vec3 center_{0.f};

private:
    friend class PhysicsWorld;
    std::unique_ptr<physics_detail::ColliderState> state_;
    PhysicsWorld* world_ = nullptr;
};

}  // namespace engine
