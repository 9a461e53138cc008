// Throws a dead bot's ragdoll in a tumbling arc and lets it settle when it comes down on the
// ground. Sits on the ragdoll root, which carries its own body and a trigger.
#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/physics/Rigidbody.h"
#include "engine/tween/Tween.h"
#include "game/runner/PlayerCharModel.h"

namespace game {

class BotRagdollFall : public engine::Component {
    ENGINE_COMPONENT(BotRagdollFall)
public:
    engine::Tween _fallTween;
    engine::Ref<PlayerCharModel> model;
    bool _skip = false;
    engine::Ref<engine::Rigidbody> mainRg;
    // The limb bodies thrown (the model's ragdoll bodies); found under `model` when not set.
    std::vector<engine::Ref<engine::Rigidbody>> rigs;

    void Fall(engine::Vec3 vel);
    // Before the model is reused: no fall under way, and the next landing settles it again.
    void ResetFall();

    void Bind(engine::SettingsBinder& b) override;
    void Start() override;
    void OnTriggerEnter(engine::Collider& other) override;

private:
    void CollectRigs();
};

}  // namespace game
