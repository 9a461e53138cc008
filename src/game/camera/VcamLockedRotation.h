// The race camera's rotation lock: chosen axes of the camera's orientation are held at fixed
// angles (the player runner drives the yaw every fixed step). This form keeps the angles and
// flags; the camera extension that applies them joins with the camera rig.
#pragma once
#include "engine/content/SettingsBinder.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace game {

class VcamLockedRotation : public engine::Component {
    ENGINE_COMPONENT(VcamLockedRotation)
public:
    engine::Vec3 m_Rotation{0.f};
    bool freezeX = false, freezeY = false, freezeZ = false;

    void Bind(engine::SettingsBinder& b) override {
        b("m_Rotation", m_Rotation)("freezeX", freezeX)("freezeY", freezeY)("freezeZ", freezeZ);
    }
    // Knock-downs ask for a shake; the shake offset stays zero.
    void Shake() {}
};

}  // namespace game
