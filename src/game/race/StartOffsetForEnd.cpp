/*
 * Hands the bound offset to the animator once at start; without one, nothing happens.
 */
#include "game/race/StartOffsetForEnd.h"

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"

namespace game {

void StartOffsetForEnd::Start() {
    if (auto* animator = GetComponent<engine::Animator>()) animator->SetFloat("offset", offset);
}

}  // namespace game
