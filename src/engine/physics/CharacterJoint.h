// A ball-and-socket joint with a swing cone and a twist range, for ragdoll limbs (cone-twist).
// Twist turns about `axis`; swing 1 turns about `swingAxis`, swing 2 about the axis normal to
// both. Limits are in degrees from the rest pose (the pose when the joint was created).
#pragma once
#include "engine/physics/Joint.h"

namespace engine {

class CharacterJoint : public Joint {
    ENGINE_COMPONENT(CharacterJoint)
public:
    JointKind jointKind() const override { return JointKind::Character; }

    // In this object's local space; made perpendicular to axis() when the joint is built.
    Vec3 swingAxis() const { return swingAxis_; }
    void SetSwingAxis(Vec3 a);
    // Twist range [low, high] in degrees (low ≤ high; each within ±180).
    float lowTwistLimit() const { return lowTwistLimit_; }
    float highTwistLimit() const { return highTwistLimit_; }
    void SetTwistLimits(float low, float high);
    // Half-angles of the swing cone in degrees (0 locks that swing, at most 180).
    float swing1Limit() const { return swing1Limit_; }
    float swing2Limit() const { return swing2Limit_; }
    void SetSwingLimits(float swing1, float swing2);

    void Bind(SettingsBinder& b) override;

private:
    Vec3 swingAxis_{0.f, 1.f, 0.f};
    float lowTwistLimit_ = -20.f;
    float highTwistLimit_ = 70.f;
    float swing1Limit_ = 40.f;
    float swing2Limit_ = 40.f;
};

}  // namespace engine
