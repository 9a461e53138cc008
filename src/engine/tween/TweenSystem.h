// The pool that owns every tween and advances them at the frame's tween phases (after the
// routines of the fixed step and of the frame). Created on first use; game code goes
// through Tweens and the Tween handles instead of this class.
#pragma once
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/tween/Tween.h"

namespace engine {
namespace tween_detail {

// The project's default ease for new tweens (Tweens::SetDefaultEase).
Ease DefaultEase();

// What a tween animates. Made once when the tween is created; Apply runs every update.
// Drivers are made and dropped with every effect a race plays, so their memory is recycled:
// a freed driver's block waits (per thread, by size) for the next driver of its size.
class Driver {
public:
    virtual ~Driver() = default;
    static void* operator new(std::size_t size);
    static void operator delete(void* block, std::size_t size);
    // Reads the start value when the tween starts playing. False when the target is gone.
    virtual bool Begin(bool relative) = 0;
    // Applies the eased fraction; `cycle` is the number of finished incremental loops.
    virtual bool Apply(float eased, int cycle) = 0;
};

struct SequenceItem {
    TweenId tween;  // empty for a callback
    std::function<void()> callback;
    double start = 0;
    double span = 0;        // delay + all loops of the tween
    double lastLocal = -1;  // local time last applied; -1 before the sequence reached it
};

struct TweenCore {
    uint32_t generation = 1;
    bool live = false;
    bool isSequence = false;
    bool begun = false;
    bool paused = false;
    bool relative = false;
    bool unscaled = false;
    bool hasLink = false;
    bool targetGone = false;
    bool useCurve = false;
    UpdateType updateType = UpdateType::Normal;
    LoopType loopType = LoopType::Restart;
    LinkBehaviour linkBehaviour = LinkBehaviour::KillOnDestroy;
    Ease ease = Ease::OutQuad;
    float overshoot = kBackOvershoot;
    float duration = 0;
    float delay = 0;
    float delayElapsed = 0;
    int loops = 1;
    int completedLoops = 0;
    int lastCycle = -1;
    double position = 0;  // seconds played past the delay, over all loops
    uint32_t parent = 0;  // slot of the sequence that plays this tween; 0 for none
    uint64_t createdPass = 0;
    Ref<GameObject> link;
    const void* target = nullptr;
    Curve curve;
    std::unique_ptr<Driver> driver;
    std::function<void()> onStart, onUpdate, onStepComplete, onComplete;
    // Sequences only.
    std::vector<SequenceItem> items;
    double lastItemStart = 0;
    double seqTime = -1;
};

}  // namespace tween_detail

class TweenSystem final : public EngineSystem {
public:
    TweenSystem();
    ~TweenSystem() override;

    // The current engine's tween system, added on first use.
    static TweenSystem& Get();
    // Null when the current engine has none yet (or no engine exists).
    static TweenSystem* Find();

    void OnFixedAfterRoutines(float fixedDt) override;
    void OnUpdateAfterRoutines(float dt) override;

    TweenId Create(std::unique_ptr<tween_detail::Driver> driver, float duration, const void* target);
    TweenId CreateSequence();
    // Null for a stale or empty id.
    tween_detail::TweenCore* Resolve(TweenId id);

    void Kill(TweenId id, bool complete);
    void Complete(TweenId id);
    void AddToSequence(TweenId sequence, TweenId tween, double at, bool setsJoinPoint);
    void AddCallback(TweenId sequence, double at, std::function<void()> fn);
    void AddInterval(TweenId sequence, double seconds);

    int KillTarget(const void* target, bool complete);
    int KillLinked(const GameObject* object);
    int KillAll(bool complete);
    void CollectTarget(const void* target, std::vector<TweenId>& out);
    size_t activeCount() const { return active_; }

private:
    tween_detail::TweenCore& Slot(uint32_t index) { return *slots_[index]; }
    TweenId IdOf(uint32_t index) { return {index, slots_[index]->generation}; }
    uint32_t Allocate();
    void Advance(UpdateType type, float scaledDt);
    void UpdateTopLevel(uint32_t index, float dt);
    // Moves a tween to `pos` seconds past its delay and applies it; returns false when a callback killed it.
    // endOfCycle reads a position on a loop boundary as the end of the loop before it.
    bool Goto(uint32_t index, double pos, bool endOfCycle = false);
    void GotoSequence(uint32_t index, double time);
    void CompleteIndex(uint32_t index);
    void KillIndex(uint32_t index);
    void Release(uint32_t index);
    void FlushReleases();
    bool Fire(uint32_t index, std::function<void()> tween_detail::TweenCore::*fn);
    static double Span(const tween_detail::TweenCore& c);

    std::vector<std::unique_ptr<tween_detail::TweenCore>> slots_;
    std::vector<uint32_t> free_;
    std::vector<uint32_t> pendingRelease_;
    size_t active_ = 0;
    int busy_ = 0;  // inside an update pass or a callback: releases wait
    uint64_t pass_ = 1;
    Engine* engine_ = nullptr;
    TweenSystem* previous_ = nullptr;
};

}  // namespace engine
