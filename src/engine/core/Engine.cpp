/*
 * Drives the game loop: each frame advances the clocks, runs as many fixed steps as the
 * accumulated time allows, then does the update phases, destroys and scene loads. Components come
 * in through OnComponentAwake and OnComponentEnabled, wait in the newcomer and pending-start
 * lists, and reach the sorted phase lists through MergeNewBehaviours and FlushStarts. Removal only
 * nulls a component's slots, because a phase may be walking them by index; the next merge closes
 * the gaps. Destroy merely marks and queues, while DestroyImmediate does the teardown, so an
 * object destroyed in an update lives until ProcessDestroys.
 */
#include "engine/core/Engine.h"
#include "engine/core/InvokeGuarded.h"

#include <algorithm>
#include <chrono>
#include <iterator>
#include <typeinfo>

#include "engine/core/DrawnPose.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"

namespace engine {
namespace {
// Engines nest like a stack: the constructor saves the engine that was current and the destructor
// puts it back, so a nested engine has to be destroyed before the outer one.
Engine* g_engine = nullptr;

// Read from the steady clock, so a change of the system time cannot turn a phase's duration
// negative.
double NowMs() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// Component callbacks must not take the frame down: an exception is logged like the
// engine's own "unhandled exception" and the frame goes on.
template <class F>
void Guarded(Component* c, const char* what, F&& f) {
    // The description goes in as a callable, so this call itself builds no string for each
    // component and phase.
    InvokeGuarded(std::forward<F>(f),
                  [&] { return std::string(what) + " of " + c->typeName() + " on '" + c->name() + "'"; });
}
// Routines are owned by components: they run while the component lives and its object is
// active, and stop with the object.
RoutineOwnerQueries RoutineOwners() {
    // Each query casts the owner straight to Component without a check, so only components may be
    // registered as routine owners with this scheduler.
    RoutineOwnerQueries q;
    q.objectOf = [](const Object* owner) -> const Object* {
        return static_cast<const Component*>(owner)->gameObject();
    };
    // Asks about the object's active state only, not the component's enabled flag: by this test,
    // disabling a component alone does not hold back its routines.
    q.mayRun = [](const Object* owner) {
        const auto* c = static_cast<const Component*>(owner);
        return c->gameObject() && c->gameObject()->activeInHierarchy();
    };
    q.nameOf = [](const Object* owner) {
        const auto* c = static_cast<const Component*>(owner);
        return c->gameObject() ? c->gameObject()->name : std::string("?");
    };
    return q;
}
}  // namespace

Engine& Engine::Current() {
    ENGINE_ASSERT(g_engine != nullptr, "no Engine exists");
    return *g_engine;
}
bool Engine::HasCurrent() { return g_engine != nullptr; }

Engine::Engine(EngineConfig config) : config_(config), previous_(g_engine) {
    // Set before the members are built, so code run by their constructors can already reach
    // Engine::Current().
    g_engine = this;
    time_.fixedDeltaTime = config.fixedDeltaTime;
    previousTime_ = Time::Attach(&time_);
    routines_ = std::make_unique<RoutineScheduler>(RoutineOwners());
    scenes_ = std::make_unique<SceneManager>();
    // The game's one generator: a seeded engine makes a repeatable run.
    if (config.seed)
        Random::Seed(config.seed);
    else
        Random::SeedFromDevice();
    behaviours_.reserve(1024);
}

Engine::~Engine() {
    // Order matters here. Tearing down a component calls routines_, so the scheduler has to
    // outlive the scenes, and the systems stay until the scenes are gone. The previous clock and
    // engine come back last.
    routines_->StopAll();
    scenes_->UnloadAll();
    scenes_.reset();
    systems_.clear();
    routines_.reset();
    Time::Attach(previousTime_);
    g_engine = previous_;
}

void Engine::SortSystems() {
    // Stable, so systems with equal Order() keep the order in which they were added.
    std::stable_sort(systems_.begin(), systems_.end(),
                     [](const auto& a, const auto& b) { return a->Order() < b->Order(); });
}

void Engine::OnComponentAwake(Component* c) {
    if (c->awoken_) return;
    // Set before the callback, so Awake runs once even if it throws or leads back here. The
    // component is also listed as a newcomer first, so a failed Awake does not keep it out of the
    // phases.
    c->awoken_ = true;
    newBehaviours_.push_back(c);
    Guarded(c, "Awake", [&] { c->Awake(); });
}

void Engine::OnComponentEnabled(Component* c) {
    c->enabledCalled_ = true;
    // A component switched off and on before its Start is queued twice; FlushStarts skips the
    // second entry because started_ is set by then.
    if (!c->started_) pendingStart_.push_back(c);
    Guarded(c, "OnEnable", [&] { c->OnEnable(); });
}

void Engine::OnComponentDisabled(Component* c) {
    // Cleared before the callback, so a destroy that comes later does not deliver OnDisable a
    // second time.
    c->enabledCalled_ = false;
    Guarded(c, "OnDisable", [&] { c->OnDisable(); });
}

// Keeps behaviours_ sorted by (ExecutionOrder, sequence) and derives the three phase lists from
// it. It erases the nulled slots, appends the newcomers still alive, sorts just that tail and
// merges it in.
void Engine::MergeNewBehaviours() {
    if (newBehaviours_.empty() && !behavioursDirty_) return;
    // The nulls go first: the comparison below dereferences both of its arguments, and `kept` has
    // to count live entries only.
    std::erase(behaviours_, nullptr);
    for (auto& list : phaseLists_) std::erase(list, nullptr);
    behavioursDirty_ = false;
    const size_t kept = behaviours_.size();
    for (Component* c : newBehaviours_)
        if (!c->destroyed_) behaviours_.push_back(c);
    newBehaviours_.clear();
    // Only removals: every list is still in order.
    if (behaviours_.size() == kept) return;
    // The list stays sorted from merge to merge (a component's order never changes), so only the
    // newcomers are sorted and then merged in: a race creates and destroys components every few
    // frames, and sorting the whole list each time cost more than all the bots' scans.
    auto before = [](Component* a, Component* b) {
        int oa = a->ExecutionOrder(), ob = b->ExecutionOrder();
        return oa != ob ? oa < ob : a->sequence_ < b->sequence_;
    };
    const auto newcomers = behaviours_.begin() + static_cast<std::ptrdiff_t>(kept);
    std::sort(newcomers, behaviours_.end(), before);
    // The merge is needed only if the first newcomer belongs before the last old entry. With old
    // orders 0, 0, 10 and newcomers 0, 5 it gives 0, 0, 0, 5, 10; with newcomers 10, 20 the
    // appended list is already in order, as newcomers have higher sequence numbers.
    if (kept > 0 && before(*newcomers, *(newcomers - 1))) {
        mergeScratch_.clear();
        mergeScratch_.reserve(behaviours_.size());
        std::merge(behaviours_.begin(), newcomers, newcomers, behaviours_.end(), std::back_inserter(mergeScratch_),
                   before);
        behaviours_.swap(mergeScratch_);
    }
    for (int phase = 0; phase < 3; ++phase) {
        auto& list = phaseLists_[phase];
        list.clear();
        // Phase 0 (fixed) tests bit 1, phase 1 (update) bit 2 and phase 2 (late) bit 4 of
        // phasesWithout_.
        const uint8_t bit = static_cast<uint8_t>(1u << phase);
        for (Component* c : behaviours_)
            if (!(c->phasesWithout_ & bit)) list.push_back(c);
    }
}

void Engine::FlushStarts() {
    MergeNewBehaviours();
    // Starts may enable more components; keep going until none are left that can start.
    while (!pendingStart_.empty()) {
        // The batch and the pending list trade storage, so neither is ever rebuilt. A Start that
        // flushes again (it cannot: Start is never nested) would find the batch in use.
        std::vector<Ref<Component>> batch;
        batch.swap(startBatch_);
        batch.clear();
        // Leaves pendingStart_ empty, so components enabled by a Start collect there for the next
        // round while this batch is walked undisturbed.
        batch.swap(pendingStart_);
        // Sequence numbers are unique, so a plain sort gives the stable order without the
        // temporary buffer a stable sort takes.
        std::sort(batch.begin(), batch.end(), [](const Ref<Component>& a, const Ref<Component>& b) {
            Component* x = a.Get();
            Component* y = b.Get();
            // References whose component is gone sort to the end; two dead ones compare as equal,
            // which keeps the ordering valid for the sort.
            if (!x || !y) return x != nullptr;
            int oa = x->ExecutionOrder(), ob = y->ExecutionOrder();
            return oa != ob ? oa < ob : x->sequence_ < y->sequence_;
        });
        // A round that starts nothing has run no Start that could enable more, so the loop ends.
        bool any = false;
        for (auto& r : batch) {
            Component* c = r.Get();
            if (!c || c->started_ || c->destroyed_) continue;
            if (!c->isActiveAndEnabled()) continue;  // starts when enabled again
            // Set before the call, so a Start that throws is not tried again and a duplicate later
            // in the batch is skipped.
            c->started_ = true;
            any = true;
            Guarded(c, "Start", [&] { c->Start(); });
        }
        batch.clear();
        batch.swap(startBatch_);  // its storage is the next batch's
        // Components awoken by these Starts enter the phase lists now, in time for the phase that
        // follows.
        MergeNewBehaviours();
        if (!any) break;
    }
}

// Calls one phase method on each started, enabled and active component. destroying_ is not tested,
// so a component queued by Destroy keeps getting its calls until ProcessDestroys.
void Engine::RunPhase(void (Component::*method)(), int phase) {
    iterating_ = true;
    auto& list = phaseLists_[phase];
    const uint8_t bit = static_cast<uint8_t>(1u << phase);
    bool thin = false;
    size_t n = list.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = list[i];
        if (!c || !c->started_ || !c->enabled_ || c->destroyed_ || !c->gameObject_->activeInHierarchy()) continue;
        Guarded(c, "update", [&] { (c->*method)(); });
        thin |= (c->phasesWithout_ & bit) != 0;
    }
    iterating_ = false;
    // Done after the walk because erasing inside it would shift the indices. It drops components
    // whose bit for this phase is set once their call has returned; null slots stay for the next
    // merge.
    if (thin) std::erase_if(list, [bit](Component* c) { return c && (c->phasesWithout_ & bit); });
}

