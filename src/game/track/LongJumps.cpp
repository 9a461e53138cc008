/*
 * Filters trigger entries down to runners on the Player layer and stores the marker's end point in
 * world space, overwriting the previous result.
 */
#include "game/track/LongJumps.h"

#include "engine/core/Layers.h"
#include "engine/physics/Collider.h"
#include "game/runner/BaseRunner.h"

namespace game {

void LongJumps::OnTriggerEnter(engine::Collider& other) {
    if (other.gameObject()->layer() != engine::LayerMask::NameToLayer("Player")) return;
    if (!other.gameObject()->GetComponent<BaseRunner>()) return;
    lastEndPoint = transform().TransformPoint(endPoint);
}

}  // namespace game
