// A column of rising air: runners inside fall under gravity again but are lifted, the more the
// nearer they are to the zone's base, and pushed down above its full height.
#pragma once
#include "engine/content/SettingsBinder.h"
#include "engine/core/Component.h"
#include "engine/physics/CapsuleCollider.h"

namespace game {

class WindZoneBonus : public engine::Component {
    ENGINE_COMPONENT(WindZoneBonus)
public:
    engine::Ref<engine::CapsuleCollider> _collider;
    float power = 10.f;

    // The continuous force on a runner at `runnerPosition` (y only).
    engine::Vec3 Lift(engine::Vec3 runnerPosition) const;

    void Bind(engine::SettingsBinder& b) override;
    void Start() override;
    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerStay(engine::Collider& other) override;
};

}  // namespace game
