// Sphere collider; the radius scales with the largest axis of the object's scale.
#pragma once
#include "engine/physics/Collider.h"

namespace engine {

class SphereCollider : public Collider {
    ENGINE_COMPONENT(SphereCollider)
public:
    ColliderShapeKind shapeKind() const override { return ColliderShapeKind::Sphere; }
    float radius() const { return radius_; }
    void SetRadius(float r);
    void Bind(SettingsBinder& b) override;

private:
    float radius_ = 0.5f;
};

}  // namespace engine
