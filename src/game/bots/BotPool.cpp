#include "game/bots/BotPool.h"

#include <algorithm>

#include "engine/anim/Animator.h"
#include "engine/anim/CharacterRig.h"
#include "engine/content/Content.h"
#include "engine/core/Engine.h"
#include "engine/physics/Collider.h"
#include "engine/render/ParticleSystem.h"
#include "engine/time/Time.h"
#include "engine/tween/Tweens.h"
#include "game/bots/BotFollowTarget.h"
#include "game/bots/BotRagdollFall.h"
#include "game/race/PlayerRespawn.h"
#include "game/runner/PlayerAnimator.h"
#include "game/runner/PlayerCharModel.h"
#include "game/track/RingBoost.h"

namespace game {

using engine::Vec3;

engine::Ref<BotPool> BotPool::instance_;

BotPool& BotPool::Get() {
    if (BotPool* p = instance_.Get(); p && !p->IsDestroying()) return *p;
    engine::GameObject* go = engine::GameObject::Create("BotPool");
    return *go->AddComponent<BotPool>();
}

BotPool* BotPool::Find() {
    BotPool* p = instance_.Get();
    return p && !p->IsDestroying() ? p : nullptr;
}

void BotPool::Awake() {
    instance_ = this;
    returning_.reserve(32);
    held_.reserve(32);
    ready_.reserve(32);
    particles_.reserve(16);
    effects_.reserve(16);
}

void BotPool::PlayDeathEffect(const engine::TemplateRef& effect, engine::Transform& target) {
    const engine::Template* from = effect.get();
    if (!from) return;
    const float now = engine::Time::time();
    Effect* free = nullptr;
    for (Effect& e : effects_) {
        engine::GameObject* fx = e.object.Get();
        if (fx && !fx->IsDestroying() && e.from == from && e.freeAt <= now) {
            free = &e;
            break;
        }
    }
    if (!free) free = MakeEffect(effect);
    if (!free) return;
    engine::GameObject* fx = free->object.Get();
    fx->transform().SetPosition(target.position());
    if (auto* follow = fx->GetComponent<BotFollowTarget>()) follow->target = &target;
    fx->SetActive(true);
    particles_.clear();
    fx->GetComponentsInChildren(particles_, true);
    for (engine::ParticleSystem* p : particles_) {
        p->Stop(false, engine::ParticleStopBehavior::StopEmittingAndClear);
        p->Play(false);
    }
    particles_.clear();
    free->freeAt = now + BotRunner::kDeathParticleSeconds;
}

BotPool::Effect* BotPool::MakeEffect(const engine::TemplateRef& effect) {
    engine::GameObject* fx = engine::Instantiate(effect, Vec3(0.f, -10000.f, 0.f), engine::Quat(1.f, 0.f, 0.f, 0.f));
    if (!fx) return nullptr;
    fx->AddComponent<BotFollowTarget>();
    fx->SetActive(false);
    // Dropped from the list when its slot is reused by a scene change (the Ref reads empty).
    std::erase_if(effects_, [](const Effect& e) { return !e.object; });
    effects_.push_back({engine::Ref<engine::GameObject>(fx), effect.get(), 0.f});
    return &effects_.back();
}

bool BotPool::Holds(const BotRunner* bot) const {
    for (const auto& r : ready_)
        if (r.Get() == bot) return true;
    for (const Returning& r : returning_)
        if (r.bot.Get() == bot) return true;
    return false;
}

void BotPool::Prewarm(int bots) {
    // A target, not an increment: laying the grid out again asks for the same spares.
    prewarm_ = std::max(prewarm_, bots);
    if (started()) BuildSpares();
}

void BotPool::Start() { BuildSpares(); }

void BotPool::BuildSpares() {
    PlayerRespawn* session = PlayerRespawn::Instance.Get();
    const engine::TemplateRef* botTemplate = session ? &session->botTemplate : nullptr;
    if (!botTemplate || !*botTemplate) return;
    // Far below the track and switched off at once: each is built (awoken) but never started
    // until a replacement takes it.
    while (ready_.size() < static_cast<size_t>(std::max(prewarm_, 0))) {
        engine::GameObject* go =
            engine::Instantiate(*botTemplate, Vec3(0.f, -10000.f, 0.f), engine::Quat(1.f, 0.f, 0.f, 0.f));
        BotRunner* bot = go ? go->GetComponent<BotRunner>() : nullptr;
        if (!bot) {
            if (go) engine::Destroy(go);
            return;
        }
        go->SetActive(false);
        go->name.reserve(4 + engine::Guid::kTextLength);
        ready_.emplace_back(bot);
    }
    // Deaths come in bunches (a kick, a train): a burst for every spare, so no effect is built
    // while the field races.
    BotRunner* sample = ready_.empty() ? nullptr : ready_.back().Get();
    if (!sample || !sample->_botDeathParticle) return;
    const engine::Template* from = sample->_botDeathParticle.get();
    int have = 0;
    for (const Effect& e : effects_)
        if (e.object && e.from == from) ++have;
    while (have++ < prewarm_)
        if (!MakeEffect(sample->_botDeathParticle)) break;
}

void BotPool::OnDestroy() {
    if (instance_.Get() == this) instance_.Reset();
}

namespace {
// The root's colliders in their order on the object, each once.
template <class F>
void ForEachCollider(engine::GameObject& go, F&& f) {
    int i = 0;
    for (const auto& c : go.components())
        if (auto* col = dynamic_cast<engine::Collider*>(c.get()); col && i < BotBirth::kColliders) f(*col, i++);
}
}  // namespace

std::shared_ptr<const BotBirth> BotPool::RecordBirth(BotRunner& bot) {
    auto birth = std::make_shared<BotBirth>();
    birth->runner = bot;
    engine::GameObject& go = *bot.gameObject();
    if (auto* path = go.GetComponent<PlayerPathWriter>()) {
        birth->path = *path;
        birth->hasPath = true;
    }
    if (engine::Rigidbody* body = go.GetComponent<engine::Rigidbody>()) {
        birth->bodyKinematic = body->isKinematic();
        birth->constraints = body->constraints();
        birth->drag = body->drag();
        birth->angularDrag = body->angularDrag();
    }
    birth->layer = go.layer();
    if (engine::Transform* model = bot._ragdoll.Get()) {
        birth->modelPosition = model->localPosition();
        birth->modelRotation = model->localRotation();
        birth->modelScale = model->localScale();
    }
    if (engine::GameObject* label = bot.raceLabel.Get()) birth->labelScale = label->transform().localScale();
    if (engine::GameObject* hint = bot.hitTextTutorial.Get()) birth->hitTextActive = hint->activeSelf();
    if (engine::GameObject* arrow = bot.hitArrow.Get()) birth->hitArrowActive = arrow->activeSelf();
    ForEachCollider(go,
                    [&](engine::Collider& c, int i) { birth->colliderEnabled[static_cast<size_t>(i)] = c.enabled(); });
    return birth;
}

BotRunner* BotPool::Take(Vec3 position) {
    while (!ready_.empty()) {
        BotRunner* bot = ready_.back().Get();
        ready_.pop_back();
        if (!bot || bot->IsDestroying()) continue;
        engine::Transform& t = bot->transform();
        t.SetPosition(position);
        t.SetRotation(engine::Quat(1.f, 0.f, 0.f, 0.f));
        bot->gameObject()->SetActive(true);
        // Drawn where it is placed at once, never swept from where it lay in the pool.
        if (engine::Rigidbody* body = bot->rigidbody.Get()) body->ResetInterpolation();
        return bot;
    }
    return nullptr;
}

void BotPool::Hold(BotRunner& dead) {
    engine::Transform* model = dead._ragdoll.Get();
    if (!dead._birth || !model || model->gameObject()->IsDestroying() || model->parent() != nullptr) return;
    for (const Held& h : held_)
        if (h.bot.Get() == &dead) return;
    engine::Engine::Current().CancelDestroy(model->gameObject());
    held_.push_back({engine::Ref<BotRunner>(&dead), engine::Ref<engine::GameObject>(model->gameObject()),
                     dead._diedAt + BaseRunner::kDetachedModelSeconds});
}

bool BotPool::Return(BotRunner& dead) {
    engine::Transform* model = dead._ragdoll.Get();
    for (size_t i = 0; i < held_.size(); ++i)
        if (held_[i].bot.Get() == &dead) {
            held_[i] = held_.back();
            held_.pop_back();
            break;
        }
    if (!dead._birth || !model || model->gameObject()->IsDestroying() || model->parent() != nullptr) return false;
    engine::Engine& eng = engine::Engine::Current();
    // The model stays as long as it would have: until its death time is up, or a few seconds
    // after the replacement, whichever comes first. Its delayed destroy is this pool's now.
    eng.CancelDestroy(model->gameObject());
    const float now = engine::Time::time();
    const float readyAt =
        std::min(dead._diedAt + BaseRunner::kDetachedModelSeconds, now + kModelAfterReplacementSeconds);
    returning_.push_back(
        {engine::Ref<BotRunner>(&dead), engine::Ref<engine::GameObject>(model->gameObject()), readyAt, false});
    return true;
}

void BotPool::LateUpdate() {
    // Returned bots leave the scene at the end of the frame they were returned in (the routine
    // that returned one is still running on it then).
    for (Returning& r : returning_) {
        if (r.deactivated) continue;
        if (BotRunner* bot = r.bot.Get()) {
            engine::Tweens::KillLinked(bot->gameObject());
            bot->gameObject()->SetActive(false);
        }
        r.deactivated = true;
    }
}

void BotPool::Update() {
    const float now = engine::Time::time();
    // A death effect whose burst is over leaves the scene until the next death takes it.
    for (Effect& e : effects_)
        if (engine::GameObject* fx = e.object.Get(); fx && e.freeAt <= now && fx->activeSelf()) fx->SetActive(false);
    // A held body leaves the scene when its time is up; one whose bot went away goes with it.
    for (size_t i = 0; i < held_.size();) {
        Held& h = held_[i];
        BotRunner* bot = h.bot.Get();
        engine::GameObject* model = h.model.Get();
        if (bot && !bot->IsDestroying() && model && !model->IsDestroying()) {
            if (h.hideAt <= now && model->activeSelf()) model->SetActive(false);
            ++i;
            continue;
        }
        if (model && !model->IsDestroying()) engine::Destroy(model);
        held_[i] = held_.back();
        held_.pop_back();
    }
    for (size_t i = 0; i < returning_.size();) {
        Returning& r = returning_[i];
        if (!r.deactivated || r.readyAt > now) {
            ++i;
            continue;
        }
        BotRunner* bot = r.bot.Get();
        engine::GameObject* model = r.model.Get();
        if (bot && model && !bot->IsDestroying() && !model->IsDestroying()) {
            ReArm(*bot, *model);
            ready_.emplace_back(bot);
        } else {
            // Half of it was taken away (a scene change, a hazard): the rest goes too.
            if (bot) engine::Destroy(bot->gameObject());
            if (model) engine::Destroy(model);
        }
        returning_[i] = returning_.back();
        returning_.pop_back();
    }
}

void BotPool::ReArm(BotRunner& bot, engine::GameObject& model) {
    engine::GameObject& go = *bot.gameObject();
    const std::shared_ptr<const BotBirth> birth = bot._birth;
    const BotBirth& b = *birth;

    // The model: limp no more, back on the bot in its built pose.
    if (auto* cm = model.GetComponent<PlayerCharModel>()) cm->enableRagdol(false, Vec3(0.f));
    if (auto* fall = model.GetComponentInChildren<BotRagdollFall>(true)) fall->ResetFall();
    engine::Tweens::KillLinked(&model);
    model.transform().SetParent(&go.transform(), false);
    // Switched off after lying its time while the replacement waited (the bot is still off, so
    // the model starts with it).
    if (!model.activeSelf()) model.SetActive(true);
    model.transform().SetLocalPosition(b.modelPosition);
    model.transform().SetLocalRotation(b.modelRotation);
    model.transform().SetLocalScale(b.modelScale);
    if (auto* rig = model.GetComponentInChildren<engine::CharacterRig>(true)) rig->ResetBindPose();
    if (auto* anim = model.GetComponentInChildren<PlayerAnimator>(true)) anim->ResetForReuse();

    // The runner: its settings and state as built (a new identity comes with its Start).
    RingBoost::ForgetRunner(bot.Id);
    bot = b.runner;
    bot._birth = birth;
    if (b.hasPath)
        if (auto* path = go.GetComponent<PlayerPathWriter>()) *path = b.path;

    // Its objects.
    go.SetLayer(b.layer);
    if (engine::Rigidbody* body = go.GetComponent<engine::Rigidbody>()) {
        body->SetIsKinematic(b.bodyKinematic);
        body->SetConstraints(b.constraints);
        body->SetDrag(b.drag);
        body->SetAngularDrag(b.angularDrag);
        body->SetVelocity(Vec3(0.f));
        body->SetAngularVelocity(Vec3(0.f));
    }
    ForEachCollider(go, [&](engine::Collider& c, int i) { c.SetEnabled(b.colliderEnabled[static_cast<size_t>(i)]); });
    if (engine::GameObject* label = bot.raceLabel.Get()) label->transform().SetLocalScale(b.labelScale);
    if (engine::GameObject* hint = bot.hitTextTutorial.Get()) hint->SetActive(b.hitTextActive);
    if (engine::GameObject* arrow = bot.hitArrow.Get()) arrow->SetActive(b.hitArrowActive);
    particles_.clear();
    go.GetComponentsInChildren(particles_, true);
    for (engine::ParticleSystem* p : particles_) p->Clear(false);
    particles_.clear();

    // Every component starts again on the next activation, as a new bot's would.
    engine::Engine::Current().RestartComponents(&go);
}

}  // namespace game
