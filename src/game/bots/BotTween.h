// Value tweens for the bots (catch-up boost, finish brake, ragdoll throw), run as routines on
// the bot's own object so they die with it. Each update runs once per frame after Update, on
// game time or unscaled time.
#pragma once
#include <functional>

#include "engine/routine/Routine.h"

namespace game {

class BotTween {
public:
    enum class Ease { Linear, OutQuad, InCubic };
    // The tween package's default ease.
    static constexpr Ease kDefaultEase = Ease::OutQuad;

    static float Evaluate(Ease ease, float t);

    // Moves a value from `from` to `to` over `duration` seconds, calling onUpdate with each
    // value (the last call carries `to` exactly), then onComplete. A duration that is not a
    // positive finite number completes on the first update.
    static engine::Routine Float(float from, float to, float duration, Ease ease, std::function<void(float)> onUpdate,
                                 std::function<void()> onComplete = {}, bool unscaled = false);
    // Calls `action` on the next update (a delayed call of 0 s).
    static engine::Routine NextUpdate(std::function<void()> action);
};

}  // namespace game
