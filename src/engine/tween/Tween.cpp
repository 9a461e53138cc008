/*
 * Implements the chainable handle methods by looking the id up again on each call and then editing
 * the tween's shared state. Setters store values that TweenSystem reads when it next plays the
 * tween, while killing, completing and building sequences are passed on to the system, which owns
 * callbacks and slot release. With no system, or an id that has ended, setters leave everything
 * unchanged and still return the handle, so chains keep working.
 */
#include "engine/tween/Tween.h"

#include <cmath>

#include "engine/routine/RoutineScheduler.h"
#include "engine/tween/TweenSystem.h"

namespace engine {
using tween_detail::TweenCore;

namespace {
// Uses Find rather than Get, so touching a handle does not create a tween system. The pointer is
// meant for immediate use: once the tween ends, its slot can be given to another.
TweenCore* Edit(TweenId id) {
    TweenSystem* s = TweenSystem::Find();
    return s ? s->Resolve(id) : nullptr;
}
}  // namespace

template <class Self>
bool TweenHandle<Self>::IsActive() const {
    return Edit(id_) != nullptr;
}

template <class Self>
bool TweenHandle<Self>::IsPlaying() const {
    TweenCore* c = Edit(id_);
    return c && !c->paused;
}

template <class Self>
Self& TweenHandle<Self>::SetEase(Ease ease, float overshoot) {
    if (TweenCore* c = Edit(id_)) {
        c->ease = ease;
        c->overshoot = overshoot;
        // The last SetEase call wins; without this a curve set earlier would still be used.
        c->useCurve = false;
    }
    return static_cast<Self&>(*this);
}

template <class Self>
Self& TweenHandle<Self>::SetEase(const Curve& curve) {
    if (TweenCore* c = Edit(id_)) {
        c->curve = curve;
        // An empty curve turns curve use off, which brings back the ease and overshoot stored
        // before.
        c->useCurve = !curve.empty();
    }
    return static_cast<Self&>(*this);
}

template <class Self>
Self& TweenHandle<Self>::SetDelay(float seconds) {
    // AddToSequence records a tween's span when it is added, so set delay and loops before that.
    if (TweenCore* c = Edit(id_)) c->delay = std::max(0.f, seconds);
    return static_cast<Self&>(*this);
}

template <class Self>
Self& TweenHandle<Self>::SetLoops(int loops, LoopType type) {
    if (TweenCore* c = Edit(id_)) {
        // Negative counts become -1 for endless and 0 becomes 1, so the rest of the system sees -1
        // or at least 1.
        c->loops = loops < 0 ? -1 : std::max(1, loops);
        c->loopType = type;
    }
    return static_cast<Self&>(*this);
}

template <class Self>
Self& TweenHandle<Self>::SetUpdate(UpdateType type, bool unscaled) {
    if (TweenCore* c = Edit(id_)) {
        c->updateType = type;
        c->unscaled = unscaled;
    }
    return static_cast<Self&>(*this);
}

template <class Self>
Self& TweenHandle<Self>::SetRelative(bool relative) {
    if (TweenCore* c = Edit(id_)) c->relative = relative;
    return static_cast<Self&>(*this);
}

template <class Self>
Self& TweenHandle<Self>::SetLink(GameObject* object, LinkBehaviour behaviour) {
    if (TweenCore* c = Edit(id_)) {
        c->link = object;
        // Kept apart from the reference so that an object that is gone can be told from no link at
        // all. Passing null removes the link.
        c->hasLink = object != nullptr;
        c->linkBehaviour = behaviour;
    }
    return static_cast<Self&>(*this);
}

template <class Self>
Self& TweenHandle<Self>::SetTarget(const void* target) {
    if (TweenCore* c = Edit(id_)) c->target = target;
    return static_cast<Self&>(*this);
}

template <class Self>
Self& TweenHandle<Self>::OnStart(std::function<void()> fn) {
    if (TweenCore* c = Edit(id_)) c->onStart = std::move(fn);
    return static_cast<Self&>(*this);
}
template <class Self>
Self& TweenHandle<Self>::OnUpdate(std::function<void()> fn) {
    if (TweenCore* c = Edit(id_)) c->onUpdate = std::move(fn);
    return static_cast<Self&>(*this);
}
template <class Self>
Self& TweenHandle<Self>::OnStepComplete(std::function<void()> fn) {
    if (TweenCore* c = Edit(id_)) c->onStepComplete = std::move(fn);
    return static_cast<Self&>(*this);
}
template <class Self>
Self& TweenHandle<Self>::OnComplete(std::function<void()> fn) {
    if (TweenCore* c = Edit(id_)) c->onComplete = std::move(fn);
    return static_cast<Self&>(*this);
}

template <class Self>
void TweenHandle<Self>::Kill(bool complete) const {
    if (TweenSystem* s = TweenSystem::Find()) s->Kill(id_, complete);
}
template <class Self>
void TweenHandle<Self>::Complete() const {
    if (TweenSystem* s = TweenSystem::Find()) s->Complete(id_);
}
template <class Self>
void TweenHandle<Self>::Pause() const {
    // The flag is read for top-level tweens; a tween inside a sequence follows the sequence's time
    // whatever its own flag says.
    if (TweenCore* c = Edit(id_)) c->paused = true;
}
template <class Self>
void TweenHandle<Self>::Play() const {
    if (TweenCore* c = Edit(id_)) c->paused = false;
}
template <class Self>
void TweenHandle<Self>::TogglePause() const {
    if (TweenCore* c = Edit(id_)) c->paused = !c->paused;
}

template <class Self>
float TweenHandle<Self>::Duration(bool includeLoops) const {
    TweenCore* c = Edit(id_);
    if (!c) return 0.f;
    if (!includeLoops) return c->duration;
    // A 2 second tween with 3 loops reports 6.
    return c->loops < 0 ? -1.f : c->duration * static_cast<float>(c->loops);
}

template <class Self>
float TweenHandle<Self>::Elapsed(bool includeLoops) const {
    TweenCore* c = Edit(id_);
    if (!c) return 0.f;
    if (includeLoops || c->duration <= 0.f) return static_cast<float>(c->position);
    // The position runs on across loops, so whole loops are taken off: position 5 with duration 2
    // gives 5 - 2 * 2 = 1. The zero-duration case returned earlier, as it would divide by zero.
    return static_cast<float>(c->position - std::floor(c->position / c->duration) * c->duration);
}

template <class Self>
int TweenHandle<Self>::CompletedLoops() const {
    TweenCore* c = Edit(id_);
    return c ? c->completedLoops : 0;
}

// The predicate holds a copy of the id and resolves it anew at each check, so the handle itself
// may go away while the routine waits. A reused slot has a new generation and still reads as
// ended. A paused tween keeps the routine waiting.
template <class Self>
void TweenHandle<Self>::await_suspend(std::coroutine_handle<>) const {
    // The id fits std::function's inline buffer, so waiting allocates nothing per frame.
    RoutineScheduler::Current().SetPredicateWait([id = id_] { return Edit(id) == nullptr; }, true);
}

// The method bodies live here and the header declares these instantiations extern, so another
// handle type needs its own line or it will not link.
template class TweenHandle<Tween>;
template class TweenHandle<Sequence>;

// The current duration is the end of the timeline: appending a 2 second tween to a 3 second
// sequence places it at 3 and extends the sequence to 5.
Sequence& Sequence::Append(Tween tween) {
    if (TweenSystem* s = TweenSystem::Find())
        if (TweenCore* c = s->Resolve(id_)) s->AddToSequence(id_, tween.id(), c->duration, true);
    return *this;
}

// Passes false so the join point stays put, and several Join calls in a row share one start time.
Sequence& Sequence::Join(Tween tween) {
    if (TweenSystem* s = TweenSystem::Find())
        if (TweenCore* c = s->Resolve(id_)) s->AddToSequence(id_, tween.id(), c->lastItemStart, false);
    return *this;
}

// Does not resolve the sequence first, so an ended one is reported by AddToSequence with a
// warning, where Append does nothing silently.
Sequence& Sequence::Insert(float atSeconds, Tween tween) {
    if (TweenSystem* s = TweenSystem::Find()) s->AddToSequence(id_, tween.id(), atSeconds, true);
    return *this;
}

Sequence& Sequence::AppendInterval(float seconds) {
    if (TweenSystem* s = TweenSystem::Find()) s->AddInterval(id_, seconds);
    return *this;
}

// Leaves the join point alone, so a Join after this still lines up with the last appended or
// inserted tween.
Sequence& Sequence::AppendCallback(std::function<void()> fn) {
    if (TweenSystem* s = TweenSystem::Find())
        if (TweenCore* c = s->Resolve(id_)) s->AddCallback(id_, c->duration, std::move(fn));
    return *this;
}

Sequence& Sequence::InsertCallback(float atSeconds, std::function<void()> fn) {
    if (TweenSystem* s = TweenSystem::Find()) s->AddCallback(id_, atSeconds, std::move(fn));
    return *this;
}

}  // namespace engine
