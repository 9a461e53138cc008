// Owns every running routine and resumes them at the frame's phases. One per Engine.
// The scheduler sits below the object model: it holds owners as weak handles and asks the
// object model, through the queries it was made with, what an owner's object is and whether
// the owner may still run routines.
#pragma once
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/routine/Routine.h"

namespace engine {

struct RoutineOwnerQueries {
    // The object whose deactivation or destruction stops the owner's routines.
    const Object* (*objectOf)(const Object* owner) = nullptr;
    // False while the owner's object is inactive (a destroyed owner reads as gone by itself).
    bool (*mayRun)(const Object* owner) = nullptr;
    // For the log line of a routine that could not start.
    std::string (*nameOf)(const Object* owner) = nullptr;
};

class RoutineScheduler {
public:
    explicit RoutineScheduler(RoutineOwnerQueries owners);
    ~RoutineScheduler();

    // owner (a component) may be null for engine-owned routines (they stop only when stopped
    // or finished).
    RoutineHandle Start(Routine routine, Object* owner);
    bool IsRunning(RoutineHandle h) const;
    void Stop(RoutineHandle h);
    void StopAllOwnedBy(const Object* owner);
    void StopAllOnObject(const Object* object);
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
        Ref<Object> owner;
        const Object* ownerObject = nullptr;
        bool hasOwner = false;
        uint32_t generation = 1;
        WaitKind kind = WaitKind::None;
        int frames = 0;
        double until = 0.0;
        std::function<bool()> predicate;
        bool predicateUntil = true;
        RoutineHandle waitingOn;
        RoutineHandle parent;    // resumed when this one ends, if it waits on us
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
    RoutineOwnerQueries owners_;
};

}  // namespace engine
