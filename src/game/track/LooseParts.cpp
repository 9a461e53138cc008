/*
 * Switches bodies between scenery and simulation through their enabled flag, which IsHeld also
 * reads; null bodies are accepted throughout.
 */
#include "game/track/LooseParts.h"

#include "engine/core/GameObject.h"

namespace game::loose_parts {

void Hold(engine::Rigidbody* body) {
    if (body) body->SetEnabled(false);
}

void LetGo(engine::Rigidbody* body) {
    if (!body) return;
    body->SetEnabled(true);
    body->SetIsKinematic(false);
}

bool IsHeld(const engine::Rigidbody* body) { return body && !body->enabled(); }

bool SwitchOffFallen(const std::vector<engine::Ref<engine::Rigidbody>>& parts, float floorY) {
    bool moving = false;
    for (const auto& ref : parts) {
        engine::Rigidbody* body = ref.Get();
        // Held, destroyed or already switched-off parts count as settled, so they cannot keep the
        // watch going.
        if (!body || !body->isActiveAndEnabled()) continue;
        if (body->position().y < floorY) {
            body->gameObject()->SetActive(false);
            // A part switched off here no longer counts as moving.
            continue;
        }
        if (!body->IsSleeping()) moving = true;
    }
    return moving;
}

}  // namespace game::loose_parts
