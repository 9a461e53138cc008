// The shipped race with sound on the loopback device: the level's music plays, the first touch,
// footsteps (quicker as the runner speeds up) and pickups sound, and what the device renders is
// not silence.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "ShippedGame.h"
#include "engine/audio/Audio.h"
#include "game/audio/RaceAudio.h"
#include "game/runner/PlayerRunner.h"
#include "game/track/PickupStats.h"

namespace {

std::map<std::string, int> g_played;
void Count(const engine::AudioClip& clip, const engine::SoundParams&) { ++g_played[clip.name]; }

TEST(RaceSound, ALevelSoundsAsItPlays) {
    g_played.clear();
    engine::Audio::SetPlayObserver(&Count);
    shipped::ShippedGame game(7, true, 0, true);
    ASSERT_TRUE(game.up());
    EXPECT_TRUE(engine::Audio::musicPlaying());
    EXPECT_EQ(game::RaceAudio::playingMusicTrack(), 0);
    engine::Audio::StartCapture();
    game.Run(60 * 12);
    std::vector<float> heard = engine::Audio::TakeCapture();
    engine::Audio::SetPlayObserver(nullptr);
    EXPECT_EQ(g_played["start"], 1);
    EXPECT_GT(g_played["footstep"], 20);
    EXPECT_GT(g_played["coin"] + g_played["ring"] + g_played["boost"] + g_played["spring"] + g_played["wind"], 0);
    double e = 0;
    for (float v : heard) e += v * v;
    EXPECT_GT(std::sqrt(e / std::max<size_t>(heard.size(), 1)), 0.01);
    EXPECT_NEAR(heard.size() / 2.0, 12.0 * 22050, 22050 * 0.1);
}

}  // namespace

// Level 10 on seed 1: the autopilot drives into the car, wrecks it on a row, breaks a window, and
// a train crosses ahead of the field. Each of these is heard as it happens.
TEST(RaceSound, VehiclesTrainsAndWindowsSound) {
    g_played.clear();
    engine::Audio::SetPlayObserver(&Count);
    shipped::ShippedGame game(1, true, 9, true);
    ASSERT_TRUE(game.up());
    game.RunUntil(
        [] {
            game::PlayerRunner* p = shipped::ShippedGame::Player();
            const bool seen = game::PickupStats::Wrecks() > 0 &&
                              game::PickupStats::Get(game::PickupStats::BreakWindow) > 0 && g_played["train_horn"] > 0;
            return seen || (p && p->isFinished);
        },
        60 * 90);
    engine::Audio::SetPlayObserver(nullptr);
    // The level's content and the seed give these; if either changes, pick another pair.
    ASSERT_GT(game::PickupStats::Get(game::PickupStats::VehicleController), 0) << "no vehicle driven";
    ASSERT_GT(game::PickupStats::Wrecks(), 0) << "no vehicle wrecked";
    ASSERT_GT(game::PickupStats::Get(game::PickupStats::BreakWindow), 0) << "no window broken";
    EXPECT_GE(g_played["vehicle_engine"], 1);
    EXPECT_EQ(g_played["crash"], game::PickupStats::Wrecks());
    EXPECT_EQ(g_played["glass_break"], game::PickupStats::Get(game::PickupStats::BreakWindow));
    EXPECT_GE(g_played["train_horn"], 1);
    EXPECT_EQ(g_played["train_rumble"], g_played["train_horn"]);
}
