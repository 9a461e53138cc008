#include <gtest/gtest.h>

#include <stdexcept>

#include "Recorder.h"
#include "engine/core/Log.h"

using namespace engine;

TEST(Lifecycle, OrderAcrossTheFirstFrames) {
    CallLog log;  // outlives the engine, whose teardown still logs
    Engine eng;
    GameObject* go = GameObject::Create("A");
    AddRecorder(go, log, "a");
    // Awake and OnEnable run at once; Start waits for the frame.
    EXPECT_EQ(log.calls, (std::vector<std::string>{"a.Awake", "a.OnEnable"}));
    eng.Frame(0.02f);  // exactly one fixed step
    EXPECT_EQ(log.calls, (std::vector<std::string>{"a.Awake", "a.OnEnable", "a.Start", "a.FixedUpdate", "a.Update",
                                                   "a.LateUpdate"}));
    log.calls.clear();
    eng.Destroy(go);
    eng.Frame(0.f);  // no fixed step at zero length
    EXPECT_EQ(log.calls, (std::vector<std::string>{"a.Update", "a.LateUpdate", "a.OnDisable", "a.OnDestroy"}));
}

TEST(Lifecycle, ExecutionOrderDecidesEveryPhase) {
    CallLog log;  // outlives the engine, whose teardown still logs
    Engine eng;
    AddRecorder(GameObject::Create("late"), log, "late", 10);
    AddRecorder(GameObject::Create("early"), log, "early", -5);
    AddRecorder(GameObject::Create("mid"), log, "mid", 0);
    log.calls.clear();
    eng.Frame(0.f);
    std::vector<std::string> starts, updates;
    for (auto& c : log.calls) {
        if (c.ends_with(".Start")) starts.push_back(c);
        if (c.ends_with(".Update")) updates.push_back(c);
    }
    EXPECT_EQ(starts, (std::vector<std::string>{"early.Start", "mid.Start", "late.Start"}));
    EXPECT_EQ(updates, (std::vector<std::string>{"early.Update", "mid.Update", "late.Update"}));

    // Joining a running list, newcomers take their places by order, then by creation among equals;
    // one destroyed in the same frame leaves no gap.
    GameObject* gone = GameObject::Create("gone");
    AddRecorder(gone, log, "gone", 0);
    AddRecorder(GameObject::Create("mid2"), log, "mid2", 0);
    AddRecorder(GameObject::Create("first"), log, "first", -20);
    AddRecorder(GameObject::Create("last"), log, "last", 30);
    eng.DestroyImmediate(gone);
    log.calls.clear();
    eng.Frame(0.f);
    updates.clear();
    for (auto& c : log.calls)
        if (c.ends_with(".Update")) updates.push_back(c);
    EXPECT_EQ(updates, (std::vector<std::string>{"first.Update", "early.Update", "mid.Update", "mid2.Update",
                                                 "late.Update", "last.Update"}));
}

TEST(Lifecycle, ObjectInstantiatedDuringUpdateStartsNextFrame) {
    CallLog log;  // outlives the engine, whose teardown still logs
    Engine eng;
    GameObject* spawner = GameObject::Create("spawner");
    Recorder* r = AddRecorder(spawner, log, "spawner");
    r->logUpdates = false;
    bool spawned = false;
    r->onUpdate = [&](Recorder&) {
        if (spawned) return;
        spawned = true;
        AddRecorder(GameObject::Create("child"), log, "child");
    };
    log.calls.clear();
    eng.Frame(0.f);
    // Created mid-frame: woken at once, but no Update before its Start.
    EXPECT_EQ(log.calls, (std::vector<std::string>{"spawner.Start", "child.Awake", "child.OnEnable"}));
    log.calls.clear();
    eng.Frame(0.02f);
    EXPECT_EQ(log.calls,
              (std::vector<std::string>{"child.Start", "child.FixedUpdate", "child.Update", "child.LateUpdate"}));
}

TEST(Lifecycle, InactiveObjectsWaitForActivation) {
    CallLog log;  // outlives the engine, whose teardown still logs
    Engine eng;
    GameObject* parent = GameObject::Create("parent");
    GameObject* child = GameObject::Create("child", &parent->transform());
    parent->SetActive(false);
    EXPECT_FALSE(child->activeInHierarchy());
    EXPECT_TRUE(child->activeSelf());
    AddRecorder(child, log, "c");
    eng.Frame(0.02f);
    EXPECT_TRUE(log.calls.empty()) << "no call may reach a component on an inactive object";
    parent->SetActive(true);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"c.Awake", "c.OnEnable"}));
    eng.Frame(0.f);
    EXPECT_EQ(log.Count("c.Start"), 1);
    log.calls.clear();
    parent->SetActive(false);
    parent->SetActive(true);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"c.OnDisable", "c.OnEnable"}));
}

