// A bystander asleep beside the track: takes its sleeping look and settles on the ground below
// it when it appears.
#pragma once
#include <memory>

#include "engine/content/SettingsBinder.h"
#include "engine/core/Component.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderBind.h"

namespace game {

class SleepGuy : public engine::Component {
    ENGINE_COMPONENT(SleepGuy)
public:
    std::shared_ptr<engine::Material> sleep, awake;
    engine::Ref<engine::MeshRenderer> _model;

    static constexpr float kGroundRay = 600.f;
    static constexpr float kHeightOverGround = 3.8f;
    static constexpr int kGroundLayer = 3;

    void Bind(engine::SettingsBinder& b) override { b("sleep", sleep)("awake", awake)("_model", _model); }
    void OnEnable() override;

    void awakeAndSetMat();
};

}  // namespace game