void Engine::Frame(float realDelta) {
    if (realDelta < 0.f) realDelta = 0.f;
    inFrame_ = true;
    auto& t = time_;
    t.frameCount++;
    t.unscaledDeltaTime = realDelta;
    t.unscaledTime += realDelta;
    t.realtimeSinceStartup += realDelta;
    // The cap and the scale touch game time only. With a maximum of 0.1 and a timeScale of 0.5, a
    // frame of 0.4 s adds 0.4 to unscaledTime but 0.05 to time.
    float scaled = std::min(realDelta, t.maximumDeltaTime) * t.timeScale;
    t.frameDeltaTime = scaled;
    t.deltaTime = scaled;
    t.time += scaled;

    ForEachSystem([&](EngineSystem& s) { s.OnFrameBegin(); });
    FlushStarts();

    double t0 = NowMs();
    t.fixedAccumulator += scaled;
    // Anything moved since the last step (a teleport from an update) is drawn where it is now.
    DrawnPose::BeginFixedSteps();
    int steps = 0;
    // With steps of 0.02, an accumulator of 0.05 gives two steps and leaves 0.01 for later frames.
    // The small tolerance keeps rounding from delaying a step that is due, and the test for a
    // positive step length prevents an endless loop.
    while (t.fixedAccumulator + 1e-9 >= t.fixedDeltaTime && t.fixedDeltaTime > 0.f) {
        if (steps >= t.maxFixedStepsPerFrame) {
            t.fixedAccumulator = 0.0;  // drop what a slow frame cannot catch up
            break;
        }
        t.fixedAccumulator -= t.fixedDeltaTime;
        ++steps;
        t.inFixedTimeStep = true;
        // Code run inside the step reads the step's length as deltaTime; the frame's value is put
        // back at the end of the step.
        t.deltaTime = t.fixedDeltaTime;
        t.fixedTime += t.fixedDeltaTime;
        t.fixedStepCount++;
        // Components made by an earlier step of this frame get their Start before their first
        // FixedUpdate.
        FlushStarts();
        RunPhase(&Component::FixedUpdate, 0);
        routines_->ResumeFixedStep();
        ForEachSystem([&](EngineSystem& s) { s.OnFixedAfterRoutines(t.fixedDeltaTime); });
        // Physics comes after FixedUpdate, routines and the fixed tweens, so it steps from the
        // movement they made in this same step.
        ForEachSystem([&](EngineSystem& s) { s.OnPhysicsStep(t.fixedDeltaTime); });
        DrawnPose::EndFixedStep();
        t.inFixedTimeStep = false;
        t.deltaTime = scaled;
    }
    double t1 = NowMs();

    // Whatever the fixed steps created or enabled is started before its first Update.
    FlushStarts();
    RunPhase(&Component::Update, 1);
    routines_->ResumeUpdate();
    ForEachSystem([&](EngineSystem& s) { s.OnUpdateAfterRoutines(scaled); });
    RunPhase(&Component::LateUpdate, 2);
    ForEachSystem([&](EngineSystem& s) { s.OnAfterLateUpdate(); });
    routines_->ResumeEndOfFrame();
    // Destroys wait until LateUpdate and the end-of-frame routines are over, so those can still
    // use objects destroyed earlier in the frame. Scene loads follow once the queues are empty.
    ProcessDestroys();
    scenes_->ProcessLoads();
    MergeNewBehaviours();
    ForEachSystem([&](EngineSystem& s) { s.OnEndOfFrame(); });
    double t2 = NowMs();
    // t0 is taken after OnFrameBegin and the first FlushStarts, so neither of these two times
    // includes them.
    lastFrameTimes.fixedMs = t1 - t0;
    lastFrameTimes.updateMs = t2 - t1;
    inFrame_ = false;
}

