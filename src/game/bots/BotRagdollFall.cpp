#include "game/bots/BotRagdollFall.h"
#include "engine/core/Random.h"

#include <algorithm>
#include <memory>
#include <random>

#include "engine/content/SettingsBinder.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/time/Time.h"
#include "engine/tween/Tweens.h"

namespace game {

using engine::Vec3;

namespace {
Vec3 RandomUnit() {
    for (int tries = 0; tries < 8; ++tries) {
        Vec3 v(engine::Random::Gaussian(), engine::Random::Gaussian(), engine::Random::Gaussian());
        float len = glm::length(v);
        if (len > 1e-4f) return v / len;
    }
    return Vec3(0.f, 1.f, 0.f);
}
}  // namespace

void BotRagdollFall::Bind(engine::SettingsBinder& b) { b("model", model)("rigs", rigs); }

void BotRagdollFall::Awake() {
    // Room for every limb now (a pooled bot wakes when the pool is built): its first fall, often
    // in the middle of a race, then lists them without allocating.
    rigs.reserve(kRigRoom);
    _fallOffsets.reserve(kRigRoom);
}

void BotRagdollFall::Start() {
    mainRg = GetComponent<engine::Rigidbody>();
    CollectRigs();
}

void BotRagdollFall::CollectRigs() {
    std::erase_if(rigs, [](const engine::Ref<engine::Rigidbody>& r) { return !r; });
    if (!rigs.empty()) return;
    engine::GameObject* root = model ? model->gameObject() : gameObject();
    root->ForEachComponentInChildren<engine::Rigidbody>([this](engine::Rigidbody& b) { rigs.emplace_back(&b); }, true);
}

void BotRagdollFall::Fall(Vec3 vel) {
    if (!mainRg) mainRg = GetComponent<engine::Rigidbody>();
    CollectRigs();
    if (rigs.empty()) return;
    const Vec3 gravity = engine::Physics::gravity();
    const float s = engine::Random::Range(1.5f, 2.f);
    const float k = static_cast<float>(engine::Random::Range(4, 6));
    const float m = 2.f;
    const Vec3 u = RandomUnit();
    const Vec3 force(u.x * vel.x * s / k, -gravity.y / m, vel.z * 1.75f);
    if (engine::Rigidbody* first = rigs[0].Get()) first->SetAngularVelocity(RandomUnit() * 500.f);
    // The throw's state lives on the component (one throw at a time: a new one kills the last),
    // so the tween's callables hold only the component and take no memory.
    _fallTween.Kill();
    _fallOffsets.clear();
    for (size_t i = 0; i < rigs.size(); ++i) _fallOffsets.push_back(RandomUnit() * 25.f);
    _fallForce = force;
    // g is remembered, then changed by every update so the upward part shrinks and the bodies arc down.
    _fallGravity = gravity;
    _fallT = 0.f;
    engine::Ref<BotRagdollFall> self(this);
    _fallTween = engine::Tweens::To([self] { return self ? self->_fallT : 0.f; },
                                    [self](float v) {
                                        BotRagdollFall* f = self.Get();
                                        if (!f) return;
                                        f->_fallT = v;
                                        for (size_t i = 0; i < f->rigs.size() && i < f->_fallOffsets.size(); ++i)
                                            if (engine::Rigidbody* b = f->rigs[i].Get())
                                                b->SetVelocity(f->_fallForce - f->_fallGravity + f->_fallOffsets[i]);
                                        f->_fallGravity = f->_fallGravity - engine::Physics::gravity() * v * 0.5f;
                                    },
                                    1.f, 2.f)
                     .SetLink(gameObject());
}

void BotRagdollFall::ResetFall() {
    _fallTween.Kill();
    _skip = false;
    _detached = false;
    _stillFor = 0.f;
}

bool BotRagdollFall::OutOfSight() const {
    const engine::Rigidbody* highest = nullptr;
    for (const auto& r : rigs) {
        const engine::Rigidbody* b = r.Get();
        if (!b || b->isKinematic() || !b->isActiveAndEnabled()) continue;
        if (!highest || b->transform().position().y > highest->transform().position().y) highest = b;
    }
    if (!highest || highest->transform().position().y > _deathY - kOutOfSightDepth) return false;
    // Anything the limbs could land on (a lower piece of track) keeps the fall in play; the
    // ragdoll's own limbs share their layer.
    const int layer = highest->gameObject()->layer() & 31;
    engine::LayerMask meets(engine::LayerSetup::Get().collides[static_cast<size_t>(layer)] & ~(1u << layer));
    return !engine::Physics::Raycast(highest->transform().position(), Vec3(0.f, -1.f, 0.f), engine::Physics::Infinity,
                                     meets, engine::QueryTriggerInteraction::Ignore);
}

void BotRagdollFall::FixedUpdate() {
    PlayerCharModel* m = model.Get();
    // Alive, its model rides on the bot; dead, the model lies (or falls) on its own.
    if (!m || m->transform().parent() != nullptr) {
        _detached = false;
        return;
    }
    if (!_detached) {
        _detached = true;
        _deathY = m->transform().position().y;
        _stillFor = 0.f;
    }
    CollectRigs();
    if (OutOfSight()) {
        // Nothing will ever see or meet it again; its bot's replacement re-arms it as before.
        m->gameObject()->SetActive(false);
        return;
    }
    // At rest: asleep at once, rather than after the physics' own two seconds of stillness, so a
    // body lying on the track for its last seconds costs nothing. Never while it is being thrown.
    if (_fallTween.IsActive()) {
        _stillFor = 0.f;
        return;
    }
    // Still: the body as a whole goes nowhere and no limb swings. A ragdoll lying on the ground
    // keeps twitching at its joints for ever, well above the physics' own thresholds, so it would
    // never sleep by itself; the twitch also jolts its centre of mass now and then, so the centre
    // is judged by how far it drifts over the whole stillness window, not by its speed at one step
    // (a single jolt would restart the window, and some bodies never slept).
    Vec3 centre(0.f);
    float mass = 0.f, fastest = 0.f;
    bool asleep = true;
    for (const auto& r : rigs) {
        const engine::Rigidbody* b = r.Get();
        if (!b || b->isKinematic() || !b->isActiveAndEnabled()) continue;
        if (!b->IsSleeping()) asleep = false;
        centre += b->transform().position() * b->mass();
        mass += b->mass();
        fastest = std::max(fastest, glm::length(b->velocity()));
    }
    if (mass > 0.f) centre /= mass;
    if (asleep || mass <= 0.f || fastest > kLimbRestSpeed || _stillFor <= 0.f ||
        glm::length(centre - _stillFrom) > kRestSpeed * kRestSeconds) {
        _stillFrom = centre;
        _stillFor = asleep || mass <= 0.f || fastest > kLimbRestSpeed ? 0.f : engine::Time::fixedDeltaTime();
        return;
    }
    _stillFor += engine::Time::fixedDeltaTime();
    if (_stillFor < kRestSeconds) return;
    for (const auto& r : rigs)
        if (engine::Rigidbody* b = r.Get(); b && !b->isKinematic() && b->isActiveAndEnabled()) b->Sleep();
    _stillFor = 0.f;
}

void BotRagdollFall::OnTriggerEnter(engine::Collider& other) {
    if (_skip || !other.CompareTag("Ground")) return;
    if (engine::Rigidbody* own = mainRg.Get(); own && own->velocity().y > 0.f) return;
    _fallTween.Kill();
    for (auto& r : rigs)
        if (engine::Rigidbody* b = r.Get()) {
            Vec3 v = b->velocity();
            b->SetVelocity(Vec3(v.x, 0.f, v.z));
            b->SetDrag(10.f);
        }
    _skip = true;
    engine::Log::Debug("Fall");
}

}  // namespace game
