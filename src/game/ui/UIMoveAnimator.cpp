/*
 * Converts two element-local points into the canvas's space and hands out tweens that slide the
 * element to them or back to where it stood. Recalculate, which Start runs, has to come before any
 * move, since the remembered points are zero until then.
 */
#include "game/ui/UIMoveAnimator.h"

#include "engine/core/GameObject.h"
#include "engine/tween/Tweens.h"

namespace game {

void UIMoveAnimator::Bind(engine::SettingsBinder& b) {
    b("parentCanvas", parentCanvas)("StartPoint", StartPoint)("EndPoint", EndPoint)("setStartPoint", setStartPoint)(
        "setEndPoint", setEndPoint);
}

void UIMoveAnimator::Recalculate() {
    auto toCanvas = [this](engine::Vec3 local) {
        engine::Vec3 world = transform().TransformPoint(local);
        return parentCanvas ? parentCanvas->transform().InverseTransformPoint(world) : world;
    };
    m_startPoint = toCanvas(StartPoint);
    m_endPoint = toCanvas(EndPoint);
    // Taken before the placements below, so it holds the element's original place; both points are
    // also converted before the element moves. If both flags are set, the start point wins.
    m_awakePoint = transform().localPosition();
    if (setEndPoint) transform().SetLocalPosition(m_endPoint);
    if (setStartPoint) transform().SetLocalPosition(m_startPoint);
}

engine::Tween UIMoveAnimator::MoveToStart(float duration) {
    return engine::Tweens::MoveLocal(transform(), m_startPoint, duration);
}
engine::Tween UIMoveAnimator::MoveToAwake(float duration) {
    return engine::Tweens::MoveLocal(transform(), m_awakePoint, duration);
}
engine::Tween UIMoveAnimator::MoveToEnd(float duration) {
    return engine::Tweens::MoveLocal(transform(), m_endPoint, duration);
}

void UIMoveAnimator::ResetToAwake() { transform().SetLocalPosition(m_awakePoint); }

}  // namespace game
