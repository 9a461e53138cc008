/*
 * Writes go through SetFloat and SetBool, which store the value in a mirror field and then pass it
 * to the animator if there is one. Kicks, rockets and springs also start a routine that waits for
 * the animator to reach a tagged state and then puts the parameters back. Those routines are
 * started only while the object is active in the hierarchy.
 */
#include "game/runner/PlayerAnimator.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace game {

// The hashes are computed on the first call and kept. The list fills Ids by position and every
// member is an int, so its order must match the declaration: a swap would compile and drive the
// wrong parameter. Reset and KickReset are compared with state tags, and idle is a state to play;
// the rest are parameters.
const PlayerAnimator::Ids& PlayerAnimator::ids() {
    using engine::Animator;
    static const Ids resolved{
        Animator::StringToHash("speedRun"),
        Animator::StringToHash("InAir"),
        Animator::StringToHash("Finished"),
        Animator::StringToHash("startRun"),
        Animator::StringToHash("vehicleActivate"),
        Animator::StringToHash("vehicleIndex"),
        Animator::StringToHash("vehicleCrush"),
        Animator::StringToHash("rocketFree"),
        Animator::StringToHash("jumpAnimationBlend"),
        Animator::StringToHash("airAnimationBlend"),
        Animator::StringToHash("KickSide"),
        Animator::StringToHash("Kick"),
        Animator::StringToHash("_idleCycle"),
        Animator::StringToHash("idle"),
        Animator::StringToHash("Reset"),
        Animator::StringToHash("KickReset"),
    };
    return resolved;
}

void PlayerAnimator::Awake() {
    // Content may leave the reference empty when the animator sits on the same model object.
    if (!animator) animator = GetComponentInChildren<engine::Animator>(true);
}

void PlayerAnimator::SetFloat(int id, float v, float& mirror) {
    mirror = v;
    if (auto* a = animator.Get()) a->SetFloat(id, v);
}

void PlayerAnimator::SetBool(int id, bool v, bool& mirror) {
    mirror = v;
    if (auto* a = animator.Get()) a->SetBool(id, v);
}

// The animator's own value wins when there is one, and the mirror answers only without it. The
// getters that follow work the same way, animatorEnabled with its mirror inverted.
bool PlayerAnimator::AirMode() const {
    auto* a = animator.Get();
    return a ? a->GetBool(ids().InAir) : inAir_;
}
void PlayerAnimator::SetAirMode(bool v) { SetBool(ids().InAir, v, inAir_); }

float PlayerAnimator::Speed() const {
    auto* a = animator.Get();
    return a ? a->GetFloat(ids().speedRun) : speedRun_;
}
void PlayerAnimator::SetSpeed(float v) { SetFloat(ids().speedRun, v, speedRun_); }

float PlayerAnimator::IdleOffset() const {
    auto* a = animator.Get();
    return a ? a->GetFloat(ids()._idleCycle) : idleCycle_;
}
void PlayerAnimator::SetIdleOffset(float v) { SetFloat(ids()._idleCycle, v, idleCycle_); }

bool PlayerAnimator::finished() const {
    auto* a = animator.Get();
    return a ? a->GetBool(ids().Finished) : finished_;
}
bool PlayerAnimator::animatorEnabled() const {
    auto* a = animator.Get();
    return a ? a->enabled() : !disabled_;
}
float PlayerAnimator::jumpAnimationBlend() const {
    auto* a = animator.Get();
    return a ? a->GetFloat(ids().jumpAnimationBlend) : jumpBlend_;
}
float PlayerAnimator::airAnimationBlend() const {
    auto* a = animator.Get();
    return a ? a->GetFloat(ids().airAnimationBlend) : airBlend_;
}
bool PlayerAnimator::kick() const {
    auto* a = animator.Get();
    return a ? a->GetBool(ids().Kick) : kick_;
}

void PlayerAnimator::setPlayIdleAnimation(float time) {
    engine::Log::Debug("Out {}", time);
    if (auto* a = animator.Get()) a->Play(ids().idle, 0, time);
}

void PlayerAnimator::StartRunAnimation() {
    // Counted even without an animator, so the request can be read back.
    ++startRunTriggers_;
    if (auto* a = animator.Get()) a->SetTrigger(ids().startRun);
}

void PlayerAnimator::PlayFinishAnimation() { SetBool(ids().Finished, true, finished_); }

