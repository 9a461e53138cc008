// The runner's character model: follows the runner's ground-normal rotation while animated and
// switches to a ragdoll of limb bodies at death (and carries the rocket socket and the mount's
// second character).
#pragma once
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/content/SettingsBinder.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"

namespace engine {
class Ragdoll;
}

namespace game {

class BaseRunner;

class PlayerCharModel : public engine::Component {
    ENGINE_COMPONENT(PlayerCharModel)
public:
    engine::Ref<engine::Transform> target;
    float speedRot = 10.f;
    engine::Ref<BaseRunner> runnerControl;
    bool withMount = false;
    engine::Ref<engine::Animator> secCharAnimator;
    engine::Ref<engine::Transform> socketRocket;
    engine::Ref<engine::GameObject> firstViewRig, thirdViewRig, thirdViewCamera;
    std::vector<engine::Ref<engine::Rigidbody>> rigs;
    std::vector<engine::Ref<engine::Rigidbody>> _WithMountrigs;
    std::vector<engine::Ref<engine::Collider>> _colliders;
    bool enabledRig = false;
    engine::Ref<engine::GameObject> ragdollFall;
    bool disableRagdollAtStart = true;
    bool inAir = false;  // written every running step by the runner

    // Ragdoll on or off. The runner's velocity is not handed to the limbs: they fall from rest,
    // which keeps a death readable instead of flinging the body down the track.
    // A procedural character's engine ragdoll (on the model or below it) is switched with the
    // rest; its limb bodies are its own and stay out of `rigs`.
    void enableRagdol(bool value, engine::Vec3 velocity);

    void Bind(engine::SettingsBinder& b) override;
    void OnEnable() override;
    void FixedUpdate() override;

private:
    engine::Ref<engine::Ragdoll> ragdoll_;
};

}  // namespace game
