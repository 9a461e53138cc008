/*
 * Takes a rocket model through a ride on the player and a flight away from it. connectToTaarget
 * parents the model to the player, blends its flame and starts a timed routine; when that ends,
 * Detach frees the model, starts FreeFlight on its rigidbody and schedules its destruction. The
 * routines and the flame tween outlive the calls that start them, so they hold Refs and look the
 * objects up again after waiting.
 */
#include "game/track/RocketAnimate.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Layers.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/time/Time.h"
#include "engine/tween/Ease.h"
#include "engine/tween/Tweens.h"
#include "game/runner/PlayerRunner.h"
#include "game/ui/Utilities.h"

namespace game {

using engine::Vec3;
namespace math = engine::math;

void RocketAnimate::Bind(engine::SettingsBinder& b) {
    b("endParams", endParams)("curParts", curParts)("sphere", sphere)("model", model)("rot", rot)("pos", pos)(
        "timeConnect", timeConnect)("timeUnconnect", timeUnconnect)("offsetPostion", offsetPostion)(
        "offsetRotation", offsetRotation)("offsetScale", offsetScale)("waypoints", waypoints);
}

// Reaches the model and its direct children; deeper descendants keep their layer.
void RocketAnimate::SetLayerOfModel(engine::GameObject& m, int layer) {
    m.SetLayer(layer);
    for (engine::Transform* child : m.transform().children()) child->gameObject()->SetLayer(layer);
}

void RocketAnimate::connectToTaarget(PlayerRunner* character, float timeBoost) {
    if (!character) return;
    // Stored before the routine starts, because Detach and FreeFlight find the player through it.
    target = character;
    Attach(*character);
    engine::Engine::Current().routines().Start(DetachAfter(this, timeBoost), nullptr);
    BlendFlame();
    if (engine::GameObject* s = sphere.Get()) s->SetActive(false);
}

void RocketAnimate::Attach(PlayerRunner& character) {
    if (TrackSpinner* r = rot.Get()) r->SetEnabled(false);
    if (TrackSpinner* p = pos.Get()) p->SetEnabled(false);
    engine::GameObject* m = model.Get();
    if (!m) return;
    SetLayerOfModel(*m, engine::LayerMask::NameToLayer("PlayerOnScreenParts"));
    // Kinematic during the ride, so that forces and gravity don't pull the model off its parent;
    // Detach reverses this.
    if (auto* body = m->GetComponent<engine::Rigidbody>()) body->SetIsKinematic(true);
    engine::Transform* socket = nullptr;
    if (PlayerCharModel* cm = character._playerCharModelmodel.Get()) socket = cm->socketRocket.Get();
    // Without a character model or a rocket socket the runner's own transform is the parent. The
    // tweens below then bring the model to local zero of whichever was chosen.
    m->transform().SetParent(socket ? socket : &character.transform(), true);
    engine::Tweens::MoveLocal(m->transform(), Vec3(0.f), timeConnect);
    engine::Tweens::RotateLocal(m->transform(), Vec3(0.f), timeConnect);
    engine::Tweens::Scale(m->transform(), 1.f, timeConnect);
    character.useDirectionalRotation = true;
}

void RocketAnimate::BlendFlame() {
    engine::ParticleSystem* cur = curParts.Get();
    engine::ParticleSystem* end = endParams.Get();
    if (!cur || !end) return;
    engine::Tweens::MoveLocal(cur->transform(), end->transform().localPosition(), kFlameBlendSeconds);
    // The starting values are frozen here because each step blends from them. With a rate going
    // from 10 to 30, k of 0.5 gives 20; blending from the live value would compound the steps and
    // overshoot that.
    struct From {
        Vec3 sizeMin, sizeMax;
        engine::MinMaxFloat speed;
        float rate, angle;
    } from{cur->main.startSizeMin, cur->main.startSizeMax, cur->main.startSpeed, cur->emission.rateOverTime,
           cur->shape.angle};
    engine::Ref<engine::ParticleSystem> curRef(cur), endRef(end);
    engine::Tweens::To([] { return 0.f; },
                       [curRef, endRef, from](float t) {
                           engine::ParticleSystem* c = curRef.Get();
                           engine::ParticleSystem* e = endRef.Get();
                           if (!c || !e) return;
                           float k = math::Clamp01(t);
                           Vec3 mn, mx;
                           Utilities::Get3DSizeCurveToVector3(e->main, mn, mx);
                           Utilities::Set3DSizeCurveTFromVector3(c->main, from.sizeMin + (mn - from.sizeMin) * k,
                                                                 from.sizeMax + (mx - from.sizeMax) * k);
                           c->main.startSpeed = Utilities::LerpMinMaxCurve(from.speed, e->main.startSpeed, k);
                           c->emission.rateOverTime = from.rate + (e->emission.rateOverTime - from.rate) * k;
                           c->shape.angle = from.angle + (e->shape.angle - from.angle) * k;
                       },
                       1.f, kFlameBlendSeconds);
}

// Takes a Ref by value, not a raw pointer, since the component may be destroyed during the wait;
// in that case nothing is detached.
engine::Routine RocketAnimate::DetachAfter(engine::Ref<RocketAnimate> self, float seconds) {
    co_await engine::WaitRealSeconds(seconds);
    if (RocketAnimate* r = self.Get()) r->Detach();
}

void RocketAnimate::Detach() {
    PlayerRunner* player = target.Get();
    // Comes before the model check, so the player's rotation is reset even when the model is
    // already gone.
    if (player) player->ResetDirectionalRotation();
    engine::GameObject* m = model.Get();
    if (!m) return;
    auto* body = m->GetComponent<engine::Rigidbody>();
    if (body) body->SetIsKinematic(false);
    SetLayerOfModel(*m, engine::LayerMask::NameToLayer("Default"));
    // With no parent, the local rotation that FreeFlight writes is also the world rotation.
    m->transform().SetParent(nullptr, true);
    if (body) engine::Engine::Current().routines().Start(FreeFlight(body, target), nullptr);
    if (player)
        if (auto* a = player->playerAnimator.Get()) a->FreeRocketAir();
    // Runs with or without a rigidbody, so a model that cannot fly is still removed after the same
    // time.
    engine::Destroy(m, kFreeFlightSeconds);
}

engine::Routine RocketAnimate::FreeFlight(engine::Ref<engine::Rigidbody> body, engine::Ref<PlayerRunner> player) {
    // A missing player gives zero forward speed, and then the rocket only climbs. Of this velocity
    // only z is used below.
    Vec3 V = player ? player->LastVelocity : Vec3(0.f);
    V.x = 0.f;
    float t = 0.f;
    if (body) body->SetVelocity(Vec3(0.f));
    const engine::Quat Q = math::AngleAxis(-45.f, math::kRight);
    // Gravity's y is negative, so this is an upward speed: 2.5 for a gravity of -10.
    const float climb = -0.25f * engine::Physics::gravity().y;
    while (t < kFreeFlightSeconds) {
        co_await engine::NextFrame();
        engine::Rigidbody* b = body.Get();
        if (!b) co_return;
        // The ease stays near zero for most of the first second, about 3% of the climb at t of
        // 0.5, and reaches full climb at 1. The min holds it there afterwards.
        float vy = climb * engine::EaseValue(engine::Ease::InExpo, std::min(t, 1.f));
        t += engine::Time::fixedDeltaTime();
        // Forward speed rises by a quarter over the first second and then holds: 20 becomes 22.5
        // at t of 0.5 and 25 from t of 1.
        b->SetVelocity({0.f, vy, V.z * (1.f + 0.25f * math::Clamp01(t))});
        engine::Transform& tr = b->transform();
        engine::Quat from = tr.localRotation();
        // A quaternion and its negative are the same rotation; picking the sign nearer to the
        // current one makes the blend turn the short way.
        engine::Quat to = glm::dot(from, Q) < 0.f ? -Q : Q;
        // A share of the turn still left, since the blend starts from the current rotation each
        // time: 0.1 at t of 0.5, 0.2 at t of 1. Blending by component shortens the quaternion,
        // hence the normalize.
        float k = t / 5.f;
        tr.SetLocalRotation(glm::normalize(engine::Quat(from.w + (to.w - from.w) * k, from.x + (to.x - from.x) * k,
                                                        from.y + (to.y - from.y) * k, from.z + (to.z - from.z) * k)));
        Vec3 p = tr.position();
        if (PlayerRunner* pl = player.Get()) {
            float px = pl->transform().position().x;
            // For the first second the rocket copies the player's sideways position, so it leaves
            // straight ahead of a player who is still steering.
            if (t < 1.f) {
                p.x = px;
            } else {
                // Afterwards the sideways gap may grow by one unit a second. At t of 1.5, a rocket
                // 2 to the left is pulled to 0.5 on that same side, while one 0.3 away stays where
                // it is.
                float maxStep = t - 1.f;
                float d = p.x - px;
                p.x = std::fabs(d) <= maxStep ? p.x : px + std::copysign(maxStep, d);
            }
            tr.SetPosition(p);
        }
    }
}

}  // namespace game
