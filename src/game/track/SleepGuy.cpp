/*
 * Gives a model its sleeping material and drops it to the ground when enabled, and swaps in the
 * waking material on request.
 */
#include "game/track/SleepGuy.h"

#include "engine/core/GameObject.h"
#include "engine/physics/Physics.h"

namespace game {

void SleepGuy::OnEnable() {
    if (engine::MeshRenderer* model = _model.Get(); model && sleep) model->sharedMaterial = sleep;
    engine::RaycastHit hit;
    // Ground at height 2 puts the object at 5.8; with no hit within 600 units it stays where it
    // was.
    if (engine::Physics::Raycast(transform().position(), {0.f, -1.f, 0.f}, hit, kGroundRay,
                                 engine::LayerMask(1u << kGroundLayer)))
        transform().SetPosition(hit.point + engine::Vec3(0.f, kHeightOverGround, 0.f));
}

void SleepGuy::awakeAndSetMat() {
    if (engine::MeshRenderer* model = _model.Get(); model && awake) model->sharedMaterial = awake;
}

}  // namespace game
