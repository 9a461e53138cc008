// Moves one UI element between remembered points (start, end, where it woke) for scene wiring:
// slide-ins and slide-outs of panels.
#pragma once
#include "engine/content/SettingsBinder.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Canvas.h"

namespace game {

class UIMoveAnimator : public engine::Component {
    ENGINE_COMPONENT(UIMoveAnimator)
public:
    engine::Ref<engine::Canvas> parentCanvas;
    engine::Vec3 StartPoint{0.f}, EndPoint{0.f};
    engine::Vec3 m_startPoint{0.f}, m_endPoint{0.f};
    engine::Vec3 m_awakePoint{0.f};
    bool setStartPoint = false, setEndPoint = false;

    engine::Vec3 AwakePosition() const { return m_awakePoint; }
    engine::Vec3 StartPosition() const { return m_startPoint; }
    engine::Vec3 EndPosition() const { return m_endPoint; }

    // Converts the configured points (element-local) into the canvas's local space.
    void Recalculate();
    engine::Tween MoveToStart(float duration);
    engine::Tween MoveToAwake(float duration);
    engine::Tween MoveToEnd(float duration);
    void ResetToAwake();

    void Bind(engine::SettingsBinder& b) override;
    void Start() override { Recalculate(); }
};

}  // namespace game
