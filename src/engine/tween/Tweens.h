// Tweens: move a value, position, rotation, scale or colour to a target over a duration.
// The main header of engine/tween; the tween system joins the frame on first use.
//
//   Tween t = Tweens::To([&] { return volume; }, [&](float v) { volume = v; }, 1.f, 0.5f)
//                 .SetEase(Ease::OutQuad).SetDelay(0.2f).OnComplete([] { Log::Info("loud"); });
//   Tweens::Move(transform(), {0, 2, 10}, 1.f).SetLink(gameObject());   // dies with the object
//   Tweens::Rotate(coin, {0, 360, 0}, 1.f, RotateMode::FastBeyond360).SetLoops(-1).SetEase(Ease::Linear);
//   Tweens::PunchScale(button, Vec3(0.2f), 0.3f).SetUpdate(true);        // real time, also when paused
//   Sequence s = Tweens::NewSequence();
//   s.Append(Tweens::Scale(icon, 1.2f, 0.1f)).Append(Tweens::Scale(icon, 1.f, 0.1f)).AppendInterval(0.5f)
//    .AppendCallback([] { /* ... */ }).SetLoops(3, LoopType::Yoyo);
//   co_await t;                                                          // in a routine: until t ends
//   Tweens::Kill(&transform());                                          // every tween on that target
//
// Values are read when a tween starts playing (after its delay), not when it is made.
// Tweens run after the frame's routines (or after the fixed step's, with UpdateType::Fixed).
#pragma once
#include <functional>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Transform.h"
#include "engine/tween/Ease.h"
#include "engine/tween/Tween.h"

namespace engine {

class Tweens {
public:
    // Generic values through a getter and a setter.
    static Tween To(std::function<float()> getter, std::function<void(float)> setter, float end, float duration);
    static Tween To(std::function<Vec2()> getter, std::function<void(Vec2)> setter, Vec2 end, float duration);
    static Tween To(std::function<Vec3()> getter, std::function<void(Vec3)> setter, Vec3 end, float duration);
    static Tween To(std::function<Vec4()> getter, std::function<void(Vec4)> setter, Vec4 end, float duration);
    static Tween To(std::function<Color()> getter, std::function<void(Color)> setter, Color end, float duration);
    // Colour of anything with a getter and a setter (materials, images, texts).
    static Tween ColorTo(std::function<Color()> getter, std::function<void(Color)> setter, Color end, float duration);
    // Only the alpha of a colour.
    static Tween Fade(std::function<Color()> getter, std::function<void(Color)> setter, float alpha, float duration);

    // Transform tweens; their target (for Kill/IsTweening) is the Transform, and they end
    // by themselves if the transform is destroyed.
    static Tween Move(Transform& transform, Vec3 position, float duration);
    static Tween MoveLocal(Transform& transform, Vec3 localPosition, float duration);
    static Tween Rotate(Transform& transform, Vec3 eulerDegrees, float duration, RotateMode mode = RotateMode::Fast);
    static Tween RotateLocal(Transform& transform, Vec3 eulerDegrees, float duration,
                             RotateMode mode = RotateMode::Fast);
    static Tween Scale(Transform& transform, Vec3 localScale, float duration);
    static Tween Scale(Transform& transform, float uniformScale, float duration);
    // Along a Catmull-Rom spline from the current position through `points`, at constant speed.
    static Tween Path(Transform& transform, std::vector<Vec3> points, float duration, bool local = false);
    // Swing away by `punch` and settle back where it was; linear unless an ease is set.
    static Tween PunchScale(Transform& transform, Vec3 punch, float duration, int vibrato = 10, float elasticity = 1.f);
    static Tween PunchPosition(Transform& transform, Vec3 punch, float duration, int vibrato = 10,
                               float elasticity = 1.f);

    // Calls fn once after `delay` seconds (game time, or real time when unscaled).
    static Tween DelayedCall(float delay, std::function<void()> fn, bool unscaled = false);
    static Sequence NewSequence();

    // By target: returns how many tweens were affected. Tweens inside sequences are left alone.
    static int Kill(const void* target, bool complete = false);
    static int Complete(const void* target) { return Kill(target, true); }
    static bool IsTweening(const void* target);
    static std::vector<Tween> TweensOf(const void* target);
    static int KillAll(bool complete = false);
    // Every top-level tween linked to `object` (SetLink), whatever its target: an object taken
    // back for reuse starts without its old life's tweens.
    static int KillLinked(const GameObject* object);
    // Live tweens, counting those inside sequences.
    static int ActiveCount();

    // The project's default ease for new tweens (sequences are linear). Out-quad unless set.
    static void SetDefaultEase(Ease ease);
    static Ease DefaultEase();
};

}  // namespace engine
