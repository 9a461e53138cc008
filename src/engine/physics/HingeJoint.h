// A joint that turns about one axis only (knees, elbows, doors), optionally within limits.
#pragma once
#include "engine/physics/Joint.h"

namespace engine {

// Angle range in degrees from the rest pose.
struct JointLimits {
    float min = 0.f;
    float max = 0.f;
    void Bind(SettingsBinder& b);
};

class HingeJoint : public Joint {
    ENGINE_COMPONENT(HingeJoint)
public:
    JointKind jointKind() const override { return JointKind::Hinge; }

    bool useLimits() const { return useLimits_; }
    void SetUseLimits(bool on);
    JointLimits limits() const { return limits_; }
    void SetLimits(JointLimits l);  // min ≤ max, each within ±180

    // Current angle about the axis in degrees (0 at the rest pose); 0 while not connected.
    float angle() const;

    void Bind(SettingsBinder& b) override;

private:
    bool useLimits_ = false;
    JointLimits limits_{};
};

}  // namespace engine
