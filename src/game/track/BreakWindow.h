// A window pane across the track: a runner running through it shatters it once. The shards are
// bodies held in place as scenery until the break (see LooseParts.h), then thrown forward and
// outward; the ones that fall off the track are switched off on the way down.
#pragma once
#include <vector>

#include "engine/content/SettingsBinder.h"
#include "engine/core/Component.h"
#include "engine/physics/Rigidbody.h"
#include "engine/routine/Routine.h"

namespace game {

class BaseRunner;

class BreakWindow : public engine::Component {
    ENGINE_COMPONENT(BreakWindow)
public:
    engine::Ref<engine::GameObject> window;
    std::vector<engine::Ref<engine::Rigidbody>> partsWindow;
    bool isBreak = false;

    // How long the player's kick (and a bot's run-in) takes before the pane gives.
    static constexpr float kPlayerWait = 0.15f;
    static constexpr float kBotWait = 0.25f;

    void Bind(engine::SettingsBinder& b) override { b("window", window)("partsWindow", partsWindow); }
    void Start() override;
    void OnTriggerEnter(engine::Collider& other) override;

    // Shatters the pane with `force` (the runner's speed); does nothing once broken.
    void Break(float force);

private:
    engine::Routine BreakAfter(engine::Ref<BaseRunner> runner, float wait, float speedAtEntry);
    engine::Routine WatchShards();
    // A runner's break is on its way: its other colliders entering the same step add nothing.
    bool _pending = false;
};

}  // namespace game
