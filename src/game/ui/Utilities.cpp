/*
 * Shared helpers for random numbers, vector rotation, UI tweens and particle size ranges. The
 * tween helpers build and return a tween or sequence that the caller may still adjust or kill; the
 * fades reach their object through a reference that is checked on each read and write.
 */
#include "game/ui/Utilities.h"

#include <chrono>
#include <cmath>
#include <memory>

#include "engine/tween/Tweens.h"

namespace game {

engine::Random& Utilities::rng() {
    // Seeded from the clock on the first call; later calls share this one generator and its state.
    static engine::Random generator(static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()));
    return generator;
}

// The angle is in degrees and turns counter-clockwise with y up: (1,0) by 90 gives (0,1).
engine::Vec2 Utilities::rotateVector2(engine::Vec2 v, float angle) {
    float a = angle * engine::math::kPi / 180.f;
    float c = std::cos(a), s = std::sin(a);
    return {v.x * c - v.y * s, v.x * s + v.y * c};
}

engine::Sequence Utilities::DOColorBlink(engine::Color color, float fadeDuration, int repeats,
                                         std::function<void(engine::Color)> result, bool fast) {
    // Both tweens read and write this one value, so the second starts from where the first ended.
    // The closures own it, which keeps it alive after this function returns.
    auto alpha = std::make_shared<float>(1.f);
    auto write = [alpha, color, result](float v) {
        *alpha = v;
        if (result) result(engine::Color(color.r, color.g, color.b, v));
    };
    auto read = [alpha] { return *alpha; };
    engine::Sequence s = engine::Tweens::NewSequence();
    s.Append(engine::Tweens::To(read, write, 0.f, fadeDuration));
    s.Append(engine::Tweens::To(read, write, 1.f, fadeDuration));
    // The two halves cancel out, so an incremental repeat is a plain one: each cycle runs 1 → 0 → 1
    // whichever mode `fast` asks for.
    (void)fast;
    // One cycle lasts twice fadeDuration, so 3 repeats at 0.2 s take 1.2 s.
    s.SetLoops(repeats, engine::LoopType::Restart);
    return s;
}

engine::Sequence Utilities::DOLoopedPulse(engine::Transform& transform) {
    // The x scale stands for all three axes and becomes the size each pulse returns to. Call this
    // at the resting size, since a scale read in mid-pulse would become the new base.
    float x = transform.localScale().x;
    auto pulse = [&transform, x] {
        engine::Sequence p = engine::Tweens::NewSequence();
        p.Append(engine::Tweens::Scale(transform, engine::Vec3(x * 0.925f), 0.25f).SetEase(engine::Ease::Linear));
        p.Append(engine::Tweens::Scale(transform, engine::Vec3(x), 1.5f).SetEase(engine::Ease::OutElastic));
        return p;
    };
    engine::Sequence s = engine::Tweens::NewSequence();
    // Each pulse takes 1.75 s, so with the pause one loop lasts 3.7 s. It repeats without end
    // until it is killed or the linked object goes.
    s.Append(pulse()).Append(pulse()).AppendInterval(0.2f);
    // The pause is measured in real time, so the whole loop runs unscaled (a paused game still pulses).
    s.SetUpdate(true);
    s.SetLoops(-1, engine::LoopType::Restart);
    s.SetLink(transform.gameObject());
    return s;
}

engine::Tween Utilities::Fade(engine::CanvasGroup& group, float alpha, float duration) {
    engine::Ref<engine::CanvasGroup> ref(&group);
    return engine::Tweens::To([ref] { return ref ? ref->alpha : 0.f; },
                              [ref](float v) {
                                  if (ref) ref->alpha = v;
                              },
                              alpha, duration)
        .SetLink(group.gameObject());
}

engine::Tween Utilities::DOFadeAlphaUI(engine::Graphic& graphic, float endAlpha, float duration) {
    engine::Ref<engine::Graphic> ref(&graphic);
    return engine::Tweens::Fade([ref] { return ref ? ref->color : engine::Color(); },
                                [ref](engine::Color c) {
                                    if (ref) ref->color = c;
                                },
                                endAlpha, duration)
        .SetTarget(&graphic)
        .SetLink(graphic.gameObject());
}

void Utilities::Get3DSizeCurveToVector3(const engine::ParticleMainModule& main, engine::Vec3& min, engine::Vec3& max) {
    min = main.startSizeMin;
    max = main.startSizeMax;
}

void Utilities::Set3DSizeCurveTFromVector3(engine::ParticleMainModule& main, engine::Vec3 min, engine::Vec3 max) {
    main.startSizeMin = min;
    main.startSizeMax = max;
}

engine::MinMaxFloat Utilities::LerpMinMaxCurve(const engine::MinMaxFloat& a, const engine::MinMaxFloat& b,
                                               float value) {
    // Clamped, so the result stays between a and b: from (1,2) to (3,6) at 0.25 it is (1.5,3).
    float t = engine::math::Clamp01(value);
    return engine::MinMaxFloat(a.min + t * (b.min - a.min), a.max + t * (b.max - a.max));
}

}  // namespace game
