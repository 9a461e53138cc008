// A simulated (or kinematic) body. Its colliders are the ones on its object and below it.
// Forces, impulses and velocity changes are queued and applied in the coming physics step;
// velocity() read later in the same step does not include them. The body and its Transform
// stay in step both ways: moving the transform teleports the body.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Component.h"

namespace engine {

class Collider;
class PhysicsWorld;
namespace physics_detail {
struct BodyState;
}

enum class ForceMode {
    Force,           // mass·distance/time², applied over the step
    Acceleration,    // distance/time², ignores mass
    Impulse,         // mass·distance/time, at once
    VelocityChange,  // distance/time, ignores mass
};

// Bit flags; combine with |, test with HasConstraint. Content writes the number.
enum class RigidbodyConstraints : uint32_t {
    None = 0,
    FreezePositionX = 1u << 1,
    FreezePositionY = 1u << 2,
    FreezePositionZ = 1u << 3,
    FreezeRotationX = 1u << 4,
    FreezeRotationY = 1u << 5,
    FreezeRotationZ = 1u << 6,
    FreezePosition = FreezePositionX | FreezePositionY | FreezePositionZ,
    FreezeRotation = FreezeRotationX | FreezeRotationY | FreezeRotationZ,
    FreezeAll = FreezePosition | FreezeRotation,
};
inline constexpr RigidbodyConstraints operator|(RigidbodyConstraints a, RigidbodyConstraints b) {
    return static_cast<RigidbodyConstraints>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}
inline constexpr RigidbodyConstraints operator&(RigidbodyConstraints a, RigidbodyConstraints b) {
    return static_cast<RigidbodyConstraints>(static_cast<uint32_t>(a) & static_cast<uint32_t>(b));
}
// True when every flag of `flags` is set in `c`.
inline constexpr bool HasConstraint(RigidbodyConstraints c, RigidbodyConstraints flags) {
    return (static_cast<uint32_t>(c) & static_cast<uint32_t>(flags)) == static_cast<uint32_t>(flags);
}

// How the body is drawn between fixed steps. Interpolate draws it at the blend of its last two
// step poses (DrawnPose), so it moves evenly at any display rate; what the body and every
// component read stays the step's true pose either way. Content writes the number.
enum class RigidbodyInterpolation { None = 0, Interpolate = 1 };

class Rigidbody : public Component {
    ENGINE_COMPONENT(Rigidbody)
public:
    Rigidbody();
    ~Rigidbody() override;

    float mass() const { return mass_; }
    void SetMass(float m);

    // Current velocity of the body (queued changes not included until the step applies them).
    Vec3 velocity() const;
    void SetVelocity(Vec3 v);
    Vec3 angularVelocity() const;  // radians per second, world axes
    void SetAngularVelocity(Vec3 w);

    // Linear drag: each step v ← v / (1 + drag·Δt). Angular drag likewise for the spin.
    float drag() const { return drag_; }
    void SetDrag(float d);
    float angularDrag() const { return angularDrag_; }
    void SetAngularDrag(float d);

    bool useGravity() const { return useGravity_; }
    void SetUseGravity(bool on);
    // Kinematic bodies follow their Transform and push dynamic ones; forces are ignored.
    bool isKinematic() const { return isKinematic_; }
    void SetIsKinematic(bool on);
    RigidbodyConstraints constraints() const { return constraints_; }
    void SetConstraints(RigidbodyConstraints c);

    void AddForce(Vec3 force, ForceMode mode = ForceMode::Force);
    void AddRelativeForce(Vec3 localForce, ForceMode mode = ForceMode::Force);
    void AddTorque(Vec3 torque, ForceMode mode = ForceMode::Force);
    void AddRelativeTorque(Vec3 localTorque, ForceMode mode = ForceMode::Force);
    // Force of `explosionForce` × (1 − distance / radius) along the line from the explosion to the
    // body (a radius of 0 means no fall-off); nothing beyond the radius. upwardsModifier moves the
    // apparent centre down by that much, lifting the push.
    void AddExplosionForce(float explosionForce, Vec3 explosionPosition, float explosionRadius,
                           float upwardsModifier = 0.f, ForceMode mode = ForceMode::Force);

    RigidbodyInterpolation interpolation() const { return interpolation_; }
    void SetInterpolation(RigidbodyInterpolation mode);
    // Draws the body at its true pose until the next step: a teleport, a respawn or a new parent
    // must not be drawn as a sweep from the old place. MovePosition and MoveRotation do it.
    void ResetInterpolation();

    // Pose of the body (its object's world pose).
    Vec3 position() const;
    Quat rotation() const;
    // Teleports the body and its object.
    void MovePosition(Vec3 p);
    void MoveRotation(Quat q);

    void WakeUp();
    void Sleep();
    bool IsSleeping() const;

    // Appends the colliders in solid contact with this body's colliders as of the last step,
    // each once: the contacts whose collision enter has been delivered and that have not ended
    // since. A handler that refused an enter can ask again later whether the contact goes on.
    void GetTouching(std::vector<Collider*>& out) const;

    void Bind(SettingsBinder& b) override;
    void OnEnable() override;
    void OnDisable() override;
    void OnLayerChanged() override;
    void OnTransformParentChanged() override;

    // Internal: the physics world's per-body state.
    physics_detail::BodyState& state() const { return *state_; }

private:
    friend class PhysicsWorld;
    void ApplySettings();

    float mass_ = 1.f;
    float drag_ = 0.f;
    float angularDrag_ = 0.05f;
    bool useGravity_ = true;
    bool isKinematic_ = false;
    RigidbodyConstraints constraints_ = RigidbodyConstraints::None;
    RigidbodyInterpolation interpolation_ = RigidbodyInterpolation::None;
    bool drawnPoseAdded_ = false;  // counted on the transform's DrawnPose while enabled
    void UpdateDrawnPose();
    Vec3 velocity_{0.f};  // kept while the body is not in a world
    Vec3 angularVelocity_{0.f};
    std::unique_ptr<physics_detail::BodyState> state_;
    PhysicsWorld* world_ = nullptr;
};

}  // namespace engine
