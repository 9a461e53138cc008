/*
 * Owns the tweens in reusable slots and plays them. Each frame or fixed step, Advance walks the
 * live top-level tweens; UpdateTopLevel handles links, pause and delay, then Goto places the tween
 * at a position and applies its driver, or moves a sequence's children through GotoSequence, which
 * calls Goto again for each child. User callbacks can kill or create tweens at many points, so
 * code after a callback checks that its tween still lives. While busy_ is raised, killed slots are
 * queued, and the outermost caller releases them.
 */
#include "engine/tween/TweenSystem.h"
#include "engine/core/InvokeGuarded.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <new>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif
#include <typeinfo>

#include "engine/core/Log.h"

namespace engine {
using tween_detail::SequenceItem;
using tween_detail::TweenCore;

namespace {
// Live systems; one per engine, looked up by the engine that is current.
std::vector<TweenSystem*>& Systems() {
    static std::vector<TweenSystem*> systems;
    return systems;
}

// A callback must not take the frame down; its exception is logged and the tween goes on.
void Invoke(const std::function<void()>& fn) { InvokeGuarded(fn, "in a tween callback"); }

// Freed driver blocks by size class (kDriverGrain bytes each), linked through their own first
// bytes so that keeping one takes no memory; given back to the heap when the thread ends. Under
// AddressSanitizer the rest of a kept block is poisoned, so a driver used after its tween ended
// is still reported.
constexpr std::size_t kDriverGrain = 32, kDriverClasses = 16;
// Laid over the first bytes of a freed block, so the grain has to be at least the size of a
// pointer.
struct FreeBlock {
    FreeBlock* next;
};
#if defined(__SANITIZE_ADDRESS__)
// The link at the front stays readable because the free list still follows it.
void Poison(void* block, std::size_t size, bool on) {
    char* rest = static_cast<char*>(block) + sizeof(FreeBlock);
    if (on)
        __asan_poison_memory_region(rest, size - sizeof(FreeBlock));
    else
        __asan_unpoison_memory_region(rest, size - sizeof(FreeBlock));
}
#else
void Poison(void*, std::size_t, bool) {}
#endif
// Set once the thread's blocks went back to the heap: a driver dropped later (a tween system
// torn down at exit) is freed at once.
thread_local bool t_blocksGone = false;
// Entry c holds blocks of exactly c * 32 bytes. Entry 0 stays empty, since class 0 means a block
// is not kept.
struct DriverBlocks {
    std::array<FreeBlock*, kDriverClasses> free{};
    ~DriverBlocks() {
        t_blocksGone = true;
        for (std::size_t c = 0; c < kDriverClasses; ++c)
            while (FreeBlock* b = free[c]) {
                free[c] = b->next;
                Poison(b, c * kDriverGrain, false);
                ::operator delete(b);
            }
    }
};
// One set per thread, so no lock is needed. A block joins the list of the thread that frees it.
DriverBlocks& Blocks() {
    thread_local DriverBlocks blocks;
    return blocks;
}
// 0 for blocks too large to keep.
std::size_t DriverClass(std::size_t size) {
    // Rounds up to whole grains: 40 bytes give class 2, a 64 byte block. 480 bytes is the largest
    // size kept; 481 gives 16, which is turned into 0.
    const std::size_t c = (size + kDriverGrain - 1) / kDriverGrain;
    return c < kDriverClasses ? c : 0;
}
}  // namespace

void* tween_detail::Driver::operator new(std::size_t size) {
    const std::size_t c = DriverClass(size);
    // Blocks() must not be touched after its destructor has run for this thread, so the flag is
    // tested before it.
    if (c == 0 || t_blocksGone) return ::operator new(size);
    FreeBlock*& head = Blocks().free[c];
    if (FreeBlock* b = head) {
        head = b->next;
        Poison(b, c * kDriverGrain, false);
        return b;
    }
    // Allocates the full class size, not the requested one, so the block can later serve any
    // driver of that class.
    return ::operator new(c* kDriverGrain);
}

// The size has to be the one given to operator new, as it decides which list the block joins.
void tween_detail::Driver::operator delete(void* block, std::size_t size) {
    if (!block) return;
    const std::size_t c = DriverClass(size);
    if (c == 0 || t_blocksGone) {
        ::operator delete(block);
        return;
    }
    FreeBlock*& head = Blocks().free[c];
    // The old head is stored in the block before head is replaced, which links the rest of the
    // list behind it.
    head = new (block) FreeBlock{head};
    Poison(block, c * kDriverGrain, true);
}

// A system made with no current engine keeps a null engine, and Find will not return it. Index 0
// also serves as a marker elsewhere: a parent of 0 means top level, and an item with tween index 0
// is a callback.
TweenSystem::TweenSystem() : engine_(Engine::HasCurrent() ? &Engine::Current() : nullptr) {
    slots_.reserve(256);
    slots_.push_back(std::make_unique<TweenCore>());  // slot 0 stays empty so a zero id never resolves
    Systems().push_back(this);
}

TweenSystem::~TweenSystem() { std::erase(Systems(), this); }

TweenSystem* TweenSystem::Find() {
    if (!Engine::HasCurrent()) return nullptr;
    Engine* e = &Engine::Current();
    for (TweenSystem* s : Systems())
        if (s->engine_ == e) return s;
    return nullptr;
}

// The constructor registers the new system under the current engine, so later Find calls return
// it. An engine must be current.
TweenSystem& TweenSystem::Get() {
    if (TweenSystem* s = Find()) return *s;
    return Engine::Current().AddSystem<TweenSystem>();
}

// The generation check rejects ids from an earlier use of the slot. Slots are held by pointer, so
// the result stays valid when slots_ grows.
TweenCore* TweenSystem::Resolve(TweenId id) {
    if (id.index == 0 || id.index >= slots_.size()) return nullptr;
    TweenCore& c = *slots_[id.index];
    return c.live && c.generation == id.generation ? &c : nullptr;
}

uint32_t TweenSystem::Allocate() {
    uint32_t index;
    if (!free_.empty()) {
        index = free_.back();
        free_.pop_back();
    } else {
        index = static_cast<uint32_t>(slots_.size());
        slots_.push_back(std::make_unique<TweenCore>());
        // Kills inside an update pass queue their slot; keep room so that never allocates.
        if (pendingRelease_.capacity() < slots_.size()) pendingRelease_.reserve(slots_.capacity());
    }
    TweenCore& c = *slots_[index];
    // Carried over the reset below; starting again from the default could make an old id match the
    // new tween.
    uint32_t generation = c.generation;
    // A sequence's item list keeps its room for the next sequence in this slot.
    std::vector<SequenceItem> items = std::move(c.items);
    items.clear();
    c = TweenCore{};
    c.items = std::move(items);
    c.generation = generation;
    c.live = true;
    // A tween created by a callback in pass 7 is stamped 7, so Advance skips it in that pass even
    // if it took a slot further along, and plays it in pass 8.
    c.createdPass = busy_ ? pass_ : 0;
    ++active_;
    return index;
}

TweenId TweenSystem::Create(std::unique_ptr<tween_detail::Driver> driver, float duration, const void* target) {
    uint32_t index = Allocate();
    TweenCore& c = Slot(index);
    c.driver = std::move(driver);
    c.duration = std::max(0.f, duration);
    c.target = target;
    c.ease = tween_detail::DefaultEase();
    return IdOf(index);
}

TweenId TweenSystem::CreateSequence() {
    uint32_t index = Allocate();
    TweenCore& c = Slot(index);
    c.isSequence = true;
    // Linear by default, so the children run at their own speed. Another ease on a sequence warps
    // its whole timeline.
    c.ease = Ease::Linear;
    c.items.reserve(8);
    return IdOf(index);
}

// Delay 0.5, duration 2 and 3 loops give 6.5 seconds. An endless tween counts as one play.
double TweenSystem::Span(const TweenCore& c) { return c.delay + double(c.duration) * std::max(c.loops, 1); }

// Hands a tween over to a sequence. Both must be live and not yet started, and the tween must have
// no parent. If either has ended, nothing is added and a warning is logged.
void TweenSystem::AddToSequence(TweenId sequence, TweenId tween, double at, bool setsJoinPoint) {
    TweenCore* s = Resolve(sequence);
    TweenCore* t = Resolve(tween);
    if (!s || !t) {
        Log::Warning("tween sequence: {} is no longer active; nothing added", s ? "the tween" : "the sequence");
        return;
    }
    ENGINE_ASSERT(s->isSequence, "Append/Join/Insert need a sequence");
    ENGINE_ASSERT(!(sequence == tween), "a sequence cannot contain itself");
    ENGINE_ASSERT(!s->begun, "add tweens to a sequence before it starts playing");
    ENGINE_ASSERT(t->parent == 0 && !t->begun, "a tween can join one sequence, before it starts playing");
    if (t->loops < 0) {
        Log::Warning("a tween looping forever inside a sequence plays once");
        t->loops = 1;
    }
    // From here on Advance skips the tween and the sequence alone moves it.
    t->parent = sequence.index;
    at = std::max(0.0, at);
    SequenceItem item;
    item.tween = tween;
    item.start = at;
    item.span = Span(*t);
    // Items stay sorted by start so later tweens on the same target win, as on a timeline.
    auto pos = std::upper_bound(s->items.begin(), s->items.end(), at,
                                [](double v, const SequenceItem& i) { return v < i.start; });
    s->items.insert(pos, std::move(item));
    // The duration only grows: a 2 second tween inserted at 1 into a 5 second sequence leaves it
    // at 5.
    s->duration = static_cast<float>(std::max<double>(s->duration, at + Span(*t)));
    if (setsJoinPoint) s->lastItemStart = at;
}

void TweenSystem::AddCallback(TweenId sequence, double at, std::function<void()> fn) {
    TweenCore* s = Resolve(sequence);
    if (!s) return;
    ENGINE_ASSERT(s->isSequence && !s->begun, "add callbacks to a sequence before it starts playing");
    at = std::max(0.0, at);
    SequenceItem item;
    item.callback = std::move(fn);
    item.start = at;
    // Goes after items with the same start, so callbacks at one time run in the order they were
    // added.
    auto pos = std::upper_bound(s->items.begin(), s->items.end(), at,
                                [](double v, const SequenceItem& i) { return v < i.start; });
    s->items.insert(pos, std::move(item));
    s->duration = static_cast<float>(std::max<double>(s->duration, at));
}

void TweenSystem::AddInterval(TweenId sequence, double seconds) {
    TweenCore* s = Resolve(sequence);
    if (!s) return;
    ENGINE_ASSERT(s->isSequence && !s->begun, "add intervals to a sequence before it starts playing");
    // Adds no item. The longer duration is what pushes the next Append back.
    s->duration += static_cast<float>(std::max(0.0, seconds));
}

// Runs one callback and returns whether the tween survived it; a callback that is not set counts
// as survived. After false the caller must stop using the tween.
bool TweenSystem::Fire(uint32_t index, std::function<void()> TweenCore::*fn) {
    TweenCore& c = Slot(index);
    uint32_t generation = c.generation;
    if (!(c.*fn)) return true;
    // If the callback kills its own tween, the release is queued instead of destroying the
    // function while it runs. The flush is left to Advance or CompleteIndex, which hold busy_
    // around the whole play.
    ++busy_;
    Invoke(c.*fn);
    --busy_;
    return c.live && c.generation == generation;
}

// Places a tween at a position measured without its delay, running Begin and onStart on the first
// call. Returns false when a callback ended the tween. Calling onComplete is left to the caller.
// With endOfCycle, a position on a loop boundary means the end of the earlier loop.
bool TweenSystem::Goto(uint32_t index, double pos, bool endOfCycle) {
    TweenCore& c = Slot(index);
    const uint32_t generation = c.generation;
    const bool infinite = c.loops < 0;
    const double total = infinite ? std::numeric_limits<double>::infinity() : double(c.duration) * c.loops;
    pos = std::clamp(pos, 0.0, total);

    int cycle;
    double t;
    // Without a duration there is nothing to divide by, so the tween goes straight to its end
    // value.
    if (c.duration <= 0.f) {
        cycle = infinite ? 0 : c.loops - 1;
        t = 1.0;
    } else {
        double k = std::floor(pos / c.duration);
        // The cap keeps the conversion to int in range for very short endless tweens.
        cycle = k > 1e9 ? 1000000000 : static_cast<int>(k);
        // With duration 2 and 3 loops, position 5 is cycle 2 at t = 0.5. Position 6 would be cycle
        // 3, so it is held at cycle 2 and t becomes 1.
        if (!infinite && cycle >= c.loops) cycle = c.loops - 1;
        t = (pos - double(cycle) * c.duration) / c.duration;
        // Position 4 with duration 2 is both the end of cycle 1 and the start of cycle 2. Complete
        // needs the end value, so it steps back to cycle 1 at t = 1.
        if (endOfCycle && cycle > 0 && t <= 0.0) {
            --cycle;
            t = 1.0;
        }
        t = std::clamp(t, 0.0, 1.0);
    }
    const int finished = (!infinite && pos >= total) ? c.loops : (endOfCycle ? cycle + 1 : cycle);

    if (!c.begun) {
        // Set before any callback runs. Begin waits until now so that the start value is read
        // after the delay, not when the tween was created.
        c.begun = true;
        if (c.driver && !c.driver->Begin(c.relative)) c.targetGone = true;
        if (!Fire(index, &TweenCore::onStart)) return false;
    }
    // Odd yoyo cycles run backwards: cycle 1 at t = 0.25 is evaluated at 0.75, so the ease is
    // retraced as well.
    const bool backward = c.loopType == LoopType::Yoyo && (cycle & 1);
    const float tf = static_cast<float>(backward ? 1.0 - t : t);
    const float eased = c.useCurve ? c.curve.Evaluate(tf) : EaseValue(c.ease, tf, c.overshoot);
    if (c.isSequence) {
        if (c.lastCycle >= 0 && cycle > c.lastCycle) {
            // Finish the loop that just ended (its last callbacks and end values) first; a
            // restarting sequence then rewinds its tweens before playing on.
            const bool lastBackward = c.loopType == LoopType::Yoyo && (c.lastCycle & 1);
            GotoSequence(index, lastBackward ? 0.0 : double(c.duration));
            // Callbacks inside the sequence may have killed it, so this is tested after every move
            // of the timeline.
            if (!c.live || c.generation != generation) return false;
            if (c.loopType != LoopType::Yoyo) {
                GotoSequence(index, 0.0);
                if (!c.live || c.generation != generation) return false;
                // Items fire when the previous time is less than their start. Setting -1 lets
                // those at time 0 fire again in the new loop.
                c.seqTime = -1;
            }
        } else if (c.lastCycle >= 0 && cycle < c.lastCycle && c.loopType != LoopType::Yoyo) {
            // Moved back to an earlier loop (a parent sequence playing backwards).
            GotoSequence(index, 0.0);
            if (!c.live || c.generation != generation) return false;
            c.seqTime = -1;
        }
        // The ease can leave 0..1, but GotoSequence clamps the time to the timeline.
        GotoSequence(index, double(eased) * c.duration);
        if (!c.live || c.generation != generation) return false;
    } else if (c.driver && !c.targetGone) {
        // Other loop types pass 0, so they do not drift. A lost target ends a top-level tween in
        // UpdateTopLevel; inside a sequence it just stops being applied.
        if (!c.driver->Apply(eased, c.loopType == LoopType::Incremental ? cycle : 0)) c.targetGone = true;
    }
    c.lastCycle = cycle;
    if (!Fire(index, &TweenCore::onUpdate)) return false;
    // A long step may cross several loops: going from 1 to 3 finished calls onStepComplete twice.
    while (c.completedLoops < finished) {
        ++c.completedLoops;
        if (!Fire(index, &TweenCore::onStepComplete)) return false;
    }
    // When a parent has moved time backwards, the count drops so those loops can be reported
    // again.
    if (finished < c.completedLoops) c.completedLoops = finished;
    return true;
}

// Moves a sequence's timeline from its last time to the given one and plays the items affected. It
// returns early, without a result, if a callback ends the sequence, so callers check that
// themselves.
void TweenSystem::GotoSequence(uint32_t index, double time) {
    TweenCore& s = Slot(index);
    const uint32_t generation = s.generation;
    time = std::clamp(time, 0.0, double(s.duration));
    const double prev = s.seqTime;
    const bool forward = time >= prev;
    const size_t n = s.items.size();
    for (size_t k = 0; k < n; ++k) {
        // Backwards (yoyo, rewind) the earliest tween is applied last, so its start value wins.
        SequenceItem& item = s.items[forward ? k : n - 1 - k];
        if (item.tween.index == 0) {
            // The start is compared with a range open at the front and closed at the end: a
            // callback at 2 fires on the step from 1.9 to 2 and not on the step from 2 to 2.1.
            // Moving backwards fires none.
            if (forward && prev < item.start && item.start <= time && item.callback) {
                ++busy_;
                Invoke(item.callback);
                --busy_;
                if (!s.live || s.generation != generation) return;
            }
            continue;
        }
        TweenCore* child = Resolve(item.tween);
        if (!child) continue;
        if (item.span <= 0.0) {
            // A tween of no length is a point on the timeline, like a callback: it plays (its end
            // value, its completion) when the timeline passes that point going forward. Its local
            // time is 0 before and after the point, so the local-time test below cannot see it.
            if (forward && prev < item.start && item.start <= time) {
                item.lastLocal = 0.0;
                child->position = 0.0;
                if (!Goto(item.tween.index, 0.0)) {
                    // Goto also fails when just the child ended, in which case the remaining items
                    // still play.
                    if (!s.live || s.generation != generation) return;
                    continue;
                }
                if (!Fire(item.tween.index, &TweenCore::onComplete) && (!s.live || s.generation != generation)) return;
            }
            continue;
        }
        // For start 2 and span 3, time 4 gives 2, and any time past 5 gives 3.
        const double local = std::clamp(time - item.start, 0.0, item.span);
        // Skips items whose local time has not moved, so a finished tween does not overwrite a
        // later one on the same target.
        if (local == item.lastLocal) continue;
        const double prevLocal = item.lastLocal;
        item.lastLocal = local;
        // Not starting it yet keeps its start value unread. The span test lets a tween with a
        // delay but no duration through at its end, where local equals the delay.
        if (!child->begun && local <= child->delay && local < item.span) continue;  // still in its delay
        child->delayElapsed = static_cast<float>(std::min<double>(local, child->delay));
        child->position = std::max(0.0, local - child->delay);
        if (!Goto(item.tween.index, child->position)) {
            if (!s.live || s.generation != generation) return;
            continue;
        }
        // Fires on reaching the end from before it. The child is not killed, so a looping or yoyo
        // sequence can play it again.
        if (prevLocal < item.span && local >= item.span) {
            if (!Fire(item.tween.index, &TweenCore::onComplete) && (!s.live || s.generation != generation)) return;
        }
    }
    s.seqTime = time;
}

void TweenSystem::UpdateTopLevel(uint32_t index, float dt) {
    TweenCore& c = Slot(index);
    // Checked before the pause flag, so a paused tween still ends with its linked object.
    if (c.hasLink) {
        GameObject* go = c.link.Get();
        if (!go || go->IsDestroying()) {
            KillIndex(index);
            return;
        }
        if (!go->activeInHierarchy()) {
            if (c.linkBehaviour == LinkBehaviour::KillOnDisable) {
                KillIndex(index);
                return;
            }
            if (c.linkBehaviour == LinkBehaviour::PauseOnDisable) return;
        }
    }
    if (c.paused) return;
    if (c.delayElapsed < c.delay) {
        c.delayElapsed += dt;
        if (c.delayElapsed < c.delay) return;
        // Time left over after the delay is played at once: delay 0.5, elapsed 0.45 and a step of
        // 0.1 leave 0.05.
        dt = c.delayElapsed - c.delay;
        c.delayElapsed = c.delay;
    }
    c.position += dt;
    // Decided before Goto, so a callback that changes the loops in this step does not affect it.
    const bool done = c.loops >= 0 && c.position >= double(c.duration) * c.loops;
    if (!Goto(index, c.position)) return;
    // Ends without onComplete, even when the tween has also reached its end.
    if (c.targetGone) {
        KillIndex(index);  // the transform it moved was destroyed
        return;
    }
    // Fired before the kill, so the tween's handle still reads as active inside onComplete.
    if (done && Fire(index, &TweenCore::onComplete)) KillIndex(index);
}

void TweenSystem::Advance(UpdateType type, float scaledDt) {
    ++busy_;
    ++pass_;
    // The fixed step has no separate real-time length, so unscaled has no effect there.
    const float unscaledDt = type == UpdateType::Fixed || !engine_ ? scaledDt : engine_->time().unscaledDeltaTime;
    // Fixed for the pass, so slots added by callbacks are left out; createdPass covers reused
    // ones.
    const size_t n = slots_.size();
    for (uint32_t i = 1; i < n; ++i) {
        TweenCore& c = *slots_[i];
        // Tweens made by callbacks during this pass start with the next one.
        if (!c.live || c.parent != 0 || c.updateType != type || c.createdPass == pass_) continue;
        UpdateTopLevel(i, c.unscaled ? unscaledDt : scaledDt);
    }
    if (--busy_ == 0) FlushReleases();
}

void TweenSystem::OnFixedAfterRoutines(float fixedDt) { Advance(UpdateType::Fixed, fixedDt); }
void TweenSystem::OnUpdateAfterRoutines(float dt) { Advance(UpdateType::Normal, dt); }

void TweenSystem::CompleteIndex(uint32_t index) {
    TweenCore& c = Slot(index);
    ++busy_;
    // Completing skips whatever is left of the delay.
    c.delayElapsed = c.delay;
    double end;
    // An endless tween ends at its current loop: position 5 with duration 2 gives (2 + 1) * 2 = 6.
    if (c.loops >= 0)
        end = double(c.duration) * c.loops;
    else
        end = c.duration > 0.f ? (std::floor(c.position / c.duration) + 1.0) * c.duration : 0.0;
    c.position = end;
    // A tween that has not started yet still runs Begin and onStart inside Goto, so its end value
    // is written.
    if (Goto(index, end, true) && Fire(index, &TweenCore::onComplete)) KillIndex(index);
    if (--busy_ == 0) FlushReleases();
}

void TweenSystem::KillIndex(uint32_t index) {
    TweenCore& c = Slot(index);
    if (!c.live) return;
    // Marked dead and given a new generation first, so existing handles stop resolving even if the
    // release has to wait.
    c.live = false;
    ++c.generation;
    --active_;
    if (c.isSequence)
        for (auto& item : c.items)
            if (item.tween.index && Resolve(item.tween)) KillIndex(item.tween.index);
    // While busy, the driver or a callback of this tween may be on the call stack, so it is not
    // destroyed yet.
    if (busy_)
        pendingRelease_.push_back(index);
    else
        Release(index);
}

void TweenSystem::Release(uint32_t index) {
    TweenCore& c = Slot(index);
    c.driver.reset();
    c.onStart = nullptr;
    c.onUpdate = nullptr;
    c.onStepComplete = nullptr;
    c.onComplete = nullptr;
    c.items.clear();
    c.curve = Curve();
    c.link.Reset();
    c.target = nullptr;
    // Added last: destroying the callbacks above can run code that creates tweens, and they must
    // not get a slot that is half cleared.
    free_.push_back(index);
}

void TweenSystem::FlushReleases() {
    // Released callbacks may own objects whose destructors make new tweens; take the list first.
    while (!pendingRelease_.empty()) {
        uint32_t index = pendingRelease_.back();
        pendingRelease_.pop_back();
        Release(index);
    }
}

void TweenSystem::Kill(TweenId id, bool complete) {
    TweenCore* c = Resolve(id);
    if (!c) return;
    // The sequence holds the child as one of its items, so the request is refused and logged.
    if (c->parent != 0) {
        Log::Warning("a tween inside a sequence is played by the sequence; kill the sequence instead");
        return;
    }
    if (complete)
        CompleteIndex(id.index);
    else
        KillIndex(id.index);
}

void TweenSystem::Complete(TweenId id) { Kill(id, true); }

// Returns how many top-level tweens it ended. Children of sequences are passed over, and a null
// target matches nothing.
int TweenSystem::KillTarget(const void* target, bool complete) {
    if (!target) return 0;
    int count = 0;
    // Held during the scan, so a slot killed here is not released and reused before the loop ends.
    ++busy_;
    for (uint32_t i = 1; i < slots_.size(); ++i) {
        TweenCore& c = *slots_[i];
        if (!c.live || c.parent != 0 || c.target != target) continue;
        ++count;
        if (complete)
            CompleteIndex(i);
        else
            KillIndex(i);
    }
    if (--busy_ == 0) FlushReleases();
    return count;
}

// Compares through the weak link, so it has to be called while the object can still be reached by
// it. No onComplete is fired.
int TweenSystem::KillLinked(const GameObject* object) {
    if (!object) return 0;
    int count = 0;
    ++busy_;
    for (uint32_t i = 1; i < slots_.size(); ++i) {
        TweenCore& c = *slots_[i];
        if (!c.live || c.parent != 0 || !c.hasLink || c.link.Get() != object) continue;
        ++count;
        KillIndex(i);
    }
    if (--busy_ == 0) FlushReleases();
    return count;
}

// Children are skipped because ending their sequence ends them too.
int TweenSystem::KillAll(bool complete) {
    int count = 0;
    ++busy_;
    for (uint32_t i = 1; i < slots_.size(); ++i) {
        TweenCore& c = *slots_[i];
        if (!c.live || c.parent != 0) continue;
        ++count;
        if (complete)
            CompleteIndex(i);
        else
            KillIndex(i);
    }
    if (--busy_ == 0) FlushReleases();
    return count;
}

// Appends to out without clearing it, and leaves out tweens that belong to a sequence.
void TweenSystem::CollectTarget(const void* target, std::vector<TweenId>& out) {
    if (!target) return;
    for (uint32_t i = 1; i < slots_.size(); ++i) {
        TweenCore& c = *slots_[i];
        if (c.live && c.parent == 0 && c.target == target) out.push_back(IdOf(i));
    }
}

}  // namespace engine