void Engine::RunFrames(int frames, float frameSeconds) {
    // The quit flag is read between frames, so the frame that requests it still runs to its end.
    for (int i = 0; i < frames && !quitRequested_; ++i) Frame(frameSeconds);
}

void Engine::Render() {
    double t0 = NowMs();
    ForEachSystem([&](EngineSystem& s) { s.OnRender(); });
    lastFrameTimes.renderMs = NowMs() - t0;
}

void Engine::Destroy(GameObject* go, float delay) {
    if (!go || go->destroying_) return;
    if (delay > 0.f) {
        // A delayed destroy does not mark the object yet, so it can still be cancelled or
        // destroyed sooner. The due time is on the scaled clock: at a timeScale of 0 it never
        // arrives.
        delayed_.push_back({Ref<Object>(go), false, time_.time + delay});
        return;
    }
    // Recursive rather than with a stack vector: a destroy in a race (a collected coin, a spent
    // effect) takes no heap memory.
    struct Walk {
        static void Tree(GameObject& g) {
            // The whole tree is marked at once, so searches skip it from now on and a later
            // Destroy of a child returns early. Only the root is queued, as its teardown takes the
            // children along.
            g.destroying_ = true;
            for (auto& c : g.components_) c->destroying_ = true;
            for (Transform* ch : g.transform().children()) Tree(*ch->gameObject());
        }
    };
    Walk::Tree(*go);
    destroyObjects_.push_back(go);
}

