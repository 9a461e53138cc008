/*
 * Runs coroutines from a table of reusable slots, each named by index and generation. Start or
 * StartChild fills a slot and calls Resume, which runs the body to its next wait; there the
 * awaitable's await_suspend writes the wait into the slot that current_ names. Each frame phase
 * goes through ResumePhase, which kills routines whose owner is gone and resumes those that Ready
 * accepts. A finished body passes through Finish, which frees the slot with Kill and may wake the
 * parent at once. The awaitables need a current scheduler and attached clocks.
 */
#include "engine/routine/RoutineScheduler.h"
#include "engine/core/InvokeGuarded.h"

#include <typeinfo>

#include "engine/core/Log.h"
#include "engine/time/Time.h"

namespace engine {
namespace {
RoutineScheduler* g_current = nullptr;
}

RoutineScheduler& RoutineScheduler::Current() {
    ENGINE_ASSERT(g_current != nullptr, "no routine scheduler (create an Engine first)");
    return *g_current;
}

RoutineScheduler::RoutineScheduler(RoutineOwnerQueries owners) : previous_(g_current), owners_(owners) {
    ENGINE_ASSERT(owners_.objectOf && owners_.mayRun && owners_.nameOf, "a routine scheduler needs every owner query");
    g_current = this;
    entries_.reserve(64);
}

RoutineScheduler::~RoutineScheduler() {
    // Stopping comes before the restore, so a handle used by the destructor of a routine's local
    // still reaches this scheduler.
    StopAll();
    g_current = previous_;
}

bool RoutineHandle::IsRunning() const { return g_current && g_current->IsRunning(*this); }
void RoutineHandle::Stop() const {
    if (g_current) g_current->Stop(*this);
}

RoutineHandle RoutineScheduler::Start(Routine routine, Object* owner) {
    if (!routine.valid()) return {};
    // A refused routine runs no line of its body: it is still suspended at its start, and the
    // by-value parameter destroys its frame on return.
    if (owner && !owners_.mayRun(owner)) {
        Log::Warning("routine not started: object '{}' is inactive", owners_.nameOf(owner));
        return {};
    }
    uint32_t index;
    if (!free_.empty()) {
        index = free_.back();
        free_.pop_back();
    } else {
        index = static_cast<uint32_t>(entries_.size());
        entries_.emplace_back();
    }
    Entry& e = entries_[index];
    e.handle = routine.Release();
    e.owner = owner;
    e.ownerObject = owner ? owners_.objectOf(owner) : nullptr;
    e.hasOwner = owner != nullptr;
    e.kind = WaitKind::None;
    e.live = true;
    e.stopRequested = false;
    e.parent = {};
    e.waitingOn = {};
    ++running_;
    // Taken before Resume, because a routine that ends without waiting raises the slot's
    // generation; the caller's handle then already reads as not running. Resume may also grow
    // entries_, which leaves e dangling.
    RoutineHandle h{index, e.generation};
    Resume(index);
    return h;
}

// Takes over the frame and runs it nested inside the awaiting routine's await_suspend. The child
// gets that routine's owner, and a parent handle through which Finish can wake it.
RoutineHandle RoutineScheduler::StartChild(std::coroutine_handle<Routine::promise_type> h) {
    Object* owner = nullptr;
    if (current_ >= 0) owner = entries_[current_].owner.Get();
    RoutineHandle parent =
        current_ >= 0 ? RoutineHandle{static_cast<uint32_t>(current_), entries_[current_].generation} : RoutineHandle{};
    uint32_t index;
    if (!free_.empty()) {
        index = free_.back();
        free_.pop_back();
    } else {
        index = static_cast<uint32_t>(entries_.size());
        entries_.emplace_back();
    }
    Entry& e = entries_[index];
    e.handle = h;
    e.owner = owner;
    e.ownerObject = owner ? owners_.objectOf(owner) : nullptr;
    e.hasOwner = owner != nullptr;
    e.kind = WaitKind::None;
    e.live = true;
    e.stopRequested = false;
    e.parent = parent;
    e.waitingOn = {};
    ++running_;
    RoutineHandle child{index, e.generation};
    Resume(index);
    return child;
}

// The generation tells a reused slot from its earlier tenant: once the routine {3, 1} is killed,
// slot 3 has generation 2 and the old handle fails. A default handle has generation 0 and never
// counts as running.
bool RoutineScheduler::IsRunning(RoutineHandle h) const {
    return h.index < entries_.size() && entries_[h.index].live && entries_[h.index].generation == h.generation &&
           h.generation != 0;
}

void RoutineScheduler::Stop(RoutineHandle h) {
    if (IsRunning(h)) Kill(h.index);
}

void RoutineScheduler::StopAllOwnedBy(const Object* owner) {
    for (uint32_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].live && entries_[i].hasOwner && entries_[i].owner.Get() == owner) Kill(i);
}

