// A component that writes every lifecycle call it receives into a shared log.
#pragma once
#include <string>
#include <vector>

#include "engine/core/Engine.h"

// Recorders sharing one log append "who.what" in the order they are called, so comparing the
// vector checks the interleaving between components too.
struct CallLog {
    std::vector<std::string> calls;
    void Add(const std::string& who, const char* what) { calls.push_back(who + "." + what); }
    int Count(const std::string& entry) const {
        int n = 0;
        for (auto& c : calls)
            if (c == entry) ++n;
        return n;
    }
    size_t IndexOf(const std::string& entry) const {
        for (size_t i = 0; i < calls.size(); ++i)
            if (calls[i] == entry) return i;
        // No match gives the largest size_t, so adding 1 to it wraps to 0; a test comparing
        // positions should know the entry exists.
        return static_cast<size_t>(-1);
    }
};

class Recorder : public engine::Component {
    ENGINE_COMPONENT(Recorder)
public:
    // Not owned. It must outlive the component, because OnDestroy still writes to it; while null,
    // entries are dropped.
    CallLog* log = nullptr;
    std::string who;
    int order = 0;
    // Silences the three per-frame calls alone; onUpdate still runs.
    bool logUpdates = true;
    // Runs after the Update entry is written, so a callback that throws has already been logged.
    std::function<void(Recorder&)> onUpdate;
    int ExecutionOrder() const override { return order; }
    void Awake() override { Add("Awake"); }
    void OnEnable() override { Add("OnEnable"); }
    void Start() override { Add("Start"); }
    void FixedUpdate() override {
        if (logUpdates) Add("FixedUpdate");
    }
    void Update() override {
        if (logUpdates) Add("Update");
        if (onUpdate) onUpdate(*this);
    }
    void LateUpdate() override {
        if (logUpdates) Add("LateUpdate");
    }
    void OnDisable() override { Add("OnDisable"); }
    void OnDestroy() override { Add("OnDestroy"); }

private:
    void Add(const char* what) {
        if (log) log->Add(who, what);
    }
};

// Adds a Recorder the way content does: settings first, then the lifecycle.
inline Recorder* AddRecorder(engine::GameObject* go, CallLog& log, std::string who, int order = 0) {
    // On an active object AddComponentInstance calls Awake and OnEnable before it returns, so a
    // log or name set afterwards would miss them. The object takes ownership; the returned pointer
    // only observes.
    auto r = std::make_unique<Recorder>();
    r->log = &log;
    r->who = std::move(who);
    r->order = order;
    return static_cast<Recorder*>(go->AddComponentInstance(std::move(r)));
}
