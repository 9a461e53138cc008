// A pile of loose bodies on the track (crates, barrels) held still until something runs into
// it; every such hit bursts the pile apart from the point of impact. Until the first burst the
// parts are scenery (see LooseParts.h); parts thrown off the track are switched off as they fall.
#pragma once
#include <vector>

#include "engine/content/SettingsBinder.h"
#include "engine/core/Component.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Rigidbody.h"
#include "engine/routine/Routine.h"

namespace game {

class DestructableObjects : public engine::Component {
    ENGINE_COMPONENT(DestructableObjects)
public:
    std::vector<engine::Ref<engine::Rigidbody>> elements;
    float hitRadius = 0.f;
    float hitPower = 0.f;

    void Bind(engine::SettingsBinder& b) override {
        b("elements", elements)("hitRadius", hitRadius)("hitPower", hitPower);
    }
    void Start() override;
    void OnCollisionEnter(const engine::Collision& collision) override;

    // What one of the pile's bodies met. Collisions among the pile's own bodies and with static
    // scenery (the ground the loose parts land on) are not hits: only something that moves
    // bursts the pile.
    void OnElementCollision(const engine::Collision& collision);
    // Every element loose and thrown from `center`.
    void Burst(engine::Vec3 center);

    bool countedForPlayer() const { return _countedForPlayer; }

private:
    bool IsElement(const engine::Rigidbody* body) const;
    // Until every part thrown has settled or fallen off the world.
    engine::Routine WatchParts();
    bool _countedForPlayer = false;
    bool _burst = false;
    bool _watching = false;
};

}  // namespace game