// Reaches only delayed entries; an object already marked and queued for the end of this frame is
// not brought back.
int Engine::CancelDestroy(const Object* object) {
    if (!object) return 0;
    const size_t before = delayed_.size();
    std::erase_if(delayed_, [object](const DelayedDestroy& d) { return d.object.Get() == object; });
    return static_cast<int>(before - delayed_.size());
}

void Engine::RestartComponents(GameObject* root) {
    if (!root || root->destroying_) return;
    ENGINE_ASSERT(!root->activeInHierarchy(), "RestartComponents needs an inactive tree");
    // Recursive rather than with a stack vector: re-arming takes no heap memory.
    struct Walk {
        static void Tree(GameObject& go) {
            // OnComponentEnabled queues any component whose started_ is false, so clearing the
            // flag is enough. In an active tree the components would drop out of the phases
            // instead, with no new enable to queue them.
            for (auto& c : go.components_) c->started_ = false;
            for (Transform* ch : go.transform().children()) Tree(*ch->gameObject());
        }
    };
    Walk::Tree(*root);
}

void Engine::RenewComponents(GameObject* root) {
    if (!root || root->destroying_) return;
    ENGINE_ASSERT(!root->activeInHierarchy(), "RenewComponents needs an inactive tree");
    renewScratch_.clear();
    struct Walk {
        static void Tree(GameObject& go, std::vector<Component*>& out) {
            for (auto& c : go.components_)
                if (!c->destroyed_) out.push_back(c.get());
            for (Transform* ch : go.transform().children()) Tree(*ch->gameObject(), out);
        }
    };
    Walk::Tree(*root, renewScratch_);
    std::sort(renewScratch_.begin(), renewScratch_.end(),
              [](const Component* a, const Component* b) { return a->sequence_ < b->sequence_; });
    for (Component* c : renewScratch_) {
        // Going through them in their old order keeps their relative order. With the counter at
        // 20, components numbered 4, 9 and 7 become 21, 23 and 22.
        c->sequence_ = NextSequence();
        // A component not yet awoken is in none of the lists; OnComponentAwake will add it under
        // its new number.
        if (!c->awoken_) continue;
        // Out of the sorted lists and back in as a newcomer, merged at its new place.
        if (auto it = std::find(behaviours_.begin(), behaviours_.end(), c); it != behaviours_.end()) *it = nullptr;
        for (auto& list : phaseLists_)
            if (auto at = std::find(list.begin(), list.end(), c); at != list.end()) *at = nullptr;
        // One still waiting among the newcomers must not be listed twice, or it would run twice in
        // each phase.
        if (std::find(newBehaviours_.begin(), newBehaviours_.end(), c) == newBehaviours_.end())
            newBehaviours_.push_back(c);
    }
    behavioursDirty_ = true;
}