// Compares the pointer stored at start, so it still matches when the weak owner already reads
// null.
void RoutineScheduler::StopAllOnObject(const Object* object) {
    for (uint32_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].live && entries_[i].hasOwner && entries_[i].ownerObject == object) Kill(i);
}

void RoutineScheduler::StopAll() {
    for (uint32_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].live) Kill(i);
}

// Resume cleared kind to None before running the body, so a kind set here also tells it that an
// engine wait was awaited. waitFrame counts fixed steps for FixedStep and frames otherwise.
void RoutineScheduler::SetWait(WaitKind kind, double value, int frames) {
    ENGINE_ASSERT(current_ >= 0, "a routine wait was awaited outside a routine");
    Entry& e = entries_[current_];
    auto& t = Time::State();
    e.kind = kind;
    e.frames = frames;
    e.until = value;
    e.waitFrame = kind == WaitKind::FixedStep ? t.fixedStepCount : t.frameCount;
}

void RoutineScheduler::SetPredicateWait(std::function<bool()> predicate, bool until) {
    ENGINE_ASSERT(current_ >= 0, "a routine wait was awaited outside a routine");
    Entry& e = entries_[current_];
    e.kind = WaitKind::Predicate;
    e.predicate = std::move(predicate);
    e.predicateUntil = until;
    e.waitFrame = Time::State().frameCount;
}

void RoutineScheduler::SetRoutineWait(RoutineHandle target) {
    ENGINE_ASSERT(current_ >= 0, "a routine wait was awaited outside a routine");
    Entry& e = entries_[current_];
    e.kind = WaitKind::Child;
    e.waitingOn = target;
    // An entry has one parent, so Finish wakes the latest waiter directly; earlier waiters are
    // picked up by the Child case of Ready in a Frames pass.
    if (IsRunning(target)) entries_[target.index].parent = {static_cast<uint32_t>(current_), e.generation};
}

void RoutineScheduler::Resume(uint32_t index) {
    // Resumes nest when a routine starts or awaits another. Restoring the saved index makes the
    // outer routine's next wait land in its own slot.
    int saved = current_;
    current_ = static_cast<int>(index);
    entries_[index].running = true;
    entries_[index].kind = WaitKind::None;
    auto h = entries_[index].handle;
    h.resume();
    // entries_ may have grown while the routine ran; index again.
    Entry& e = entries_[index];
    e.running = false;
    current_ = saved;
    if (h.done()) {
        Finish(index);
    } else if (e.stopRequested) {
        Kill(index);
    } else if (e.kind == WaitKind::None) {
        // Awaited something that is not an engine wait: treat as one frame.
        SetWaitFor(index);
    }
}

void RoutineScheduler::SetWaitFor(uint32_t index) {
    Entry& e = entries_[index];
    e.kind = WaitKind::Frames;
    e.frames = 1;
    e.waitFrame = Time::State().frameCount;
}

void RoutineScheduler::Finish(uint32_t index) {
    Entry& e = entries_[index];
    // The routine body ran under the promise, which kept what it threw; it is reported here.
    if (auto ex = e.handle.promise().exception) InvokeGuarded([&] { std::rethrow_exception(ex); }, "in a routine");
    // Both handles are copied before Kill, which raises the generation; waitingOn holds the old
    // one and would no longer match.
    RoutineHandle parent = e.parent;
    RoutineHandle self{index, e.generation};
    Kill(index);
    if (IsRunning(parent)) {
        Entry& p = entries_[parent.index];
        // A child that ends inside StartChild finds its parent still running and not yet in a
        // Child wait, so it is not resumed here; Routine::await_suspend lets it carry on instead.
        if (p.kind == WaitKind::Child && p.waitingOn == self && !p.running) Resume(parent.index);
    }
}

void RoutineScheduler::Kill(uint32_t index) {
    Entry& e = entries_[index];
    if (!e.live) return;
    // A coroutine may not be destroyed while it executes, so a routine that stops itself is only
    // marked, and Resume kills it at its next suspension.
    if (e.running) {
        e.stopRequested = true;
        return;
    }
    // The slot is fully released before the frame is destroyed, since destructors of the routine's
    // locals may call back into the scheduler and start or stop routines.
    auto h = e.handle;
    e.handle = {};
    e.live = false;
    e.predicate = nullptr;
    e.owner.Reset();
    e.ownerObject = nullptr;
    e.generation++;
    free_.push_back(index);
    --running_;
    if (h) h.destroy();
}

