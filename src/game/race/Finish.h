// The finish line: a trigger volume that stops every runner entering it on the runners' layers.
#pragma once
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/content/SettingsBinder.h"
#include "engine/core/Bounds.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Collider.h"

namespace game {

class BaseRunner;

class Finish : public engine::Component {
    ENGINE_COMPONENT(Finish)
public:
    // Only colliders on these layer indices ("Player" and "InvinciblePlayer") are stopped.
    static constexpr int kRunnerLayer = 6;
    static constexpr int kInvincibleLayer = 13;
    // A bot far behind the player runs as a ghost ("Ghost"); crossing the line it has finished
    // all the same. The player's runner is never on it.
    static constexpr int kGhostLayer = 7;

    void OnTriggerEnter(engine::Collider& other) override;
    // Finds the runners that stepped over the whole trigger between two physics steps.
    void FixedUpdate() override;

private:
    void Cross(engine::GameObject& go);
    // The trigger's world box, measured again only when the trigger moved or changed: asking the
    // collider every step would bring the whole physics world up to date for it, in the middle
    // of the fixed-step updates, whatever else had moved.
    engine::Bounds LineBounds(const engine::BoxCollider& box);
    const engine::BoxCollider* _measured = nullptr;
    uint64_t _measuredStamp = 0;
    engine::Vec3 _measuredSize{0.f}, _measuredCenter{0.f};
    engine::Bounds _lineBounds;
    std::vector<std::pair<engine::Ref<BaseRunner>, engine::Vec3>> _lastPositions, _nextPositions;
};

}  // namespace game
