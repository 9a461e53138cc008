// Overlay that aims a lightning graphic from its anchor toward the screen point of a world
// position and plays its animation.
#pragma once
#include "engine/anim/Animator.h"
#include "engine/content/SettingsBinder.h"
#include "engine/core/Math.h"
#include "engine/ui/RectTransform.h"
#include "game/ui/UIScreen.h"

namespace game {

class LightingScreen : public UIScreen {
    ENGINE_COMPONENT(LightingScreen)
public:
    engine::Ref<engine::Transform> light;
    engine::Ref<engine::RectTransform> mainRect;
    engine::Ref<engine::Animator> animator;

    void Lighting(engine::Vec3 physicalBotPosition);

    void Bind(engine::SettingsBinder& b) override;

protected:
    void OnStart() override;
    engine::Routine OnShow() override;
    engine::Routine OnHide() override;
};

}  // namespace game
