// Static helpers used all over the game: the unclamped linear remap, the 2-D rotation the
// runners use to turn ground normals with their heading, the shuffle and the random pick.
#pragma once
#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Math.h"
#include "engine/core/Random.h"
#include "engine/render/ParticleSystem.h"
#include "engine/tween/Tween.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"

namespace game {

class Utilities {
public:
    // The generator of Shuffle only: created once with a time-based seed.
    static engine::Random& rng();

    // to1 + (value − from1) / (from2 − from1) × (to2 − to1), not clamped.
    static float convert(float value, float from1, float from2, float to1, float to2) {
        return to1 + (value - from1) / (from2 - from1) * (to2 - to1);
    }
    // Counter-clockwise rotation of (x, y) by `angle` degrees.
    static engine::Vec2 rotateVector2(engine::Vec2 v, float angle);

    // In-place Fisher–Yates from the end: for n = size … 2, k uniform in [0, n), swap k and n − 1.
    template <class T>
    static void Shuffle(std::vector<T>& items) {
        rng().Shuffle(items);
    }

    // An element drawn uniformly by the engine's random generator; the default value when empty.
    template <class T>
    static T Random(const std::vector<T>& items) {
        if (items.empty()) return T{};
        return items[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(items.size())))];
    }

    // Blink: alpha 1 → 0 → 1, each half over `fadeDuration`, `repeats` times; `result` gets the
    // colour's r, g, b with the current alpha on every update.
    static engine::Sequence DOColorBlink(engine::Color color, float fadeDuration, int repeats,
                                         std::function<void(engine::Color)> result, bool fast);
    // Endless attention pulse: dip to 92.5 % of the x scale and spring back, twice, then a short pause.
    static engine::Sequence DOLoopedPulse(engine::Transform& transform);

    // Opacity group's alpha from where it is to `alpha`; linked to the group's object.
    static engine::Tween Fade(engine::CanvasGroup& group, float alpha, float duration);
    // Only the alpha of a graphic's colour; the graphic is the tween's target (Tweens::Kill(&graphic)).
    static engine::Tween DOFadeAlphaUI(engine::Graphic& graphic, float endAlpha, float duration);

    // Particle start sizes as (min, max) vectors and back.
    static void Get3DSizeCurveToVector3(const engine::ParticleMainModule& main, engine::Vec3& min, engine::Vec3& max);
    static void Set3DSizeCurveTFromVector3(engine::ParticleMainModule& main, engine::Vec3 min, engine::Vec3 max);
    // Between two random ranges by `value` (clamped to [0, 1]), bound by bound.
    static engine::MinMaxFloat LerpMinMaxCurve(const engine::MinMaxFloat& a, const engine::MinMaxFloat& b, float value);
};

}  // namespace game
