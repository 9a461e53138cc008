/*
 * Moves a character model between two states, animated and ragdoll. Enabling the model gathers its
 * limb bodies and colliders into lists, and enableRagdol walks those lists to switch them
 * together, so the gathering has to come first. The resulting state is kept in enabledRig, which
 * FixedUpdate reads to stop turning the model once its limbs are loose.
 */
#include "game/runner/PlayerCharModel.h"

#include <algorithm>

#include "engine/anim/Ragdoll.h"
#include "engine/core/GameObject.h"
#include "engine/time/Time.h"
#include "game/runner/BaseRunner.h"

namespace game {

void PlayerCharModel::Bind(engine::SettingsBinder& b) {
    b("target", target)("speedRot", speedRot)("runnerControl", runnerControl)("withMount", withMount)(
        "secCharAnimator", secCharAnimator)("socketRocket", socketRocket)("firstViewRig", firstViewRig)(
        "thirdViewRig", thirdViewRig)("thirdViewCamera", thirdViewCamera)("ragdollFall", ragdollFall)(
        "disableRagdollAtStart", disableRagdollAtStart);
}

void PlayerCharModel::OnEnable() {
    // Both lists are refilled below, so without clearing them a second enable would hold the same
    // bodies and colliders twice.
    _colliders.clear();
    rigs.clear();
    if (thirdViewRig) thirdViewRig->SetActive(false);
    ragdoll_ = GetComponentInChildren<engine::Ragdoll>(true);
    // The engine ragdoll keeps its limbs under the bones: switching their objects off would hide
    // the character, so they are left to the ragdoll.
    auto ragdollOwns = [this](const engine::Component* c) {
        engine::Ragdoll* rd = ragdoll_.Get();
        // A body on the ragdoll's own object is not counted as a limb, so it still goes into the
        // lists; the second test makes that exception.
        return rd && c->gameObject()->GetComponentInParent<engine::Ragdoll>() == rd &&
               c->gameObject() != rd->gameObject();
    };
    // Walked in place: a reused bot's model is enabled again on every respawn.
    gameObject()->ForEachComponentInChildren<engine::Rigidbody>(
        [&](engine::Rigidbody& r) {
            if (!ragdollOwns(&r)) rigs.emplace_back(&r);
        },
        true);
    gameObject()->ForEachComponentInChildren<engine::Collider>(
        [&](engine::Collider& c) {
            if (!ragdollOwns(&c)) _colliders.emplace_back(&c);
        },
        true);
    if (withMount && secCharAnimator) {
        _WithMountrigs.clear();
        std::vector<engine::Rigidbody*> mountBodies;
        secCharAnimator->GetComponentsInChildren(mountBodies, true);
        for (auto* r : mountBodies) _WithMountrigs.emplace_back(r);
    }
    if (disableRagdollAtStart) enableRagdol(false, engine::Vec3(0.f));
}

void PlayerCharModel::enableRagdol(bool value, engine::Vec3 velocity) {
    (void)velocity;
    if (withMount) {
        if (value && secCharAnimator) secCharAnimator->SetEnabled(false);
        for (auto& r : _WithMountrigs) {
            engine::Rigidbody* body = r.Get();
            if (!body) continue;
            body->gameObject()->SetActive(value);
            // Kinematic is the inverse of value: physics moves a limb in the ragdoll state and
            // does not otherwise.
            body->SetIsKinematic(!value);
            if (value) body->WakeUp();
        }
    }
    // The change of view goes one way: passing false leaves the rigs and the camera as they are.
    if (value && firstViewRig) {
        firstViewRig->SetActive(false);
        if (thirdViewRig) thirdViewRig->SetActive(true);
        if (thirdViewCamera) thirdViewCamera->SetActive(true);
    }
    for (auto& r : rigs) {
        engine::Rigidbody* body = r.Get();
        if (!body) continue;
        body->gameObject()->SetActive(value);
        body->SetIsKinematic(!value);
        if (value) body->WakeUp();
    }
    for (auto& c : _colliders)
        if (engine::Collider* col = c.Get()) col->SetEnabled(value);
    if (engine::Ragdoll* rd = ragdoll_.Get()) rd->SetActive(value);
    enabledRig = value;
}

void PlayerCharModel::FixedUpdate() {
    BaseRunner* runner = runnerControl.Get();
    if (!runner || !runner->useGroundNormalAngle || enabledRig || !target) return;
    engine::Quat from = transform().localRotation();
    engine::Quat to = target->localRotation();
    // Capped at 1 so a long frame lands on the target instead of passing it. With speedRot 10 and
    // a step of 0.02 s, t is 0.2, a fifth of the remaining turn.
    float t = std::min(1.f, speedRot * engine::Time::deltaTime());
    if (engine::math::Angle(from, to) < 1e-4f) return;
    transform().SetLocalRotation(engine::math::Slerp(from, to, t));
}

}  // namespace game
