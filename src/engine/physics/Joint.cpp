// The joint components: settings, validation and registration with the scene's physics world.
// The Bullet constraints are built in PhysicsJoints.cpp.
#include "engine/physics/Joint.h"

#include <algorithm>
#include <cmath>

#include "engine/content/SettingsBinder.h"
#include "engine/core/GameObject.h"
#include "engine/physics/CharacterJoint.h"
#include "engine/physics/HingeJoint.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/internal/PhysicsState.h"

namespace engine {

// The state is allocated once and lives as long as the joint, so state() can dereference it
// unchecked and MarkDirty can set its flag even before the joint is enabled.
Joint::Joint() : state_(std::make_unique<physics_detail::JointState>()) {}

Joint::~Joint() {
    // world_ is set only between OnEnable and OnDisable, so this covers a joint destroyed while
    // still registered. It runs before the members are destroyed, so state_ still exists during
    // Remove.
    if (world_) world_->Remove(this);
}

Rigidbody* Joint::body() const { return GetComponent<Rigidbody>(); }

void Joint::SetConnectedBody(Rigidbody* b) {
    connectedBody_ = b;
    MarkDirty();
}
void Joint::SetAnchor(Vec3 a) {
    anchor_ = a;
    MarkDirty();
}
void Joint::SetConnectedAnchor(Vec3 a) {
    connectedAnchor_ = a;
    MarkDirty();
}
void Joint::SetAutoConfigureConnectedAnchor(bool on) {
    autoConfigureConnectedAnchor_ = on;
    MarkDirty();
}
void Joint::SetAxis(Vec3 a) {
    axis_ = a;
    MarkDirty();
}
void Joint::SetEnableCollision(bool on) {
    enableCollision_ = on;
    MarkDirty();
}

bool Joint::isConnected() const {
    if (!world_) return false;
    // Pending changes are applied first; otherwise inWorld would describe the previous sync.
    world_->Sync();
    return state_->inWorld;
}

void Joint::MarkDirty() {
    // The flag is kept without a world too, so edits made while disabled are not lost. Setters
    // come here even when the value is unchanged, and the rebuild takes the current poses as the
    // new rest pose.
    state_->dirty = true;
    if (world_) world_->MarkJointDirty(this);
}

void Joint::Bind(SettingsBinder& b) {
    b("connectedBody", connectedBody_)("anchor", anchor_)("connectedAnchor", connectedAnchor_)("axis", axis_);
    b("autoConfigureConnectedAnchor", autoConfigureConnectedAnchor_)("enableCollision", enableCollision_);
    if (glm::length(axis_) < 1e-6f) {
        b.context().Error("axis must not be zero");
        axis_ = Vec3(1.f, 0.f, 0.f);
    }
}

void Joint::OnEnable() {
    world_ = &PhysicsWorld::Of(*gameObject()->scene());
    world_->Add(this);
}

void Joint::OnDisable() {
    if (!world_) return;
    // world_ is cleared before Remove, so a call back into this joint during removal sees it as
    // unregistered, and the destructor will not remove it a second time.
    PhysicsWorld* w = world_;
    world_ = nullptr;
    w->Remove(this);
}

// ---- CharacterJoint ----

void CharacterJoint::SetSwingAxis(Vec3 a) {
    swingAxis_ = a;
    MarkDirty();
}

void CharacterJoint::SetTwistLimits(float low, float high) {
    ENGINE_ASSERT(low <= high, "CharacterJoint twist limits: low must not exceed high");
    // Clamping keeps the order of the pair: -200 and -190 both become -180.
    lowTwistLimit_ = std::clamp(low, -180.f, 180.f);
    highTwistLimit_ = std::clamp(high, -180.f, 180.f);
    MarkDirty();
}

void CharacterJoint::SetSwingLimits(float swing1, float swing2) {
    swing1Limit_ = std::clamp(swing1, 0.f, 180.f);
    swing2Limit_ = std::clamp(swing2, 0.f, 180.f);
    MarkDirty();
}

void CharacterJoint::Bind(SettingsBinder& b) {
    Joint::Bind(b);
    b("swingAxis", swingAxis_)("lowTwistLimit", lowTwistLimit_)("highTwistLimit", highTwistLimit_);
    b("swing1Limit", swing1Limit_)("swing2Limit", swing2Limit_);
    // The swap has to precede the range check, which tests only the low end against -180 and the
    // high end against 180. With low 200 and high 10, the pair becomes 10 and 200, the high end is
    // reported, and it is then clamped to 180.
    if (lowTwistLimit_ > highTwistLimit_) {
        b.context().Error("lowTwistLimit must not exceed highTwistLimit");
        std::swap(lowTwistLimit_, highTwistLimit_);
    }
    if (lowTwistLimit_ < -180.f || highTwistLimit_ > 180.f) b.context().Error("twist limits must be within ±180");
    if (swing1Limit_ < 0.f || swing1Limit_ > 180.f || swing2Limit_ < 0.f || swing2Limit_ > 180.f)
        b.context().Error("swing limits must be within 0..180");
    lowTwistLimit_ = std::clamp(lowTwistLimit_, -180.f, 180.f);
    highTwistLimit_ = std::clamp(highTwistLimit_, -180.f, 180.f);
    swing1Limit_ = std::clamp(swing1Limit_, 0.f, 180.f);
    swing2Limit_ = std::clamp(swing2Limit_, 0.f, 180.f);
}

// ---- HingeJoint ----

void JointLimits::Bind(SettingsBinder& b) { b("min", min)("max", max); }

void HingeJoint::SetUseLimits(bool on) {
    useLimits_ = on;
    MarkDirty();
}

void HingeJoint::SetLimits(JointLimits l) {
    ENGINE_ASSERT(l.min <= l.max, "HingeJoint limits: min must not exceed max");
    limits_ = {std::clamp(l.min, -180.f, 180.f), std::clamp(l.max, -180.f, 180.f)};
    MarkDirty();
}

float HingeJoint::angle() const {
    auto& js = state();
    // There is no sync here, unlike isConnected, so a joint that was just enabled reads 0 until
    // the next sync builds its constraint.
    if (!js.constraint || !js.inWorld) return 0.f;
    auto* h = static_cast<btHingeConstraint*>(js.constraint.get());
    // Bullet returns radians; angleSign turns its direction into the one this joint reports.
    return glm::degrees(static_cast<float>(h->getHingeAngle()) * js.angleSign);
}

void HingeJoint::Bind(SettingsBinder& b) {
    Joint::Bind(b);
    b("useLimits", useLimits_)("limits", limits_);
    // Limits of 90 and -200 are reported twice, once for order and once for range, and end up as
    // -180 to 90.
    if (limits_.min > limits_.max) {
        b.context().Error("limits.min must not exceed limits.max");
        std::swap(limits_.min, limits_.max);
    }
    if (limits_.min < -180.f || limits_.max > 180.f) b.context().Error("limits must be within ±180");
    limits_.min = std::clamp(limits_.min, -180.f, 180.f);
    limits_.max = std::clamp(limits_.max, -180.f, 180.f);
}

}  // namespace engine
