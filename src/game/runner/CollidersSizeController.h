// Swaps the sizes of a runner's two capsules (the trigger and the solid one) for another pair's
// and puts the stored sizes back; vehicles and mounts use it to fit the runner to their shape.
#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/physics/CapsuleCollider.h"

namespace game {

class CollidersSizeController : public engine::Component {
    ENGINE_COMPONENT(CollidersSizeController)
public:
    float _triggerColliderHeight = 0.f;
    float _triggerColliderRadius = 0.f;
    engine::Vec3 _triggerColliderCenter{0.f};
    float _colliderRadius = 0.f;
    engine::Vec3 _colliderCenter{0.f};
    float _colliderHeight = 0.f;
    engine::Ref<engine::CapsuleCollider> _trigger;
    engine::Ref<engine::CapsuleCollider> _regular;

    // Copies height, radius and centre of the first trigger and the first solid capsule given.
    void SetColliders(const std::vector<engine::CapsuleCollider*>& colliders);
    void ResetColliders();

    void Start() override;
};

}  // namespace game
