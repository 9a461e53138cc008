// Capsule collider: total height (caps included) along an axis, radius, centre.
// Height and radius may change at run time (the runners shrink it in the air).
#pragma once
#include "engine/physics/Collider.h"

namespace engine {

class CapsuleCollider : public Collider {
    ENGINE_COMPONENT(CapsuleCollider)
public:
    enum Axis { X = 0, Y = 1, Z = 2 };

    ColliderShapeKind shapeKind() const override { return ColliderShapeKind::Capsule; }
    float radius() const { return radius_; }
    void SetRadius(float r);
    // Total length tip to tip; below 2 × radius the capsule is a sphere.
    float height() const { return height_; }
    void SetHeight(float h);
    // 0 = x, 1 = y, 2 = z (local axes).
    int direction() const { return direction_; }
    void SetDirection(int axis);
    void Bind(SettingsBinder& b) override;

private:
    float radius_ = 0.5f;
    float height_ = 2.f;
    int direction_ = Y;
};

}  // namespace engine
