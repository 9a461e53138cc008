/*
 * Moves a prop through held, touched and flying states. Start holds the body and records the
 * fall-out height, OnTriggerEnter picks the one runner that counts, and Knock frees the body and
 * pushes it. The main player's knock may come through a short routine, others at once. LateUpdate
 * destroys the prop.
 */
#include "game/track/LocalTouchImpulse.h"
#include "engine/core/Random.h"

#include <random>

#include "engine/core/Engine.h"
#include "engine/core/Layers.h"
#include "game/race/PlayerRespawn.h"
#include "game/runner/BaseRunner.h"
#include "game/track/LooseParts.h"
#include "game/track/PickupStats.h"

namespace game {

using engine::Vec3;

void LocalTouchImpulse::Bind(engine::SettingsBinder& b) { b("force", force)("time", time)("localRg", localRg); }

void LocalTouchImpulse::Start() {
    if (!localRg) localRg = GetComponent<engine::Rigidbody>();
    std::vector<engine::SphereCollider*> spheres;
    gameObject()->GetComponents(spheres);
    // The first trigger sphere wins; with none, collider keeps its earlier value, possibly null.
    for (engine::SphereCollider* s : spheres)
        if (s->isTrigger()) {
            collider = s;
            break;
        }
    _colliderRadius = collider ? collider->radius() : 0.f;
    _canActivate = true;
    _playerLayer = engine::LayerMask::NameToLayer("Player");
    cforce = GetComponent<engine::ConstantForce>();
    _respawn = PlayerRespawn::Instance;
    // Measured from the starting height: a prop placed at y = 3 is destroyed below y = -47.
    _fallOutY = transform().position().y - loose_parts::kFallOutDepth;
    if (!_activate) loose_parts::Hold(localRg.Get());
}

bool LocalTouchImpulse::InReach(const BaseRunner& runner) const {
    float reach = runner.IsMainPlayer ? kPlayerReach : kBotReach;
    return glm::length(runner.transform().position() - transform().position()) < reach;
}

void LocalTouchImpulse::OnTriggerEnter(engine::Collider& other) {
    if (!_canActivate || _touched || other.gameObject()->layer() != _playerLayer) return;
    BaseRunner* runner = other.gameObject()->GetComponent<BaseRunner>();
    // Leaving before _touched is set lets a later entry still knock the prop.
    if (!runner || !InReach(*runner)) return;
    _touched = true;
    // Only a main player coming from smaller z plays the kick and waits; otherwise the prop flies
    // immediately.
    if (runner->IsMainPlayer && runner->transform().position().z < transform().position().z) {
        if (auto* a = runner->playerAnimator.Get()) a->KickAnimation();
        StartRoutine(KickThenKnock(runner));
        return;
    }
    Knock(*runner);
}

engine::Routine LocalTouchImpulse::KickThenKnock(engine::Ref<BaseRunner> runner) {
    co_await engine::WaitSeconds(kKickWait);
    // The runner may be destroyed during the wait, so the reference is resolved again here.
    if (BaseRunner* r = runner.Get()) Knock(*r);
}

namespace {
Vec3 RandomOnUnitSphere() {
    // Normalizing three Gaussian draws favours no direction; a near-zero vector is redrawn because
    // dividing by it would be unstable.
    for (;;) {
        Vec3 v(engine::Random::Gaussian(), engine::Random::Gaussian(), engine::Random::Gaussian());
        float len = glm::length(v);
        if (len > 1e-4f) return v / len;
    }
}

Vec3 Direction(Vec3 v) {
    float len = glm::length(v);
    return len > 0.00001f ? v / len : Vec3(0.f);
}
}  // namespace

void LocalTouchImpulse::Knock(BaseRunner& runner) {
    if (runner.IsMainPlayer) PickupStats::Add(PickupStats::LocalTouchImpulse);
    if (collider) collider->SetEnabled(false);
    gameObject()->SetLayer(engine::LayerMask::NameToLayer("RaceBonus"));
    Vec3 v = runner.rigidbody ? runner.rigidbody->velocity() : Vec3(0.f);
    Vec3 u = RandomOnUnitSphere();
    // Limits the vertical scatter, while the absolute z below keeps the random part from pointing
    // toward negative z.
    u.y = engine::math::Clamp(u.y, -0.25f, 0.15f);
    u.z = std::fabs(u.z);
    if (engine::Rigidbody* body = localRg.Get()) {
        // Must precede the impulse, since a held body is disabled and out of the simulation.
        loose_parts::LetGo(body);
        // Scales with runner speed: velocity (0, 0, 30), u (0.6, 0, 0.8) and force 2 give (36, 0,
        // 108). A standing runner gives no impulse.
        body->AddForce((Direction(v) + u) * glm::length(v) * force, engine::ForceMode::Impulse);
    }
    Vec3 again = runner.rigidbody ? runner.rigidbody->velocity() : Vec3(0.f);
    if (engine::ConstantForce* c = cforce.Get()) c->force = Direction(again) * 100.f;
    _activate = true;
}

void LocalTouchImpulse::LateUpdate() {
    PlayerRespawn* session = _respawn.Get();
    BaseRunner* player = session ? session->currentPlayer.Get() : nullptr;
    const engine::Vec3 at = transform().position();
    // Only z counts for distance: a player at 250 clears a prop at 149. Without a player, the fall
    // test still applies.
    if ((player && player->transform().position().z - at.z > kBehindPlayer) || at.y < _fallOutY)
        engine::Destroy(gameObject());
}

}  // namespace game
