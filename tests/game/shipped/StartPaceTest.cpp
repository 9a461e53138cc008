// The start as the player meets it: after the first touch the runner reaches its running pace in
// about three seconds (the speed it shows on the gauge), not the minute-long crawl of a slow ramp.
// RUNNER_START_PACE_TABLE=1 prints the gauge every half second.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "ShippedGame.h"
#include "engine/time/Time.h"
#include "engine/ui/UiText.h"
#include "game/runner/PlayerRunner.h"
#include "game/ui/SpeedBarController.h"

namespace {

using shipped::ShippedGame;

TEST(StartPace, TheGaugeShowsRunningPaceWithinThreeSecondsOfTheTouch) {
    ShippedGame game(1);
    ASSERT_TRUE(game.up());
    ASSERT_TRUE(game.RunUntil([] { return ShippedGame::Player()->isRun; }, 120)) << "the autopilot did not start";
    game::SpeedBarController* bar = ShippedGame::Session()->speedBarController.Get();
    ASSERT_NE(bar, nullptr);
    const bool table = std::getenv("RUNNER_START_PACE_TABLE") != nullptr;
    auto shown = [&] { return std::atoi(bar->speedText->text().c_str()); };
    const float start = engine::Time::time();
    int at1 = -1, at3 = -1, top = 0;
    float nextLook = 0.f;
    while (engine::Time::time() - start < 8.f) {
        game.Frame();
        const float t = engine::Time::time() - start;
        if (at1 < 0 && t >= 1.f) at1 = shown();
        if (at3 < 0 && t >= 3.f) at3 = shown();
        top = std::max(top, shown());
        if (table && t >= nextLook) {
            nextLook += 0.5f;
            std::printf("t=%4.1f s %3d km/h\n", t, shown());
        }
    }
    std::printf("gauge after the touch: %d km/h at 1 s, %d at 3 s, top %d within 8 s\n", at1, at3, top);
    EXPECT_GE(top, 40) << "the runner never got going";
    EXPECT_GE(at3, top * 9 / 10) << "not at running pace 3 s after the touch";
    EXPECT_GE(at1, top / 3) << "still crawling a second after the touch";
}

}  // namespace
