// Idle motion of a track pickup's model: a spin about the vertical axis and a gentle bob. The
// phase comes from the float parameter "offset" of an animator on the pickup, so neighbours move
// out of step. Models far from the main camera stay still.
#pragma once
#include "engine/content/SettingsBinder.h"
#include "engine/core/Component.h"

namespace game {

class TrackSpinner : public engine::Component {
    ENGINE_COMPONENT(TrackSpinner)
public:
    engine::Ref<engine::Transform> target;  // the model; this object when not set
    float degreesPerSecond = 180.f;
    float bobHeight = 0.f;
    float bobPerSecond = 1.f;
    float activeDistance = 250.f;

    void Bind(engine::SettingsBinder& b) override;
    void Start() override;
    void Update() override;

private:
    engine::Vec3 rest_{0.f};
    engine::Quat restRotation_{1.f, 0.f, 0.f, 0.f};
    float phase_ = 0.f;
};

}  // namespace game
