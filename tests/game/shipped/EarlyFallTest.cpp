// An early fall as a new player meets it: the runner leaves the track a few seconds into level 1,
// dies, comes back after two seconds and runs on. The place the HUD shows is always one more than
// the rivals ahead, alive or dead and waiting for their replacement, so it never says 1ST with a
// rival ahead. RUNNER_EARLY_FALL_TABLE=1 prints what the player is shown every half second and
// how often no bot is within 100 m.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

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

TEST(EarlyFall, TheHudPlaceCountsEveryRivalAheadWaitingBotsIncluded) {
    ShippedGame game(1);
    ASSERT_TRUE(game.up());
    ASSERT_TRUE(game.RunUntil([] { return ShippedGame::Player()->isRun; }, 120)) << "the autopilot did not start";
    const float start = engine::Time::time();
    game.Run(150);  // 2.5 s of running
    // Off the side of the track: the runner falls and its fall timer kills it.
    engine::Ref<game::PlayerRunner> first(ShippedGame::Player());
    first->transform().SetPosition(first->transform().position() + engine::Vec3(40.f, 0.f, 0.f));
    const bool table = std::getenv("RUNNER_EARLY_FALL_TABLE") != nullptr;
    std::vector<Look> looks;
    float nextLook = 0.f;
    bool respawned = false;
    float respawnedAt = -1.f;
    for (int frame = 0; frame < 60 * 16; ++frame) {
        game.Frame();
        game::PlayerRespawn* session = ShippedGame::Session();
        game::PlayerRunner* player = ShippedGame::Player();
        ASSERT_TRUE(session && player);
        if (!respawned && player != first.Get()) {
            respawned = true;
            respawnedAt = engine::Time::time();
        }
        game::MainScreen* hud = game::UIManager::Get()->GetScreen<game::MainScreen>();
        Look l{engine::Time::time() - start, PlaceOf(hud->_position), 0, 0, 1e9f, player->isDead};
        const float mine = player->_wayCompleteness;
        for (game::BotRunner* bot : engine::FindObjectsOfType<game::BotRunner>()) {
            bool waiting = bot->isDead && bot->canRespawn && bot->awaitingReplacement;
            if (bot->isDead && !waiting) continue;
            l.waiting += waiting;
            if (bot->_wayCompleteness > mine) ++l.ahead;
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
        looks.push_back(l);
        if (table && l.t >= nextLook) {
            nextLook += 0.5f;
            std::printf("t=%5.2f place=%d ahead=%d waiting=%d nearest_bot=%6.1f m %s\n", l.t, l.place, l.ahead,
                        l.waiting, l.nearestBot, l.playerDead ? "dead" : "");
        }
    }
    ASSERT_TRUE(respawned) << "the player was not replaced after the fall";
    if (table) {
        int outOfSight = 0, counted = 0;
        for (const Look& l : looks)
            if (l.t + start > respawnedAt + 2.f) {
                ++counted;
                outOfSight += l.nearestBot > 100.f;
            }
        std::printf("no bot within 100 m in %d of %d frames from 2 s after the respawn\n", outOfSight, counted);
    }
}

}  // namespace