void Engine::Destroy(Component* c, float delay) {
    if (!c || c->destroying_) return;
    if (delay > 0.f) {
        delayed_.push_back({Ref<Object>(c), true, time_.time + delay});
        return;
    }
    c->destroying_ = true;
    destroyComponents_.push_back(c);
}

// Ends a component's life without freeing it: OnDisable if it is still owed, OnDestroy only if
// Awake was reached, then its routines and list entries. The caller releases the memory.
// pendingStart_ needs no cleanup, since FlushStarts checks each reference there.
void Engine::DestroyComponentNow(Component* c) {
    if (c->destroyed_) return;
    if (c->enabledCalled_) OnComponentDisabled(c);
    c->destroying_ = true;
    if (c->awoken_) Guarded(c, "OnDestroy", [&] { c->OnDestroy(); });
    c->destroyed_ = true;
    routines_->StopAllOwnedBy(c);
    auto it = std::find(behaviours_.begin(), behaviours_.end(), c);
    if (it != behaviours_.end()) *it = nullptr;
    for (auto& list : phaseLists_)
        if (auto at = std::find(list.begin(), list.end(), c); at != list.end()) *at = nullptr;
    std::erase(newBehaviours_, c);
    behavioursDirty_ = true;
}

void Engine::DestroyImmediate(Component* c) {
    if (!c || c->destroyed_) return;
    GameObject* go = c->gameObject_;
    DestroyComponentNow(c);
    auto& list = go->components_;
    // Looked up after the callbacks have run, because they may have changed the object's component
    // list.
    auto it = std::find_if(list.begin(), list.end(), [c](auto& p) { return p.get() == c; });
    if (it != list.end()) list.erase(it);
}

