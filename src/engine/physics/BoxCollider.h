// Box collider: full size along the object's local axes, around center().
#pragma once
#include "engine/physics/Collider.h"

namespace engine {

class BoxCollider : public Collider {
    ENGINE_COMPONENT(BoxCollider)
public:
    ColliderShapeKind shapeKind() const override { return ColliderShapeKind::Box; }
    Vec3 size() const { return size_; }
    void SetSize(Vec3 s);
    void Bind(SettingsBinder& b) override;

private:
    Vec3 size_{1.f};
};

}  // namespace engine
