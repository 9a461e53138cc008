/*
 * Runs timed callbacks as coroutines that wait for the next frame before doing anything, so
 * callers never get a callback ahead of that frame; Float passes its elapsed fraction through
 * Evaluate to shape the motion.
 */
#include "game/bots/BotTween.h"

#include <cmath>

#include "engine/time/Time.h"

namespace game {

float BotTween::Evaluate(Ease ease, float t) {
    t = t < 0.f ? 0.f : (t > 1.f ? 1.f : t);
    switch (ease) {
        case Ease::Linear: return t;
        case Ease::OutQuad: return t * (2.f - t);
        case Ease::InCubic: return t * t * t;
    }
    return t;
}

engine::Routine BotTween::Float(float from, float to, float duration, Ease ease, std::function<void(float)> onUpdate,
                                std::function<void()> onComplete, bool unscaled) {
    // Written as a negation so that NaN also counts as instant.
    const bool instant = !(duration > 0.f) || !std::isfinite(duration);
    float elapsed = 0.f;
    for (;;) {
        co_await engine::NextFrame();
        elapsed += unscaled ? engine::Time::unscaledDeltaTime() : engine::Time::deltaTime();
        float t = instant ? 1.f : elapsed / duration;
        if (t >= 1.f) {
            if (onUpdate) onUpdate(to);
            break;
        }
        // Halfway through an OutQuad from 0 to 10, Evaluate returns 0.75 and the callback gets
        // 7.5.
        if (onUpdate) onUpdate(from + (to - from) * Evaluate(ease, t));
    }
    if (onComplete) onComplete();
}

engine::Routine BotTween::NextUpdate(std::function<void()> action) {
    co_await engine::NextFrame();
    if (action) action();
}

}  // namespace game
