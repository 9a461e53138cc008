/*
 * Moves an element to the weighted average of its sources. The constraint registers with the UI
 * system while enabled, and Evaluate gathers usable sources, averages them, adds the offset and
 * blends with the rest position. Under an overlay canvas all of this happens in screen pixels.
 */
#include "engine/ui/PositionConstraint.h"

#include "engine/content/SettingsBinder.h"
#include "engine/core/DrawnPose.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiSystem.h"

namespace engine {

void ConstraintSource::Bind(SettingsBinder& b) { b("sourceTransform", sourceTransform)("weight", weight); }

// An index out of range returns a default source here, and is ignored by SetSource and
// RemoveSource.
ConstraintSource PositionConstraint::GetSource(int i) const {
    return i >= 0 && i < sourceCount() ? sources_[i] : ConstraintSource{};
}

void PositionConstraint::SetSource(int i, ConstraintSource s) {
    if (i >= 0 && i < sourceCount()) sources_[i] = std::move(s);
}

int PositionConstraint::AddSource(ConstraintSource s) {
    sources_.push_back(std::move(s));
    return sourceCount() - 1;
}

// Later sources move down one index.
void PositionConstraint::RemoveSource(int i) {
    if (i >= 0 && i < sourceCount()) sources_.erase(sources_.begin() + i);
}

void PositionConstraint::Evaluate() {
    if (!constraintActive || !isActiveAndEnabled()) return;
    Canvas* canvas = GetComponentInParent<Canvas>();
    bool toScreen = canvas && canvas->renderMode == CanvasRenderMode::ScreenSpaceOverlay;
    Vec3 sum{0.f};
    float total = 0.f;
    for (const ConstraintSource& s : sources_) {
        Transform* t = s.sourceTransform.Get();
        if (!t || s.weight <= 0.f) continue;
        // A UI element that tracks a world object follows where it is drawn this frame.
        Vec3 p = DrawnPose::Position(*t);
        if (toScreen) {
            Vec3 sp;
            // A source that cannot be projected adds neither position nor weight, so the others
            // still average correctly.
            if (!UiSystem::Get().WorldToScreen(p, sp)) continue;
            p = {sp.x, sp.y, 0.f};
        }
        sum += p * s.weight;
        total += s.weight;
    }
    // With no usable source the element stays where it is, and the division by zero is avoided.
    if (total <= 0.f) return;
    // Sources at x 0 and 8 with weights 1 and 3 average 6; an offset of 2 makes 8, and a blend
    // weight of 0.5 from rest 0 gives 4.
    Vec3 target = sum / total + translationOffset;
    Vec3 cur = transform().position();
    Vec3 pos = translationAtRest + (target - translationAtRest) * math::Clamp01(weight);
    if (toScreen) pos.z = cur.z;
    if (pos != cur) transform().SetPosition(pos);
}

void PositionConstraint::Bind(SettingsBinder& b) {
    b("constraintActive", constraintActive)("weight", weight)("translationOffset", translationOffset)(
        "translationAtRest", translationAtRest)("sources", sources_);
}

void PositionConstraint::OnEnable() { UiSystem::Get().AddConstraint(this); }
void PositionConstraint::OnDisable() {
    if (UiSystem* s = UiSystem::Find()) s->RemoveConstraint(this);
}

}  // namespace engine
