// The runner's character model: animated body or ragdoll. This form records the switch; the
// limb bodies join with the procedural character.
#pragma once
#include "engine/content/SettingsBinder.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace game {

class PlayerCharModel : public engine::Component {
    ENGINE_COMPONENT(PlayerCharModel)
public:
    bool inAir = false;  // written every running step by the runner
    bool enabledRig = false;

    void enableRagdol(bool value, engine::Vec3 velocity) {
        enabledRig = value;
        (void)velocity;  // the bodies do not take it (the runner's motion stays with the runner)
    }
};

}  // namespace game
