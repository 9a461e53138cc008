/*
 * Lets a game object act as a rigid body by turning calls on the component into changes on a
 * Bullet body or requests to the scene's PhysicsWorld. Velocities go straight to the Bullet body
 * when there is one, forces and torques add up in state_ until the step, and mass, gravity or
 * constraint changes only mark the body for the world's next sync. OnEnable and OnDisable set and
 * clear world_, which decides whether such requests are sent. Position and rotation belong to the
 * transform, so moves reach Bullet through the world's sync.
 */
#include "engine/physics/Rigidbody.h"

#include "engine/content/SettingsBinder.h"
#include "engine/core/DrawnPose.h"
#include "engine/core/GameObject.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/internal/PhysicsState.h"

namespace engine {

using physics_detail::ToBt;
using physics_detail::ToGlm;

// state_ exists for the component's whole life, so the methods here test only state_->body, which
// is null while there is no Bullet body.
Rigidbody::Rigidbody() : state_(std::make_unique<physics_detail::BodyState>()) { physicsRole_ = PhysicsRole::Body; }

// world_ is still set if OnDisable has not run; without this call the world would keep a dangling
// pointer.
Rigidbody::~Rigidbody() {
    if (world_) world_->Remove(this);
}

void Rigidbody::SetMass(float m) {
    ENGINE_ASSERT(m > 0.f, "Rigidbody mass must be positive");
    mass_ = m;
    ApplySettings();
}

Vec3 Rigidbody::velocity() const { return state_->body ? ToGlm(state_->body->getLinearVelocity()) : velocity_; }

// Takes effect at once rather than being queued. The copy in velocity_ is what velocity() returns
// while there is no Bullet body.
void Rigidbody::SetVelocity(Vec3 v) {
    velocity_ = v;
    if (auto* b = state_->body.get()) {
        b->setLinearVelocity(ToBt(v));
        // Bullet does not move a sleeping body, so it has to be woken; true forces this for
        // kinematic bodies too.
        b->activate(true);
    }
}

Vec3 Rigidbody::angularVelocity() const {
    return state_->body ? ToGlm(state_->body->getAngularVelocity()) : angularVelocity_;
}

void Rigidbody::SetAngularVelocity(Vec3 w) {
    angularVelocity_ = w;
    if (auto* b = state_->body.get()) {
        b->setAngularVelocity(ToBt(w));
        b->activate(true);
    }
}

void Rigidbody::SetDrag(float d) { drag_ = std::max(0.f, d); }
void Rigidbody::SetAngularDrag(float d) { angularDrag_ = std::max(0.f, d); }

void Rigidbody::SetUseGravity(bool on) {
    if (on == useGravity_) return;
    useGravity_ = on;
    ApplySettings();
}

void Rigidbody::SetIsKinematic(bool on) {
    // Without this return, setting the same value again would stop a moving body.
    if (on == isKinematic_) return;
    isKinematic_ = on;
    // Either way the body starts still: a kinematic body's velocity only describes its moves.
    SetVelocity(Vec3(0.f));
    SetAngularVelocity(Vec3(0.f));
    // Switching between kinematic and dynamic changes the mass properties and the Bullet
    // object's flags; the world re-adds the body at the next sync.
    if (world_) world_->MarkBodyRebuild(this);
}

void Rigidbody::SetConstraints(RigidbodyConstraints c) {
    constraints_ = c;
    ApplySettings();
}

void Rigidbody::ApplySettings() {
    if (world_) world_->MarkBodyDirty(this);
}

void Rigidbody::AddForce(Vec3 f, ForceMode mode) {
    // A zero force changes nothing and must not wake a resting body: a constant-force component
    // left at zero would otherwise keep its body awake (and simulated) for ever.
    if (isKinematic_ || f == Vec3(0.f)) return;
    auto& s = *state_;
    switch (mode) {
        case ForceMode::Force:
            s.force += f;
            break;
        case ForceMode::Acceleration:
            s.accel += f;
            break;
        case ForceMode::Impulse:
            // Divided by the mass at the time of the call: an impulse of 10 on a mass of 2 queues
            // a change of 5, whatever SetMass does before the step.
            s.dv += f / mass_;
            break;
        case ForceMode::VelocityChange:
            s.dv += f;
            break;
    }
    if (s.body) s.body->activate(true);
}

// The force is turned into world axes now, so a rotation later in the same step does not redirect
// it.
void Rigidbody::AddRelativeForce(Vec3 f, ForceMode mode) { AddForce(rotation() * f, mode); }

void Rigidbody::AddTorque(Vec3 t, ForceMode mode) {
    if (isKinematic_ || t == Vec3(0.f)) return;
    auto& s = *state_;
    switch (mode) {
        case ForceMode::Force:
            s.torque += t;
            break;
        case ForceMode::Acceleration:
            s.angAccel += t;
            break;
        case ForceMode::Impulse:
            // Kept undivided, unlike the linear impulse, because the resulting spin depends on the
            // body's inertia rather than on mass_.
            s.angImpulse += t;
            break;
        case ForceMode::VelocityChange:
            s.dw += t;
            break;
    }
    if (s.body) s.body->activate(true);
}

void Rigidbody::AddRelativeTorque(Vec3 t, ForceMode mode) { AddTorque(rotation() * t, mode); }

void Rigidbody::AddExplosionForce(float explosionForce, Vec3 explosionPosition, float explosionRadius,
                                  float upwardsModifier, ForceMode mode) {
    Vec3 p = position();
    float dist = glm::length(p - explosionPosition);
    if (explosionRadius > 0.f && dist > explosionRadius) return;
    // Uses the distance to the true centre: force 100 and radius 10 at distance 4 give 100 × 0.6 =
    // 60.
    float falloff = explosionRadius > 0.f ? 1.f - dist / explosionRadius : 1.f;
    // Only the direction uses the lowered centre. A body 3 to the side, with a modifier of 4, is
    // pushed along (3, 4) / 5, so 0.6 sideways and 0.8 up.
    Vec3 from = explosionPosition - math::kUp * upwardsModifier;
    Vec3 dir = p - from;
    float len = glm::length(dir);
    // A body at the centre itself is pushed straight up rather than not at all.
    dir = len > 1e-6f ? dir / len : math::kUp;
    AddForce(dir * (explosionForce * falloff), mode);
}

Vec3 Rigidbody::position() const { return transform().position(); }
Quat Rigidbody::rotation() const { return transform().rotation(); }
void Rigidbody::MovePosition(Vec3 p) {
    transform().SetPosition(p);
    ResetInterpolation();
}
void Rigidbody::MoveRotation(Quat q) {
    transform().SetRotation(q);
    ResetInterpolation();
}

void Rigidbody::SetInterpolation(RigidbodyInterpolation mode) {
    interpolation_ = mode;
    UpdateDrawnPose();
}

void Rigidbody::ResetInterpolation() { DrawnPose::Reset(transform()); }

// The drawn pose is kept apart from the physics world's state: it reads only the transform the
// step writes back, so the step and its sync never see it.
void Rigidbody::UpdateDrawnPose() {
    bool want = interpolation_ == RigidbodyInterpolation::Interpolate && world_ != nullptr;
    // drawnPoseAdded_ keeps DrawnPose::Add and Remove paired, however often the mode is set or the
    // component is toggled.
    if (want == drawnPoseAdded_) return;
    drawnPoseAdded_ = want;
    if (want)
        DrawnPose::Add(transform());
    else
        DrawnPose::Remove(transform());
}

void Rigidbody::WakeUp() {
    if (state_->body) state_->body->activate(true);
}

void Rigidbody::Sleep() {
    if (auto* b = state_->body.get()) {
        // Velocities are cleared first so that the body does not resume its old motion when it
        // wakes.
        b->setLinearVelocity(btVector3(0, 0, 0));
        b->setAngularVelocity(btVector3(0, 0, 0));
        b->setActivationState(ISLAND_SLEEPING);
    }
}

void Rigidbody::GetTouching(std::vector<Collider*>& out) const {
    if (world_) world_->GetTouching(*this, out);
}

bool Rigidbody::IsSleeping() const { return state_->body && state_->body->getActivationState() == ISLAND_SLEEPING; }

void Rigidbody::Bind(SettingsBinder& b) {
    b("mass", mass_)("drag", drag_)("angularDrag", angularDrag_)("useGravity", useGravity_)("isKinematic",
                                                                                            isKinematic_);
    b("constraints", constraints_)("velocity", velocity_)("interpolation", interpolation_);
    // Content can hold any number, and AddForce divides impulses by mass_, so a bad value is
    // reported and replaced by 1.
    if (mass_ <= 0.f) {
        b.context().Error("mass must be positive");
        mass_ = 1.f;
    }
}

void Rigidbody::OnEnable() {
    world_ = &PhysicsWorld::Of(*gameObject()->scene());
    world_->Add(this);
    UpdateDrawnPose();
}

void Rigidbody::OnDisable() {
    if (!world_) return;
    PhysicsWorld* w = world_;
    // Must be null before UpdateDrawnPose runs, as that is what makes it take the transform off
    // DrawnPose.
    world_ = nullptr;
    w->Remove(this);
    UpdateDrawnPose();
}

void Rigidbody::OnLayerChanged() {
    if (world_) world_->MarkBodyRebuild(this);
}

void Rigidbody::OnTransformParentChanged() {
    // A body's colliders are those on and below its object, so a new parent can change which body
    // owns which collider.
    if (world_) world_->MarkTopologyDirty();
    ResetInterpolation();
}

}  // namespace engine
