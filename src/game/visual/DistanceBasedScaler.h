// Keeps an object's apparent size as its distance to a target changes: its scale grows in
// proportion to the distance, relative to the distance and scale it started with.
#pragma once
#include "engine/content/SettingsBinder.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace game {

class DistanceBasedScaler : public engine::Component {
    ENGINE_COMPONENT(DistanceBasedScaler)
public:
    engine::Ref<engine::Transform> distanceTarget;
    float _step = 0.f;
    engine::Vec3 _startScale{1.f};

    void Bind(engine::SettingsBinder& b) override { b("distanceTarget", distanceTarget); }
    void Start() override;
    void FixedUpdate() override;
};

}  // namespace game
