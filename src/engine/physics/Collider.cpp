/*
 * Ties a collider to its scene's physics world between OnEnable and OnDisable. Setters and scene
 * events only mark what changed, while attachedRigidbody() and bounds() call Sync() before reading
 * the shared ColliderState, so they answer from synced data. With no world, the setters still
 * store their values.
 */
#include "engine/physics/Collider.h"

#include "engine/content/SettingsBinder.h"
#include "engine/core/GameObject.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/internal/PhysicsState.h"

namespace engine {

Collider::Collider() : state_(std::make_unique<physics_detail::ColliderState>()) {
    physicsRole_ = PhysicsRole::Collider;
}

Collider::~Collider() {
    // A collider destroyed without OnDisable (a torn-down world) must not stay registered.
    if (world_) world_->Remove(this);
}

void Collider::SetIsTrigger(bool trigger) {
    if (trigger == isTrigger_) return;
    isTrigger_ = trigger;
    MarkShapeDirty();
}

void Collider::SetCenter(Vec3 c) {
    if (c == center_) return;
    center_ = c;
    MarkShapeDirty();
}

// The flag lives in the collider's own state, so a change made while disabled is still recorded
// there.
void Collider::MarkShapeDirty() {
    state_->shapeDirty = true;
    if (world_) world_->MarkColliderDirty(this);
}

Rigidbody* Collider::attachedRigidbody() const {
    if (!world_) return nullptr;
    world_->Sync();
    return state_->owner;
}

Bounds Collider::bounds() const {
    // Disabled: a zero-size box at the transformed centre, since there is no synced pose to use.
    if (!world_) return Bounds(transform().TransformPoint(center_), Vec3(0.f));
    world_->Sync();
    const auto& st = *state_;
    if (!st.shape) return Bounds(st.worldPos, Vec3(0.f));
    btVector3 mn, mx;
    st.shape->getAabb(physics_detail::MakeBt(st.worldPos, st.worldRot), mn, mx);
    return Bounds::FromMinMax(physics_detail::ToGlm(mn), physics_detail::ToGlm(mx));
}

void Collider::Bind(SettingsBinder& b) { b("isTrigger", isTrigger_)("center", center_); }

void Collider::OnEnable() {
    world_ = &PhysicsWorld::Of(*gameObject()->scene());
    world_->Add(this);
}

void Collider::OnDisable() {
    if (!world_) return;
    PhysicsWorld* w = world_;
    // Cleared before Remove() runs, so the destructor will not remove this collider a second time.
    world_ = nullptr;
    w->Remove(this);
}

void Collider::OnLayerChanged() {
    if (world_) world_->MarkColliderDirty(this);
}

void Collider::OnTransformParentChanged() {
    if (world_) world_->MarkTopologyDirty();
}

}  // namespace engine