void Engine::DestroyImmediate(GameObject* go) {
    if (!go) return;
    // Objects are destroyed every few frames of a race (a coin's effect, a wreck): the walk's
    // lists are kept from one destroy to the next.
    std::vector<GameObject*> tree = std::move(destroyTree_);
    std::vector<Transform*> stack = std::move(destroyStack_);
    tree.clear();
    stack.clear();
    stack.push_back(&go->transform());
    while (!stack.empty()) {
        Transform* tr = stack.back();
        stack.pop_back();
        tree.push_back(tr->gameObject());
        for (Transform* ch : tr->children()) stack.push_back(ch);
    }
    // The whole tree gets its OnDisable before any component in it gets OnDestroy.
    for (GameObject* o : tree) {
        o->destroying_ = true;
        for (auto& c : o->components_)
            if (c->enabledCalled_) OnComponentDisabled(c.get());
    }
    for (GameObject* o : tree) {
        routines_->StopAllOnObject(o);
        for (auto& c : o->components_) DestroyComponentNow(c.get());
    }
    if (Transform* p = go->transform().parent()) p->DetachChild(&go->transform());
    // Each ancestor's physicsBelow_ includes this subtree's count, so with 3 here every ancestor
    // loses 3. The loop climbs through parent_, so it has to run before that is cleared.
    if (int below = go->transform().physicsBelow_; below > 0)
        for (Transform* p = go->transform().parent_; p; p = p->parent_) p->physicsBelow_ -= below;
    go->transform().parent_ = nullptr;
    // Children first so no object outlives its parent.
    for (auto it = tree.rbegin(); it != tree.rend(); ++it) {
        GameObject* o = *it;
        auto owned = o->scene_->Release(o);
        // The children were released earlier in this loop, so these pointers are stale and must be
        // dropped before the transform itself goes.
        owned->transform().children_.clear();
        owned.reset();
    }
    tree.clear();
    destroyTree_ = std::move(tree);
    destroyStack_ = std::move(stack);
}

void Engine::ProcessDestroys() {
    if (!delayed_.empty()) {
        // The due ones move to reused storage, the rest stay in place (in order).
        auto& due = dueDestroys_;
        due.clear();
        size_t kept = 0;
        // With due times 1, 5 and 2 at time 3, the first and last move to `due` and 5 slides down
        // to the front.
        for (auto& d : delayed_) {
            if (d.at <= time_.time)
                due.push_back(std::move(d));
            else
                delayed_[kept++] = std::move(d);
        }
        delayed_.resize(kept);
        for (auto& d : due) {
            // The object may have been destroyed by other means while the delay ran, in which case
            // the entry is dropped.
            Object* o = d.object.Get();
            if (!o) continue;
            if (d.isComponent)
                Destroy(static_cast<Component*>(o));
            else
                Destroy(static_cast<GameObject*>(o));
        }
    }
    // OnDisable and OnDestroy may queue further destroys, so this repeats until both queues are
    // empty and those go in the same frame. Each queue is moved out first, so callbacks never
    // append to the list being walked.
    while (!destroyComponents_.empty() || !destroyObjects_.empty()) {
        auto comps = std::move(destroyComponents_);
        destroyComponents_.clear();
        for (auto& r : comps)
            if (Component* c = r.Get()) DestroyImmediate(c);
        auto objs = std::move(destroyObjects_);
        destroyObjects_.clear();
        for (auto& r : objs)
            if (GameObject* g = r.Get()) DestroyImmediate(g);
    }
}

