// The bots' one way to the race: the player's runner, the ranked runner list, the template of
// replacement bots, the camera shake and the kick presentation, all through the race session.
// Every call copes with a missing session (a bot in a test scene without one).
#pragma once
#include <vector>

#include "engine/core/Object.h"

#include "engine/content/SettingsBinder.h"
#include "engine/core/Math.h"

namespace game {

class BaseRunner;
class PlayerRunner;
class PlayerPathWriter;

class BotRace {
public:
    static PlayerRunner* Player();
    static PlayerPathWriter* PlayerPath();
    // The ranked runners of the session (none without one). A template, so the per-step
    // cohesion sum over the field makes no heap allocation for its callable.
    template <class Fn>
    static void ForEachRunner(Fn&& fn) {
        const std::vector<engine::Ref<BaseRunner>>* list = Runners();
        if (!list) return;
        for (const auto& r : *list)
            if (BaseRunner* runner = r.Get()) fn(*runner);
    }
    static const std::vector<engine::Ref<BaseRunner>>* Runners();
    static void AddRunner(BaseRunner* runner);
    static void RemoveRunner(BaseRunner* runner);
    static void SortRunners();
    // Null without a session or when it has no bot template.
    static const engine::TemplateRef* BotTemplate();
    static void ShakeCamera();
    // The player's kick toward one side, its damage burst and the skull that flies to the HUD.
    static void PlayKick(bool isRight);
    static void EmitDamage(bool isRight);
    static void FlySkull(bool isRight);
};

}  // namespace game