TEST(Lifecycle, DisabledComponentSkipsUpdatesButKeepsItsObject) {
    CallLog log;  // outlives the engine, whose teardown still logs
    Engine eng;
    Recorder* r = AddRecorder(GameObject::Create("x"), log, "x");
    eng.Frame(0.f);
    r->SetEnabled(false);
    log.calls.clear();
    eng.Frame(0.02f);
    EXPECT_EQ(log.calls, (std::vector<std::string>{}));
    r->SetEnabled(true);
    eng.Frame(0.f);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"x.OnEnable", "x.Update", "x.LateUpdate"}));
}

TEST(Lifecycle, ComponentCreatedDisabledStartsWhenFirstEnabled) {
    CallLog log;  // outlives the engine, whose teardown still logs
    Engine eng;
    auto rec = std::make_unique<Recorder>();
    rec->log = &log;
    rec->who = "d";
    rec->SetEnabled(false);
    Recorder* r = static_cast<Recorder*>(GameObject::Create("d")->AddComponentInstance(std::move(rec)));
    eng.RunFrames(2);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"d.Awake"}));
    r->SetEnabled(true);
    eng.Frame(0.f);
    EXPECT_EQ(log.IndexOf("d.Start") + 1, log.IndexOf("d.Update"));
}

TEST(Lifecycle, ExceptionInUpdateIsLoggedAndTheFrameGoesOn) {
    CallLog log;  // outlives the engine, whose teardown still logs
    Engine eng;
    Recorder* bad = AddRecorder(GameObject::Create("bad"), log, "bad", -1);
    bad->onUpdate = [](Recorder&) { throw std::runtime_error("boom"); };
    AddRecorder(GameObject::Create("good"), log, "good", 1);
    std::vector<std::string> exceptions;
    int hook = Log::AddHook([&](LogLevel l, std::string_view m) {
        if (l == LogLevel::Exception) exceptions.emplace_back(m);
    });
    Log::SetQuiet(true);
    eng.Frame(0.f);
    Log::SetQuiet(false);
    Log::RemoveHook(hook);
    EXPECT_EQ(log.Count("good.Update"), 1);
    ASSERT_EQ(exceptions.size(), 1u);
    EXPECT_NE(exceptions[0].find("boom"), std::string::npos);
}

namespace {
struct CountingSystem : EngineSystem {
    int order;
    std::vector<std::string>* trace;
    std::string name;
    CountingSystem(int o, std::vector<std::string>* t, std::string n) : order(o), trace(t), name(std::move(n)) {}
    int Order() const override { return order; }
    void OnEndOfFrame() override { trace->push_back(name); }
};
struct SpawningSystem : CountingSystem {
    using CountingSystem::CountingSystem;
    void OnEndOfFrame() override {
        CountingSystem::OnEndOfFrame();
        if (trace->size() == 1) Engine::Current().AddSystem<CountingSystem>(-10, trace, "lazy");
    }
};
// A system hook that throws is logged and the frame carries on; the engine leaves its hook pass,
// so a system added afterwards is sorted into place at once.
struct ThrowingSystem : EngineSystem {
    int calls = 0;
    void OnFrameBegin() override {
        ++calls;
        throw std::runtime_error("hook failed");
    }
};
struct OrderedSystem : EngineSystem {
    OrderedSystem(int order, std::vector<int>& log) : order_(order), log_(log) {}
    int Order() const override { return order_; }
    void OnEndOfFrame() override { log_.push_back(order_); }
    int order_;
    std::vector<int>& log_;
};

TEST(Lifecycle, ThrowingSystemHookIsLoggedAndTheFrameGoesOn) {
    Engine eng;
    int exceptions = 0;
    int hook = Log::AddHook([&](LogLevel level, std::string_view) { exceptions += level == LogLevel::Exception; });
    auto& thrower = eng.AddSystem<ThrowingSystem>();
    std::vector<int> ends;
    eng.AddSystem<OrderedSystem>(5, ends);
    eng.RunFrames(2);
    EXPECT_EQ(thrower.calls, 2);
    EXPECT_EQ(exceptions, 2);
    EXPECT_EQ(ends, (std::vector<int>{5, 5})) << "later hooks of the same frame still ran";
    ends.clear();
    eng.AddSystem<OrderedSystem>(-5, ends);
    eng.RunFrames(1);
    EXPECT_EQ(ends, (std::vector<int>{-5, 5}));
    Log::RemoveHook(hook);
}

}  // namespace

