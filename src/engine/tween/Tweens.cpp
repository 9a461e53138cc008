/*
 * Builds the driver for each kind of animation and hands it to the TweenSystem, which owns the
 * tween and advances it; callers get back only a handle around its id. Creating a tween or
 * sequence goes through TweenSystem::Get, which adds the system if needed. The kill and query
 * calls use Find instead, so asking about tweens never creates a system, and they answer zero,
 * false or an empty list when there is none. The one piece of state kept here is the default ease.
 */
#include "engine/tween/Tweens.h"

#include <atomic>

#include "engine/tween/TweenDrivers.h"
#include "engine/tween/TweenSystem.h"

namespace engine {
using namespace tween_detail;

namespace {
// Atomic so one thread can set the ease while another reads it. Relaxed order is enough because no
// other data is published along with the value.
std::atomic<Ease> g_defaultEase{Ease::OutQuad};

// `target` is the key by which Kill, IsTweening and TweensOf find the tween. What the driver
// animates comes separately in `args`, which is why the transform tweens pass `t` twice and the
// getter/setter tweens pass null.
template <class D, class... A>
Tween Make(float duration, const void* target, A&&... args) {
    return Tween(TweenSystem::Get().Create(std::make_unique<D>(std::forward<A>(args)...), duration, target));
}
}  // namespace

namespace tween_detail {
Ease DefaultEase() { return g_defaultEase.load(std::memory_order_relaxed); }
}  // namespace tween_detail

void Tweens::SetDefaultEase(Ease ease) { g_defaultEase.store(ease, std::memory_order_relaxed); }
Ease Tweens::DefaultEase() { return g_defaultEase.load(std::memory_order_relaxed); }

Tween Tweens::To(std::function<float()> g, std::function<void(float)> s, float end, float duration) {
    return Make<ValueDriver<float>>(duration, nullptr, std::move(g), std::move(s), end);
}
Tween Tweens::To(std::function<Vec2()> g, std::function<void(Vec2)> s, Vec2 end, float duration) {
    return Make<ValueDriver<Vec2>>(duration, nullptr, std::move(g), std::move(s), end);
}
Tween Tweens::To(std::function<Vec3()> g, std::function<void(Vec3)> s, Vec3 end, float duration) {
    return Make<ValueDriver<Vec3>>(duration, nullptr, std::move(g), std::move(s), end);
}
Tween Tweens::To(std::function<Vec4()> g, std::function<void(Vec4)> s, Vec4 end, float duration) {
    return Make<ValueDriver<Vec4>>(duration, nullptr, std::move(g), std::move(s), end);
}
Tween Tweens::To(std::function<Color()> g, std::function<void(Color)> s, Color end, float duration) {
    return ColorTo(std::move(g), std::move(s), end, duration);
}

Tween Tweens::ColorTo(std::function<Color()> g, std::function<void(Color)> s, Color end, float duration) {
    // The driver works on a Vec4, so both functions are wrapped to convert at the edges and the
    // caller's own still see a Color.
    std::function<Vec4()> get = [g = std::move(g)] { return g().ToVec4(); };
    std::function<void(Vec4)> set = [s = std::move(s)](Vec4 v) { s(Color::FromVec4(v)); };
    return Make<ValueDriver<Vec4>>(duration, nullptr, std::move(get), std::move(set), end.ToVec4());
}

Tween Tweens::Fade(std::function<Color()> g, std::function<void(Color)> s, float alpha, float duration) {
    // `g` is copied here, not moved, because the setter below needs it as well.
    std::function<float()> get = [g] { return g().a; };
    std::function<void(float)> set = [g, s = std::move(s)](float a) {
        // The colour is read again on every write, so changes made to red, green or blue while the
        // fade runs are kept. If a red image turns blue halfway, the next step writes blue with
        // the new alpha.
        Color c = g();
        c.a = a;
        s(c);
    };
    return Make<ValueDriver<float>>(duration, nullptr, std::move(get), std::move(set), alpha);
}

Tween Tweens::Move(Transform& t, Vec3 position, float duration) {
    return Make<TransformDriver>(duration, &t, t, TransformProperty::Position, position);
}
Tween Tweens::MoveLocal(Transform& t, Vec3 position, float duration) {
    return Make<TransformDriver>(duration, &t, t, TransformProperty::LocalPosition, position);
}
Tween Tweens::Rotate(Transform& t, Vec3 euler, float duration, RotateMode mode) {
    return Make<RotateDriver>(duration, &t, t, false, euler, mode);
}
Tween Tweens::RotateLocal(Transform& t, Vec3 euler, float duration, RotateMode mode) {
    return Make<RotateDriver>(duration, &t, t, true, euler, mode);
}
Tween Tweens::Scale(Transform& t, Vec3 scale, float duration) {
    return Make<TransformDriver>(duration, &t, t, TransformProperty::LocalScale, scale);
}
Tween Tweens::Scale(Transform& t, float scale, float duration) { return Scale(t, Vec3(scale), duration); }
Tween Tweens::Path(Transform& t, std::vector<Vec3> points, float duration, bool local) {
    return Make<PathDriver>(duration, &t, t, std::move(points), local);
}
Tween Tweens::PunchScale(Transform& t, Vec3 punch, float duration, int vibrato, float elasticity) {
    // Linear replaces the project's default ease, so the driver's fraction follows time evenly. A
    // SetEase on the returned handle comes later and still wins.
    return Make<PunchDriver>(duration, &t, t, TransformProperty::LocalScale, punch, vibrato, elasticity)
        .SetEase(Ease::Linear);
}
Tween Tweens::PunchPosition(Transform& t, Vec3 punch, float duration, int vibrato, float elasticity) {
    return Make<PunchDriver>(duration, &t, t, TransformProperty::LocalPosition, punch, vibrato, elasticity)
        .SetEase(Ease::Linear);
}

Tween Tweens::DelayedCall(float delay, std::function<void()> fn, bool unscaled) {
    // There is no driver and no duration, so the delay is the tween's whole length and OnComplete
    // carries the call: with a delay of 2, `fn` is due at 2 seconds.
    Tween t(TweenSystem::Get().Create(nullptr, 0.f, nullptr));
    t.SetDelay(delay).SetUpdate(unscaled).OnComplete(std::move(fn));
    return t;
}

Sequence Tweens::NewSequence() { return Sequence(TweenSystem::Get().CreateSequence()); }

int Tweens::Kill(const void* target, bool complete) {
    TweenSystem* s = TweenSystem::Find();
    return s ? s->KillTarget(target, complete) : 0;
}

int Tweens::KillLinked(const GameObject* object) {
    TweenSystem* s = TweenSystem::Find();
    return s ? s->KillLinked(object) : 0;
}

bool Tweens::IsTweening(const void* target) {
    TweenSystem* s = TweenSystem::Find();
    if (!s) return false;
    std::vector<TweenId> ids;
    s->CollectTarget(target, ids);
    return !ids.empty();
}

std::vector<Tween> Tweens::TweensOf(const void* target) {
    std::vector<Tween> out;
    TweenSystem* s = TweenSystem::Find();
    if (!s) return out;
    std::vector<TweenId> ids;
    s->CollectTarget(target, ids);
    // Each handle holds an id, not the tween itself. If the tween ends later, its id goes stale
    // and TweenSystem::Resolve gives null for it.
    for (TweenId id : ids) out.emplace_back(id);
    return out;
}

int Tweens::KillAll(bool complete) {
    TweenSystem* s = TweenSystem::Find();
    return s ? s->KillAll(complete) : 0;
}

int Tweens::ActiveCount() {
    TweenSystem* s = TweenSystem::Find();
    return s ? static_cast<int>(s->activeCount()) : 0;
}

}  // namespace engine
