// An early fall as a new player meets it: the runner leaves the track a few seconds into level 1,
// dies, comes back after two seconds and runs on. The place the HUD shows is always one more than
// the rivals ahead, alive or dead and waiting for their replacement, so it never says 1ST with a
// rival ahead; and the field stays in sight: while the player is out of the race the bots measure
// themselves against the place it comes back at and wait ahead of it, so after the respawn a bot
// is within 100 m on nearly every frame. RUNNER_EARLY_FALL_TABLE=1 prints what the player is shown every half second
// (RUNNER_EARLY_FALL_BOTS=1 adds where each bot is and why), RUNNER_EARLY_FALL_AFTER=F falls after
// F frames instead, and RUNNER_EARLY_FALL_SEEDS=N also measures N seeds at three fall moments.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "ShippedGame.h"
#include "engine/time/Time.h"
#include "game/bots/BotRunner.h"
#include "game/race/RaceCounter.h"
#include "game/runner/PlayerPanelControl.h"
#include "game/runner/PlayerRunner.h"
#include "game/ui/MainScreen.h"
#include "game/ui/UIManager.h"

namespace {

using shipped::ShippedGame;

int PlaceOf(const std::string& text) { return text.empty() ? 0 : std::atoi(text.c_str()); }

struct Look {
    float t;
    int place;         // what the HUD says
    int ahead;         // rivals further along than the player, waiting ones included
    int waiting;       // dead bots waiting for their replacement
    float nearestBot;  // |z| distance to the nearest live bot
    bool playerDead;
};

struct FallRun {
    bool started = false, respawned = false;
    int counted = 0, outOfSight = 0;
    int firstWithNoBotNear = 0;  // frames after the respawn shown 1ST with no live bot within 100 m
};

// Level 1 with seed `seed`: the runner is pushed off the side `runFrames` frames after its start
// and the race goes on for 16 s. Every frame checks the place shown against the rivals ahead.
FallRun EarlyFallRun(uint64_t seed, int runFrames, bool table, bool bots) {
    FallRun run;
    ShippedGame game(seed);
    if (!game.up()) return run;
    if (!game.RunUntil([] { return ShippedGame::Player()->isRun; }, 120)) return run;
    run.started = true;
    const float start = engine::Time::time();
    game.Run(runFrames);
    // Off the side of the track: the runner falls and its fall timer kills it.
    engine::Ref<game::PlayerRunner> first(ShippedGame::Player());
    const float progressAtFall = first->_wayCompleteness;
    first->transform().SetPosition(first->transform().position() + engine::Vec3(40.f, 0.f, 0.f));
    std::vector<Look> looks;
    float nextLook = 0.f;
    float respawnedAt = -1.f;
    for (int frame = 0; frame < 60 * 16; ++frame) {
        game.Frame();
        game::PlayerRespawn* session = ShippedGame::Session();
        game::PlayerRunner* player = ShippedGame::Player();
        EXPECT_TRUE(session && player);
        if (!session || !player) return run;
        if (!run.respawned && player != first.Get()) {
            run.respawned = true;
            respawnedAt = engine::Time::time();
        }
        game::MainScreen* hud = game::UIManager::Get()->GetScreen<game::MainScreen>();
        Look l{engine::Time::time() - start, PlaceOf(hud->_position), 0, 0, 1e9f, player->isDead};
        const float mine = player->_wayCompleteness;
        int aheadOfTheFall = 0;  // rivals further along than the place the runner fell at
        for (game::BotRunner* bot : engine::FindObjectsOfType<game::BotRunner>()) {
            bool waiting = bot->isDead && bot->canRespawn && bot->awaitingReplacement;
            if (bot->isDead && !waiting) continue;
            l.waiting += waiting;
            if (bot->_wayCompleteness > mine) ++l.ahead;
            if (bot->_wayCompleteness > progressAtFall) ++aheadOfTheFall;
            if (!bot->isDead)
                l.nearestBot =
                    std::min(l.nearestBot, std::abs(bot->transform().position().z - player->transform().position().z));
        }
        // The place shown follows the order sorted at the end of the frame before: it must be one
        // more than the rivals ahead then or now.
        if (!looks.empty()) {
            EXPECT_TRUE(l.place == 1 + looks.back().ahead || l.place == 1 + l.ahead)
                << "place " << l.place << " shown at " << l.t << " s with " << l.ahead << " rivals ahead (" << l.waiting
                << " of them waiting for a replacement)";
            if (l.place == 1) {
                EXPECT_EQ(std::min(l.ahead, looks.back().ahead), 0) << "1ST shown with rivals ahead";
            }
        }
        // The fallen runner's body flies on along the track while it falls and lies dead; the race
        // never shows it ahead of rivals that are past the place it fell at.
        if (first && player == first.Get() && player->isDead) {
            EXPECT_GE(l.place, 1 + aheadOfTheFall) << "the dead runner shown " << l.place << " at " << l.t << " s";
        }
        looks.push_back(l);
        if (run.respawned && engine::Time::time() > respawnedAt + 2.f) {
            ++run.counted;
            run.outOfSight += l.nearestBot > 100.f;
            run.firstWithNoBotNear += l.place == 1 && l.nearestBot > 100.f;
        }
        if (table && l.t >= nextLook) {
            nextLook += 0.5f;
            std::printf("t=%5.2f place=%d ahead=%d waiting=%d nearest_bot=%6.1f m %s(player z %.1f%s)\n", l.t, l.place,
                        l.ahead, l.waiting, l.nearestBot, l.playerDead ? "dead " : "", player->transform().position().z,
                        player->isRun ? "" : ", waiting for its touch");
            if (bots)
                for (game::BotRunner* bot : engine::FindObjectsOfType<game::BotRunner>()) {
                    const char* state = !bot->isDead               ? "running"
                                        : bot->awaitingReplacement ? "dead, waiting for its replacement"
                                                                   : "dead";
                    std::printf(
                        "    %-6s %+7.1f m along, %+7.1f m measured, %s%s, boost %+.2f, limit %5.1f, "
                        "teleports %d, deaths %d\n",
                        bot->raceName.c_str(), bot->transform().position().z - player->transform().position().z,
                        bot->_distanceToMainPlayer, state, bot->_ghostMode ? " (ghost)" : "", bot->_respawnBoost,
                        bot->limitSpeed, bot->teleports, bot->deaths);
                }
        }
    }
    return run;
}

TEST(EarlyFall, TheHudPlaceCountsEveryRivalAheadAndTheFieldStaysInSight) {
    const bool table = std::getenv("RUNNER_EARLY_FALL_TABLE") != nullptr;
    const bool bots = std::getenv("RUNNER_EARLY_FALL_BOTS") != nullptr;
    // Bots measured against the falling body were teleported and boosted after it and came back
    // 250 m ahead of the player's return: out of sight on 13 % of the frames (19 % after a fall at
    // 1 s). Measured against the place the player comes back at and waiting ahead of it, they are
    // in sight but for a few frames where the player itself runs away from the field.
    std::vector<int> moments = {60, 150};  // 1 s and 2.5 s of running, then the fall
    if (const char* after = std::getenv("RUNNER_EARLY_FALL_AFTER")) moments = {std::atoi(after)};
    for (int frames : moments) {
        SCOPED_TRACE(frames);
        FallRun run = EarlyFallRun(1, frames, table, bots);
        ASSERT_TRUE(run.started) << "the autopilot did not start";
        ASSERT_TRUE(run.respawned) << "the player was not replaced after the fall";
        ASSERT_GT(run.counted, 0);
        std::printf(
            "fall after %.1f s: no bot within 100 m in %d of %d frames from 2 s after the respawn (shown 1ST "
            "in %d of them)\n",
            frames / 60.f, run.outOfSight, run.counted, run.firstWithNoBotNear);
        EXPECT_LT(run.outOfSight * 20, run.counted) << "no bot within 100 m on one frame in twenty or more";
    }

    if (const char* seeds = std::getenv("RUNNER_EARLY_FALL_SEEDS")) {
        int out = 0, counted = 0;
        for (uint64_t seed = 1; seed <= static_cast<uint64_t>(std::atoi(seeds)); ++seed)
            for (int frames : {60, 150, 300}) {
                FallRun r = EarlyFallRun(seed, frames, false, false);
                std::printf("seed %llu, fall after %.1f s: no bot within 100 m in %d of %d frames (shown 1ST in %d)\n",
                            static_cast<unsigned long long>(seed), frames / 60.f, r.outOfSight, r.counted,
                            r.firstWithNoBotNear);
                out += r.outOfSight;
                counted += r.counted;
            }
        std::printf("all: no bot within 100 m in %d of %d frames (%.1f %%)\n", out, counted,
                    counted ? 100.f * out / counted : 0.f);
        EXPECT_LT(out * 20, counted) << "no bot within 100 m on one frame in twenty or more";
    }
}

}  // namespace