TEST(Systems, OneMadeInsideAHookJoinsTheOrderAfterThePass) {
    Engine eng;
    std::vector<std::string> trace;
    eng.AddSystem<CountingSystem>(5, &trace, "late");
    eng.AddSystem<SpawningSystem>(0, &trace, "spawner");
    eng.Frame(0.f);
    // The new system does not run in the pass that made it, then runs first by its order.
    EXPECT_EQ(trace, (std::vector<std::string>{"spawner", "late"}));
    trace.clear();
    eng.Frame(0.f);
    EXPECT_EQ(trace, (std::vector<std::string>{"lazy", "spawner", "late"}));
}

TEST(Lifecycle, RestartedTreeStartsAgainOnItsNextActivationAndKeepsItsDelayedDestroyOnlyIfNotCancelled) {
    CallLog log;
    Engine eng;
    GameObject* root = GameObject::Create("root");
    GameObject* child = GameObject::Create("child", &root->transform());
    AddRecorder(root, log, "r");
    AddRecorder(child, log, "c");
    eng.Frame(0.f);
    ASSERT_EQ(log.Count("r.Start"), 1);
    root->SetActive(false);
    eng.RestartComponents(root);
    log.calls.clear();
    root->SetActive(true);
    eng.Frame(0.f);
    // Re-armed in place: enabled and started again, never awoken again.
    EXPECT_EQ(log.Count("r.Awake") + log.Count("c.Awake"), 0);
    EXPECT_EQ(log.Count("r.OnEnable"), 1);
    EXPECT_EQ(log.Count("r.Start"), 1);
    EXPECT_EQ(log.Count("c.Start"), 1);
    EXPECT_LT(log.IndexOf("r.OnEnable"), log.IndexOf("r.Start"));
    // Without a restart, a reactivation only enables.
    root->SetActive(false);
    log.calls.clear();
    root->SetActive(true);
    eng.Frame(0.f);
    EXPECT_EQ(log.Count("r.Start"), 0);

    // A delayed destroy taken back leaves the object; another object's stays.
    GameObject* kept = GameObject::Create("kept");
    GameObject* gone = GameObject::Create("gone");
    Ref<GameObject> keptRef(kept), goneRef(gone);
    Destroy(kept, 0.05f);
    Destroy(gone, 0.05f);
    EXPECT_EQ(eng.CancelDestroy(kept), 1);
    EXPECT_EQ(eng.CancelDestroy(kept), 0);
    eng.RunFrames(10, 0.02f);
    EXPECT_TRUE(keptRef);
    EXPECT_FALSE(goneRef);
}

// A tree built ahead of time and renewed when it is taken updates where a tree made then would:
// after the components made before it was taken, still in its own order, and before those of
// another execution order that follow; without the renewal it keeps its early place.
TEST(Lifecycle, ARenewedTreeUpdatesAsOneMadeWhenItIsTaken) {
    for (bool renew : {true, false}) {
        SCOPED_TRACE(renew ? "renewed" : "kept");
        CallLog log;
        Engine eng;
        AddRecorder(GameObject::Create("first"), log, "a");
        GameObject* kept = GameObject::Create("kept");
        GameObject* child = GameObject::Create("child", &kept->transform());
        AddRecorder(kept, log, "k");
        AddRecorder(child, log, "kc");
        AddRecorder(GameObject::Create("late"), log, "z", 5);
        kept->SetActive(false);
        eng.Frame(0.f);
        AddRecorder(GameObject::Create("later"), log, "b");
        eng.Frame(0.f);
        if (renew) eng.RenewComponents(kept);
        kept->SetActive(true);
        eng.Frame(0.f);
        log.calls.clear();
        eng.Frame(0.f);
        std::vector<std::string> order;
        for (const std::string& c : log.calls)
            if (c.ends_with(".Update")) order.push_back(c.substr(0, c.size() - 7));
        EXPECT_EQ(order, renew ? (std::vector<std::string>{"a", "b", "k", "kc", "z"})
                               : (std::vector<std::string>{"a", "k", "kc", "b", "z"}));
        EXPECT_EQ(log.Count("k.Awake"), 0) << "not awoken again";
    }
}
