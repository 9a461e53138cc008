// Pause on focus loss in the shipped race: losing focus (or minimising) freezes the race clock
// and the runners, holds every sound and shows "TAP TO CONTINUE"; continuing runs on from
// the same place.
#include <gtest/gtest.h>

#include "../shipped/ShippedGame.h"
#include "engine/audio/Audio.h"
#include "engine/ui/UiText.h"
#include "game/runner/PlayerRunner.h"
#include "game/ui/GamePause.h"

namespace {

bool OverlayShown() {
    engine::GameObject* o = engine::FindGameObject("PauseOverlay");
    return o && o->activeInHierarchy();
}

TEST(GamePause, FocusLossFreezesTheRaceAndATapContinues) {
    shipped::ShippedGame game(5, true, 0, true);
    ASSERT_TRUE(game.up());
    game.Run(240);  // the autopilot has touched and the race runs
    game::PlayerRunner* p = game::PlayerRespawn::Instance->currentPlayer.Get();
    ASSERT_TRUE(p && p->isRun);
    auto* pause = engine::FindObjectOfType<game::GamePause>();
    ASSERT_TRUE(pause);
    EXPECT_FALSE(OverlayShown());

    for (int way = 0; way < 2; ++way) {
        SCOPED_TRACE(way == 0 ? "focus lost" : "minimised");
        if (way == 0)
            game.engine().BroadcastFocus(false);
        else
            game.engine().BroadcastPause(true);
        EXPECT_TRUE(pause->isPaused());
        EXPECT_TRUE(engine::Audio::paused());
        EXPECT_EQ(engine::Time::timeScale(), 0.f);
        game.Frame();
        const double clock = engine::Time::time();
        const float z = p->transform().position().z;
        const int live = engine::Audio::liveVoices();
        game.Run(120);
        EXPECT_EQ(engine::Time::time(), clock);
        EXPECT_EQ(p->transform().position().z, z);
        EXPECT_TRUE(OverlayShown());
        EXPECT_LE(engine::Audio::liveVoices(), live);  // no footsteps while paused
        engine::GameObject* label = engine::FindGameObject("Label");
        ASSERT_TRUE(label);
        EXPECT_EQ(label->GetComponent<engine::UiText>()->text(), "TAP TO CONTINUE");
        // Focus coming back does not continue by itself: the player taps.
        game.engine().BroadcastFocus(true);
        game.Run(10);
        EXPECT_TRUE(pause->isPaused());
        pause->Resume();
        EXPECT_FALSE(engine::Audio::paused());
        EXPECT_EQ(engine::Time::timeScale(), 1.f);
        game.Run(30);
        EXPECT_GT(engine::Time::time(), clock + 0.4);
        EXPECT_GT(p->transform().position().z, z);
        EXPECT_FALSE(OverlayShown());
    }
}

}  // namespace
