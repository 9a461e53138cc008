// Weak handles to running tweens and sequences. A handle carries a generation, so once its
// tween has completed or been killed it reads as not active and every call on it is a no-op.
#pragma once
#include <coroutine>
#include <cstdint>
#include <functional>

#include "engine/core/Curve.h"
#include "engine/tween/Ease.h"

namespace engine {

class GameObject;

struct TweenId {
    uint32_t index = 0;  // 0 is never a live slot
    uint32_t generation = 0;
    bool operator==(const TweenId&) const = default;
};

// How a tween with more than one loop plays each further loop.
enum class LoopType : uint8_t {
    Restart,      // from the start value again
    Yoyo,         // back and forth
    Incremental,  // each loop continues from where the last one ended
};

// Which clock step advances a tween: the frame (after routines) or the fixed step.
enum class UpdateType : uint8_t { Normal, Fixed };

// What a linked object's state does to its tween. Destroying the object always kills it.
enum class LinkBehaviour : uint8_t {
    KillOnDestroy,   // plays on while the object is inactive
    PauseOnDisable,  // waits while the object is inactive
    KillOnDisable,
};

// Rotation tweens take an Euler target in degrees.
enum class RotateMode : uint8_t {
    Fast,           // each angle takes the short way (never more than 180 degrees)
    FastBeyond360,  // angles go the whole way: a target of 720 about y spins twice
};

// Methods shared by Tween and Sequence; the setters return the concrete handle for chaining.
template <class Self>
class TweenHandle {
public:
    TweenId id() const { return id_; }
    // False once the tween has completed or been killed (or for an empty handle).
    bool IsActive() const;
    bool IsPlaying() const;  // active and not paused
    explicit operator bool() const { return IsActive(); }

    Self& SetEase(Ease ease, float overshoot = kBackOvershoot);
    Self& SetEase(const Curve& curve);  // the curve maps 0..1 to the eased fraction
    Self& SetDelay(float seconds);
    // loops: total number of plays; -1 repeats until killed.
    Self& SetLoops(int loops, LoopType type = LoopType::Restart);
    Self& SetUpdate(UpdateType type, bool unscaled = false);
    // Unscaled tweens run on real time, also while timeScale is 0.
    Self& SetUpdate(bool unscaled) { return SetUpdate(UpdateType::Normal, unscaled); }
    // The end value is an offset from the value the tween starts from.
    Self& SetRelative(bool relative = true);
    Self& SetLink(GameObject* object, LinkBehaviour behaviour = LinkBehaviour::KillOnDestroy);
    // Key for Tweens::Kill(target) and friends; transform tweens use their Transform already.
    Self& SetTarget(const void* target);

    Self& OnStart(std::function<void()> fn);
    Self& OnUpdate(std::function<void()> fn);
    Self& OnStepComplete(std::function<void()> fn);  // after each loop
    Self& OnComplete(std::function<void()> fn);

    // Kill without completing leaves the value where it is and does not call OnComplete.
    void Kill(bool complete = false) const;
    // Jumps to the end (of the current loop when looping forever), calls OnComplete and ends.
    void Complete() const;
    void Pause() const;
    void Play() const;
    void TogglePause() const;

    float Duration(bool includeLoops = true) const;  // one loop, without the delay; -1 for infinite with loops
    float Elapsed(bool includeLoops = true) const;
    int CompletedLoops() const;

    // co_await tween; from a routine resumes it on the first frame after the tween has ended.
    bool await_ready() const { return !IsActive(); }
    void await_suspend(std::coroutine_handle<>) const;
    void await_resume() const noexcept {}

    bool operator==(const TweenHandle& o) const { return id_ == o.id_; }

protected:
    TweenHandle() = default;
    explicit TweenHandle(TweenId id) : id_(id) {}
    TweenId id_;
};

class Tween : public TweenHandle<Tween> {
public:
    Tween() = default;
    explicit Tween(TweenId id) : TweenHandle(id) {}
};

// A timeline of tweens. Tweens added to a sequence are played by it (their own handles
// then only read state); a sequence can be nested in another. Add everything before the
// sequence starts playing (the first tween update after it was made).
class Sequence : public TweenHandle<Sequence> {
public:
    Sequence() = default;
    explicit Sequence(TweenId id) : TweenHandle(id) {}
    operator Tween() const { return Tween(id_); }

    Sequence& Append(Tween tween);  // after everything added so far
    Sequence& Join(Tween tween);    // at the start of the last appended/inserted tween
    Sequence& Insert(float atSeconds, Tween tween);
    Sequence& AppendInterval(float seconds);
    Sequence& AppendCallback(std::function<void()> fn);
    Sequence& InsertCallback(float atSeconds, std::function<void()> fn);
};

extern template class TweenHandle<Tween>;
extern template class TweenHandle<Sequence>;

}  // namespace engine