void PlayerAnimator::ResetForReuse() {
    inAir_ = finished_ = kick_ = disabled_ = false;
    speedRun_ = idleCycle_ = jumpBlend_ = airBlend_ = kickSide_ = 0.f;
    vehicleIndex_ = 0;
    startRunTriggers_ = 0;
    if (auto* a = animator.Get()) {
        a->ResetState();
        a->SetEnabled(true);
    }
}

void PlayerAnimator::Disable() {
    disabled_ = true;
    if (auto* a = animator.Get()) a->SetEnabled(false);
}

void PlayerAnimator::KickAnimation(bool right) {
    // The side is written before Kick is raised, so the kick never starts with the previous side:
    // 1 is right, 0 is left.
    SetFloat(ids().KickSide, right ? 1.f : 0.f, kickSide_);
    KickAnimation();
}

void PlayerAnimator::KickAnimation() {
    SetBool(ids().Kick, true, kick_);
    if (gameObject()->activeInHierarchy()) StartRoutine(KickResetWait());
}

void PlayerAnimator::ActivateRocketAnimation() {
    // -1 lies outside the 0 to 1 that SetJumpVariant gives for variants 1 to 3, which keeps the
    // rocket's blend apart from theirs.
    SetFloat(ids().jumpAnimationBlend, -1.f, jumpBlend_);
    SetFloat(ids().airAnimationBlend, 0.f, airBlend_);
    if (gameObject()->activeInHierarchy()) StartRoutine(AirResetWait());
}

void PlayerAnimator::ActivateJumperAnimation() {
    SetFloat(ids().jumpAnimationBlend, 1.f, jumpBlend_);
    SetFloat(ids().airAnimationBlend, 1.f, airBlend_);
    if (gameObject()->activeInHierarchy()) StartRoutine(AirResetWait());
}

void PlayerAnimator::FreeRocketAir() {
    if (auto* a = animator.Get()) a->SetTrigger(ids().rocketFree);
    if (gameObject()->activeInHierarchy()) StartRoutine(AirResetWait());
}

void PlayerAnimator::PlayVehicleAnimation(int vehicleIndex) {
    vehicleIndex_ = vehicleIndex;
    if (auto* a = animator.Get()) {
        a->SetTrigger(ids().vehicleActivate);
        a->SetInteger(ids().vehicleIndex, vehicleIndex);
    }
}

void PlayerAnimator::PlayVehicleCrushAnimation() {
    if (auto* a = animator.Get()) a->SetTrigger(ids().vehicleCrush);
}

// Maps variants 1, 2 and 3 to blends 0, 0.5 and 1. Nothing is clamped, so variant 4 would give
// 1.5.
void PlayerAnimator::SetJumpVariant(int typeInnerJumps) {
    SetFloat(ids().jumpAnimationBlend, (static_cast<float>(typeInnerJumps) - 1.f) * 0.5f, jumpBlend_);
}

bool PlayerAnimator::LayerZeroTagged(int tagHash) const {
    auto* a = animator.Get();
    if (!a || a->layerCount() == 0) return false;
    return a->GetCurrentAnimatorStateInfo(0).tagHash == tagHash;
}

// The first 0.1 s lets the animator leave a Reset state it may still be in; otherwise the loop
// could end at once and wipe the blends before they show. The animator is tested again every
// frame, so losing it ends the wait. The values written at the end, jump 0 and air 1, are the
// resting blends.
engine::Routine PlayerAnimator::AirResetWait() {
    co_await engine::WaitSeconds(0.1f);
    // Without an animator there is no state to wait for: the reset follows the 0.1 s at once.
    while (animator && !LayerZeroTagged(ids().Reset)) co_await engine::NextFrame();
    SetFloat(ids().jumpAnimationBlend, 0.f, jumpBlend_);
    SetFloat(ids().airAnimationBlend, 1.f, airBlend_);
}

// Same wait as AirResetWait, but for the KickReset tag. Kick is a bool rather than a trigger, so
// it stays raised until it is cleared here.
engine::Routine PlayerAnimator::KickResetWait() {
    co_await engine::WaitSeconds(0.1f);
    while (animator && !LayerZeroTagged(ids().KickReset)) co_await engine::NextFrame();
    SetBool(ids().Kick, false, kick_);
}

}  // namespace game
