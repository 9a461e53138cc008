/*
 * Sets random animator parameters once at start, so that copies of one prop drift apart; an object
 * without an Animator is left as it is.
 */
#include "game/visual/AnimationUnSync.h"

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"

namespace game {

void AnimationUnSync::Start() {
    engine::Animator* a = GetComponent<engine::Animator>();
    if (!a) return;
    a->cullingMode = engine::AnimatorCullingMode::CullCompletely;
    a->SetFloat("Speed", engine::Random::Range(speedMin, speedMax));
    a->SetFloat("Offset", engine::Random::Range(0.f, 1.1f));
}

}  // namespace game
