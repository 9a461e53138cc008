// Keeps an element at the weighted average position of its sources (plus an offset), blended with
// its rest position by `weight`. Under a screen-space canvas a source's world position is taken
// through the main camera to screen pixels, so a HUD gauge can float beside a runner. Evaluated
// after every LateUpdate (after the camera has moved).
#pragma once
#include <vector>

#include "engine/core/Component.h"

namespace engine {

struct ConstraintSource {
    Ref<Transform> sourceTransform;
    float weight = 1.f;
    void Bind(SettingsBinder& b);
};

class PositionConstraint : public Component {
    ENGINE_COMPONENT(PositionConstraint)
public:
    bool constraintActive = true;
    float weight = 1.f;
    Vec3 translationOffset{0.f};
    Vec3 translationAtRest{0.f};  // world position used where weight is below 1

    int sourceCount() const { return static_cast<int>(sources_.size()); }
    ConstraintSource GetSource(int index) const;
    void SetSource(int index, ConstraintSource source);
    int AddSource(ConstraintSource source);
    void RemoveSource(int index);

    // Applies the constraint now (the UI system does it every frame).
    void Evaluate();

    void Bind(SettingsBinder& b) override;
    void OnEnable() override;
    void OnDisable() override;

private:
    std::vector<ConstraintSource> sources_;
};

}  // namespace engine
