// The engine runtime: clocks, the frame, the behaviour lists, routines, scenes and systems.
// One Engine exists at a time (tests make their own); Engine::Current() reaches it.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/InvokeGuarded.h"
#include "engine/core/SceneManager.h"
#include "engine/routine/RoutineScheduler.h"
#include "engine/time/Time.h"

namespace engine {

// A module hooked into the frame. Hooks run in ascending Order().
class EngineSystem {
public:
    virtual ~EngineSystem() = default;
    virtual int Order() const { return 0; }
    virtual void OnFrameBegin() {}                       // input and UI events
    virtual void OnFixedAfterRoutines(float fixedDt) {}  // fixed-step tweens
    virtual void OnPhysicsStep(float fixedDt) {}         // physics step and its callbacks
    virtual void OnUpdateAfterRoutines(float dt) {}      // frame tweens
    virtual void OnAfterLateUpdate() {}                  // batched queries, recorders
    virtual void OnEndOfFrame() {}
    virtual void OnRender() {}
    virtual void OnSceneUnloading(Scene&) {}
    virtual void OnSceneLoaded(Scene&) {}
};

struct EngineConfig {
    bool headless = true;
    float fixedDeltaTime = 0.02f;
    uint64_t seed = 0;  // 0: random seed
};

struct FramePhaseTimes {
    double fixedMs = 0, updateMs = 0, renderMs = 0;
};

class Engine {
public:
    explicit Engine(EngineConfig config = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine& Current();
    static bool HasCurrent();

    const EngineConfig& config() const { return config_; }
    TimeState& time() { return time_; }
    RoutineScheduler& routines() { return *routines_; }
    SceneManager& scenes() { return *scenes_; }

    // One frame of the given real (or virtual) length.
    void Frame(float realDeltaSeconds);
    // Runs frames of a fixed virtual length (tests and headless runs).
    void RunFrames(int frames, float frameSeconds = 1.f / 60.f);
    void Render();
    bool inFrame() const { return inFrame_; }

    template <class T, class... A>
    T& AddSystem(A&&... a) {
        auto p = std::make_unique<T>(std::forward<A>(a)...);
        T& ref = *p;
        systems_.push_back(std::move(p));
        // A system made inside a hook (created lazily by its first user) joins the order
        // once the current hook pass is over.
        if (systemPasses_ == 0)
            SortSystems();
        else
            systemsAddedInPass_ = true;
        return ref;
    }
    template <class T>
    T* GetSystem() const {
        for (auto& s : systems_)
            if (auto* t = dynamic_cast<T*>(s.get())) return t;
        return nullptr;
    }

    // Destroy at the end of the frame, or after `delay` game seconds.
    void Destroy(GameObject* go, float delay = 0.f);
    void Destroy(Component* c, float delay = 0.f);
    void DestroyImmediate(GameObject* go);
    void DestroyImmediate(Component* c);
    // Drops the delayed destroys still waiting for `object` (an object kept for reuse after
    // all). Returns how many there were.
    int CancelDestroy(const Object* object);
    // Marks every component of the inactive tree under `root` as not started, so each runs its
    // Start again when the tree is next activated, as a fresh instance would: an object taken
    // back for reuse is re-armed in place instead of rebuilt. Awake is not run again.
    void RestartComponents(GameObject* root);
    // Gives every component of the inactive tree under `root` new sequence numbers, in the order
    // they had, after every component made so far: the tree then runs in each phase where an
    // instance made now would, after the components already there (an object built ahead of
    // time and taken later keeps the update order of one made when it is taken). Takes no heap
    // memory once it has renewed a tree of that size.
    void RenewComponents(GameObject* root);

    // Application events from the platform, delivered to every active component.
    void BroadcastFocus(bool focused);
    void BroadcastPause(bool paused);

    void RequestQuit(int code = 0) {
        quitRequested_ = true;
        exitCode_ = code;
    }
    bool quitRequested() const { return quitRequested_; }
    int exitCode() const { return exitCode_; }

    FramePhaseTimes lastFrameTimes;
    // Instantiation during the build of a template waits for this to finish the tree.
    void ActivateTree(GameObject* root);

    // Internal: component lifecycle plumbing.
    void OnComponentAwake(Component* c);
    void OnComponentEnabled(Component* c);
    void OnComponentDisabled(Component* c);
    void ForEachComponent(const std::function<void(Component*)>& fn);
    uint64_t NextSequence() { return ++sequence_; }

private:
    void SortSystems();
    template <class F>
    void ForEachSystem(F&& f) {
        ++systemPasses_;
        const size_t n = systems_.size();  // systems added during the pass wait for the next
        // A hook that throws (a click handler inside the UI's event pass, say) is logged and the
        // pass goes on, so the pass count always comes back down.
        for (size_t i = 0; i < n; ++i) InvokeGuarded([&] { f(*systems_[i]); }, "in an engine system hook");
        if (--systemPasses_ == 0 && systemsAddedInPass_) {
            systemsAddedInPass_ = false;
            SortSystems();
        }
    }
    int systemPasses_ = 0;
    bool systemsAddedInPass_ = false;
    void FlushStarts();
    void MergeNewBehaviours();
    void RunPhase(void (Component::*method)(), int phase);
    void ProcessDestroys();
    void DestroyComponentNow(Component* c);

    EngineConfig config_;
    TimeState time_;
    TimeState* previousTime_ = nullptr;
    std::unique_ptr<RoutineScheduler> routines_;
    std::unique_ptr<SceneManager> scenes_;
    std::vector<std::unique_ptr<EngineSystem>> systems_;

    std::vector<Component*> behaviours_;     // sorted by (ExecutionOrder, sequence); null = removed
    std::vector<Component*> newBehaviours_;  // awoken since the last merge
    // Per phase (fixed, update, late): behaviours_ less the components known to have nothing to
    // do in it, in the same order; rebuilt with every merge, thinned after each run of the phase.
    std::vector<Component*> phaseLists_[3];
    std::vector<Component*> renewScratch_;  // RenewComponents' list of the tree, kept for its storage
    std::vector<Component*> mergeScratch_;  // the merge's second buffer, kept for its storage
    std::vector<Ref<Component>> pendingStart_;
    std::vector<Ref<Component>> startBatch_;  // scratch of FlushStarts (its storage kept)
    struct DelayedDestroy {
        Ref<Object> object;
        bool isComponent;
        double at;
    };
    std::vector<DelayedDestroy> delayed_;
    std::vector<DelayedDestroy> dueDestroys_;  // scratch of ProcessDestroys
    // Scratch of DestroyImmediate (a destroy inside a destroy's callbacks makes its own).
    std::vector<GameObject*> destroyTree_;
    std::vector<Transform*> destroyStack_;
    std::vector<Ref<GameObject>> destroyObjects_;
    std::vector<Ref<Component>> destroyComponents_;
    uint64_t sequence_ = 0;
    bool inFrame_ = false;
    bool iterating_ = false;
    bool behavioursDirty_ = false;
    bool quitRequested_ = false;
    int exitCode_ = 0;
    Engine* previous_ = nullptr;
};

// Unity-style free functions on the current engine.
inline void Destroy(GameObject* go, float delay = 0.f) {
    if (go) Engine::Current().Destroy(go, delay);
}
inline void Destroy(Component* c, float delay = 0.f) {
    if (c) Engine::Current().Destroy(c, delay);
}
inline void DestroyImmediate(GameObject* go) {
    if (go) Engine::Current().DestroyImmediate(go);
}
void DontDestroyOnLoad(GameObject* go);
GameObject* FindWithTag(std::string_view tag);
std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag);
GameObject* FindGameObject(std::string_view name);

namespace detail {
void ForEachObject(bool includeInactive, const std::function<bool(GameObject*)>& fn);
}

template <class T>
T* FindObjectOfType(bool includeInactive = false) {
    T* found = nullptr;
    detail::ForEachObject(includeInactive, [&](GameObject* go) {
        for (auto& c : go->components())
            if (auto* t = dynamic_cast<T*>(c.get()); t && !t->IsDestroying()) {
                if (!includeInactive && !t->enabled()) continue;
                found = t;
                return false;
            }
        return true;
    });
    return found;
}

template <class T>
std::vector<T*> FindObjectsOfType(bool includeInactive = false) {
    std::vector<T*> out;
    detail::ForEachObject(includeInactive, [&](GameObject* go) {
        for (auto& c : go->components())
            if (auto* t = dynamic_cast<T*>(c.get()); t && !t->IsDestroying()) {
                if (!includeInactive && !t->enabled()) continue;
                out.push_back(t);
            }
        return true;
    });
    return out;
}

}  // namespace engine
