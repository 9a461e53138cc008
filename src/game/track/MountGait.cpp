#include "game/track/MountGait.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/time/Time.h"
#include "game/runner/BaseRunner.h"

namespace game {

namespace {
const int kRun = engine::Animator::StringToHash("run");
const int kSpeedRun = engine::Animator::StringToHash("speedRun");
const int kRunState = engine::Animator::StringToHash("run");
}  // namespace

void MountGait::Start() {
    if (!animator) animator = GetComponent<engine::Animator>();
    runner_ = GetComponentInParent<BaseRunner>();
    if (engine::Transform* l = legL.Get()) restL_ = l->localRotation();
    if (engine::Transform* r = legR.Get()) restR_ = r->localRotation();
}

void MountGait::Update() {
    engine::Animator* a = animator.Get();
    if (!a) return;
    const BaseRunner* r = runner_.Get();
    airTime_ = r && r->inAir ? airTime_ + engine::Time::deltaTime() : 0.f;
    running_ = r && r->isRun && airTime_ < kAirGrace && !r->isDead && !r->isFinished;
    a->SetBool(kRun, running_);
    // The rider's stride: the runner writes its running speed to the rider's animator.
    float stride = 1.f;
    if (r)
        if (const PlayerAnimator* pa = r->playerAnimator.Get(); pa && pa->Speed() > 0.f) stride = pa->Speed();
    a->SetFloat(kSpeedRun, stride);
}

void MountGait::LateUpdate() {
    const engine::Animator* a = animator.Get();
    if (!a || a->controller() == nullptr) return;
    const engine::AnimatorStateInfo info = a->GetCurrentAnimatorStateInfo(0);
    float angle = 0.f;
    if (info.shortNameHash == kRunState) {
        // Most forward as the foot comes down: the right leg at its footfall, the left half a cycle later.
        const float t = info.normalizedTime - std::floor(info.normalizedTime);
        angle = swing * std::cos(2.f * engine::math::kPi * (t - kRightDown));
    }
    // A positive turn about x swings the bottom of a hanging leg back.
    if (engine::Transform* r = legR.Get()) r->SetLocalRotation(restR_ * engine::math::Euler({-angle, 0.f, 0.f}));
    if (engine::Transform* l = legL.Get()) l->SetLocalRotation(restL_ * engine::math::Euler({angle, 0.f, 0.f}));
}

}  // namespace game
