/*
 * Resets the target's local rotation on enabling, then plays after a real-time delay, looking the
 * animation up again in case it has gone.
 */
#include "game/track/FixAnimDotPOs.h"

namespace game {

void FixAnimDotPOs::OnEnable() {
    TweenAnimation* a = anim.Get();
    if (!a) return;
    if (a->IsLocalRotation()) a->Target().SetLocalRotation(engine::Quat(1.f, 0.f, 0.f, 0.f));
    StartRoutine(PlayLater());
}

engine::Routine FixAnimDotPOs::PlayLater() {
    co_await engine::WaitRealSeconds(kDelay);
    if (TweenAnimation* a = anim.Get()) a->Play();
}

}  // namespace game
