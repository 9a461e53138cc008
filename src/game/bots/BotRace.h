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
    // Where the field measures itself against the player. While the player's runner is on the
    // track that is the runner itself; while it is out of the race (fallen far below the ground it
    // last ran on, dead, or brought back and waiting for its touch) it is the place it comes back
    // at: a runner falling off the side flies on along the track for seconds, and bots that
    // measured themselves against that body would be teleported and boosted after it, far past the
    // place the player returns to. False without a player.
    struct PlayerMark {
        engine::Vec3 at{0.f};
        bool out = false;
    };
    static bool MarkOfPlayer(PlayerMark& mark);
    // Whether the player's runner `p` has left the track (or went down after leaving it): running,
    // in the air and more than kOffTrackDepth below the newest point of its recorded path (the
    // ground it last ran on), which `lastOnTrack` then holds. No jump of the shipped levels comes
    // down more than a unit below it.
    static bool OffTrack(const PlayerRunner& p, engine::Vec3* lastOnTrack = nullptr);
    static constexpr float kOffTrackDepth = 12.f;
    // The share of its pace a bot keeps `lead` ahead of the player's mark: all of it while the
    // player races, and while the player is out the field waits ahead of its return: full pace up
    // to half of `hold` ahead, slowing to a standstill at `hold` ahead.
    static float PaceShare(float lead, float hold);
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
