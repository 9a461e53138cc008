// Makes a UI element's anchors drift toward the player's runner on screen (a marker or a hint
// that stays beside the runner).
#pragma once
#include "engine/content/SettingsBinder.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/Camera.h"
#include "engine/ui/RectTransform.h"

namespace game {

class UIToTarget : public engine::Component {
    ENGINE_COMPONENT(UIToTarget)
public:
    engine::Ref<engine::RectTransform> _rect;
    engine::Ref<engine::Camera> _camera;
    float vertical = 0.f;    // shifts the viewport x
    float horizontal = 0.f;  // shifts the viewport y

    // One step of the anchors toward `target` (viewport units) with a step of length `dt`.
    void Track(engine::Vec2 target, float dt);

    void Bind(engine::SettingsBinder& b) override;
    void Awake() override;
    void FixedUpdate() override;
};

}  // namespace game
