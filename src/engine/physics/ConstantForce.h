// Adds the same force and torque to the Rigidbody on its object every physics step.
#pragma once
#include "engine/core/Component.h"

namespace engine {

class Rigidbody;

class ConstantForce : public Component {
    ENGINE_COMPONENT(ConstantForce)
public:
    Vec3 force{0.f};          // world axes
    Vec3 relativeForce{0.f};  // the body's local axes
    Vec3 torque{0.f};
    Vec3 relativeTorque{0.f};

    void Bind(SettingsBinder& b) override;
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace engine