bool RoutineScheduler::OwnerGone(const Entry& e) const {
    if (!e.hasOwner) return false;
    const Object* owner = e.owner.Get();
    return !owner || owner->IsDestroying() || !owners_.mayRun(owner);
}

bool RoutineScheduler::Ready(const Entry& e, WaitKind phase) const {
    const auto& t = Time::State();
    switch (e.kind) {
        case WaitKind::Frames:
            // A wait of 2 begun in frame 10 is ready in frame 12.
            return phase == WaitKind::Frames && t.frameCount >= e.waitFrame + e.frames;
        case WaitKind::GameSeconds:
            return phase == WaitKind::Frames && t.time >= e.until;
        case WaitKind::RealSeconds:
            return phase == WaitKind::Frames && t.unscaledTime >= e.until;
        case WaitKind::FixedStep:
            return phase == WaitKind::FixedStep && t.fixedStepCount > e.waitFrame;
        case WaitKind::EndOfFrame:
            return phase == WaitKind::EndOfFrame;
        case WaitKind::Predicate:
            return phase == WaitKind::Frames && t.frameCount > e.waitFrame && e.predicate() == e.predicateUntil;
        case WaitKind::Child:
            // Kill does not wake a parent, so this check is what resumes a routine whose child was
            // stopped rather than finished.
            return phase == WaitKind::Frames && !IsRunning(e.waitingOn);
        case WaitKind::None:
            return false;
    }
    return false;
}

void RoutineScheduler::ResumePhase(WaitKind phase) {
    // The size is fixed up front, so slots appended during the pass wait for a later one. Entries
    // are indexed afresh each time because Resume may reallocate the vector.
    size_t n = entries_.size();
    for (uint32_t i = 0; i < n; ++i) {
        if (!entries_[i].live || entries_[i].running) continue;
        if (OwnerGone(entries_[i])) {
            Kill(i);
            continue;
        }
        if (Ready(entries_[i], phase)) Resume(i);
    }
}

void RoutineScheduler::ResumeFixedStep() { ResumePhase(WaitKind::FixedStep); }
void RoutineScheduler::ResumeUpdate() { ResumePhase(WaitKind::Frames); }
void RoutineScheduler::ResumeEndOfFrame() { ResumePhase(WaitKind::EndOfFrame); }

// ---- awaitables ----

bool Routine::await_suspend(std::coroutine_handle<>) {
    auto& s = RoutineScheduler::Current();
    RoutineHandle child = s.StartChild(Release());
    // Returning false resumes the awaiting routine at once, without a frame's delay.
    if (!s.IsRunning(child)) return false;  // finished synchronously: carry on
    s.SetRoutineWait(child);
    return true;
}

void WaitFrames::await_suspend(std::coroutine_handle<>) const {
    RoutineScheduler::Current().SetWait(WaitKind::Frames, 0.0, frames);
}
void WaitSeconds::await_suspend(std::coroutine_handle<>) const {
    // At time 10 a wait of 0.5 ends in the first update whose time is at least 10.5.
    RoutineScheduler::Current().SetWait(WaitKind::GameSeconds, Time::State().time + seconds, 0);
}
void WaitRealSeconds::await_suspend(std::coroutine_handle<>) const {
    RoutineScheduler::Current().SetWait(WaitKind::RealSeconds, Time::State().unscaledTime + seconds, 0);
}
void WaitFixedStep::await_suspend(std::coroutine_handle<>) const {
    RoutineScheduler::Current().SetWait(WaitKind::FixedStep, 0.0, 0);
}
void WaitEndOfFrame::await_suspend(std::coroutine_handle<>) const {
    RoutineScheduler::Current().SetWait(WaitKind::EndOfFrame, 0.0, 0);
}
void WaitUntil::await_suspend(std::coroutine_handle<>) {
    RoutineScheduler::Current().SetPredicateWait(std::move(predicate), true);
}
void WaitWhile::await_suspend(std::coroutine_handle<>) {
    RoutineScheduler::Current().SetPredicateWait(std::move(predicate), false);
}
void WaitRoutine::await_suspend(std::coroutine_handle<>) const { RoutineScheduler::Current().SetRoutineWait(handle); }

}  // namespace engine
