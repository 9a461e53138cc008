// Owns every running routine and resumes them at the frame's phases. One per Engine.
#pragma once
#include <vector>

#include "engine/core/Object.h"
#include "engine/routine/Routine.h"

namespace engine {

class GameObject;

class RoutineScheduler {
public:
    RoutineScheduler();
    ~RoutineScheduler();

    // owner may be null for engine-owned routines (they stop only when stopped or finished).
    RoutineHandle Start(Routine routine, Component* owner);
    bool IsRunning(RoutineHandle h) const;
    void Stop(RoutineHandle h);
    void StopAllOwnedBy(const Component* owner);
    void StopAllOnObject(const GameObject* object);
    void StopAll();

    // Phases called by the frame.
    void ResumeFixedStep();
    void ResumeUpdate();
    void ResumeEndOfFrame();

    size_t runningCount() const { return running_; }

    // Used by the awaitables: the routine being resumed right now.
    static RoutineScheduler& Current();
    void SetWait(WaitKind kind, double value, int frames);
    void SetPredicateWait(std::function<bool()> predicate, bool until);
    void SetRoutineWait(RoutineHandle target);
    RoutineHandle StartChild(std::coroutine_handle<Routine::promise_type> h);

private:
    struct Entry {
        std::coroutine_handle<Routine::promise_type> handle;
        Ref<Component> owner;
        const GameObject* ownerObject = nullptr;
        bool hasOwner = false;
        uint32_t generation = 1;
        WaitKind kind = WaitKind::None;
        int frames = 0;
        double until = 0.0;
        std::function<bool()> predicate;
        bool predicateUntil = true;
        RoutineHandle waitingOn;
        RoutineHandle parent;  // resumed when this one ends, if it waits on us
        uint64_t waitFrame = 0;  // frame the wait started, so one frame never resumes twice
        bool running = false;    // inside resume right now
        bool stopRequested = false;
        bool live = false;
    };

    void Resume(uint32_t index);
    void Finish(uint32_t index);
    void Kill(uint32_t index);
    bool OwnerGone(const Entry& e) const;
    bool Ready(const Entry& e, WaitKind phase) const;
    void SetWaitFor(uint32_t index);
    void ResumePhase(WaitKind phase);

    std::vector<Entry> entries_;
    std::vector<uint32_t> free_;
    int current_ = -1;
    size_t running_ = 0;
    RoutineScheduler* previous_ = nullptr;
};

}  // namespace engine