void Engine::ActivateTree(GameObject* root) {
    std::vector<GameObject*> order;
    std::vector<Transform*> stack{&root->transform()};
    while (!stack.empty()) {
        Transform* tr = stack.back();
        stack.pop_back();
        order.push_back(tr->gameObject());
        auto& ch = tr->children();
        // Pushed in reverse so that the first child is popped first: `order` lists parents before
        // children and siblings in their own order.
        for (auto it = ch.rbegin(); it != ch.rend(); ++it) stack.push_back(*it);
    }
    // Cleared over the whole tree before any component is activated, so no callback meets a
    // half-suspended tree.
    for (GameObject* go : order) go->suspended_ = false;
    bool parentActive =
        root->transform().parent() ? root->transform().parent()->gameObject()->activeInHierarchy() : true;
    std::vector<GameObject*> changed;
    root->CollectActiveChanges(parentActive, changed);
    // Checked again for each object, since activating an earlier one may have deactivated or
    // destroyed it.
    for (GameObject* go : order)
        if (go->activeInHierarchy() && !go->destroying_) go->ActivateComponents();
}

void Engine::BroadcastFocus(bool focused) {
    ForEachComponent([&](Component* c) { Guarded(c, "OnApplicationFocus", [&] { c->OnApplicationFocus(focused); }); });
}

void Engine::BroadcastPause(bool paused) {
    ForEachComponent([&](Component* c) { Guarded(c, "OnApplicationPause", [&] { c->OnApplicationPause(paused); }); });
}

void Engine::ForEachComponent(const std::function<void(Component*)>& fn) {
    MergeNewBehaviours();
    // Walks a copy because a callback may cause a merge that rearranges behaviours_. Components
    // awoken during the walk are not visited.
    std::vector<Component*> list = behaviours_;
    for (Component* c : list)
        if (c && !c->destroyed_ && c->isActiveAndEnabled()) fn(c);
}

namespace detail {
// Visits the active scene, then the persistent one. A callback that returns false ends the whole
// search, not just the current scene.
void ForEachObject(bool includeInactive, const std::function<bool(GameObject*)>& fn) {
    auto& sm = Engine::Current().scenes();
    for (Scene* s : {&sm.activeScene(), &sm.persistentScene()}) {
        // Copy: the callback may create objects.
        std::vector<GameObject*> list;
        list.reserve(s->objects().size());
        for (auto& o : s->objects()) list.push_back(o.get());
        for (GameObject* go : list) {
            if (go->IsDestroying()) continue;
            if (!includeInactive && !go->activeInHierarchy()) continue;
            if (!fn(go)) return;
        }
    }
}
}  // namespace detail

// Returns the first match among active objects, or null; the active scene wins over the persistent
// one. It scans the objects on every call, so a result needed each frame is better kept.
GameObject* FindWithTag(std::string_view tag) {
    GameObject* found = nullptr;
    detail::ForEachObject(false, [&](GameObject* go) {
        if (go->CompareTag(tag)) {
            found = go;
            return false;
        }
        return true;
    });
    return found;
}

std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag) {
    std::vector<GameObject*> out;
    detail::ForEachObject(false, [&](GameObject* go) {
        if (go->CompareTag(tag)) out.push_back(go);
        return true;
    });
    return out;
}

GameObject* FindGameObject(std::string_view name) {
    GameObject* found = nullptr;
    detail::ForEachObject(false, [&](GameObject* go) {
        if (go->name == name) {
            found = go;
            return false;
        }
        return true;
    });
    return found;
}

}  // namespace engine
