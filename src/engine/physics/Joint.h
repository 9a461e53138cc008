// Base of the joints that tie the Rigidbody on this object to a connected body (or to a fixed
// point in the world). The Bullet constraint exists while both bodies and the joint are
// enabled; it is removed the moment either side goes away, and the two bodies never collide.
#pragma once
#include <memory>

#include "engine/core/Component.h"

namespace engine {

class Rigidbody;
class PhysicsWorld;
namespace physics_detail {
struct JointState;
}

enum class JointKind { Character, Hinge, Fixed };

// Frames: `anchor` is a point in this object's local space and `axis` a direction in it. The
// joint's rest pose is the pose of both bodies when the constraint is created (so a ragdoll
// built from an animated pose keeps that pose). With autoConfigureConnectedAnchor (default)
// `connectedAnchor` is computed then so the two anchors coincide; otherwise it is a point in the
// connected body's local space (in world space when there is no connected body).
//
// Changes take effect at the next physics sync (before the next step or query): the constraint
// is rebuilt from the current poses.
class Joint : public Component {
public:
    Joint();
    ~Joint() override;

    virtual JointKind jointKind() const = 0;

    // The Rigidbody on this object (null when it has none).
    Rigidbody* body() const;

    // The other body, or null. A joint that never had a connected body holds its body to the
    // world; a joint whose connected body was destroyed holds nothing (it does not fall back to
    // the world).
    Rigidbody* connectedBody() const { return connectedBody_.Get(); }
    void SetConnectedBody(Rigidbody* b);

    Vec3 anchor() const { return anchor_; }
    void SetAnchor(Vec3 a);
    Vec3 connectedAnchor() const { return connectedAnchor_; }
    void SetConnectedAnchor(Vec3 a);
    bool autoConfigureConnectedAnchor() const { return autoConfigureConnectedAnchor_; }
    void SetAutoConfigureConnectedAnchor(bool on);
    // Hinge axis / twist axis, in this object's local space (need not be unit length).
    Vec3 axis() const { return axis_; }
    void SetAxis(Vec3 a);
    // Whether the two bodies of the joint still collide with each other (default false).
    bool enableCollision() const { return enableCollision_; }
    void SetEnableCollision(bool on);

    // True while the constraint is in the physics world (syncs first).
    bool isConnected() const;

    void Bind(SettingsBinder& b) override;
    void OnEnable() override;
    void OnDisable() override;

    // Internal: the physics world's per-joint state.
    physics_detail::JointState& state() const { return *state_; }

protected:
    // A setting changed: the constraint is rebuilt at the next sync.
    void MarkDirty();

private:
    friend class PhysicsWorld;
    Ref<Rigidbody> connectedBody_;
    Vec3 anchor_{0.f};
    Vec3 connectedAnchor_{0.f};
    Vec3 axis_{1.f, 0.f, 0.f};
    bool autoConfigureConnectedAnchor_ = true;
    bool enableCollision_ = false;
    std::unique_ptr<physics_detail::JointState> state_;
    PhysicsWorld* world_ = nullptr;
};

}  // namespace engine
