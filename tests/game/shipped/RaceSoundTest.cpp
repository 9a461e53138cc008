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

// Level 10: the autopilot drives into the car, wrecks it on a row, breaks a window, and a train
// crosses ahead of the field; each of these is heard as it happens. Which seed meets all of them
// changes with almost any change to the race (a race is chaotic), so the first of a few seeds
// that does is the one listened to.
TEST(RaceSound, VehiclesTrainsAndWindowsSound) {
    auto allSeen = [] {
        return game::PickupStats::Get(game::PickupStats::VehicleController) > 0 && game::PickupStats::Wrecks() > 0 &&
               game::PickupStats::Get(game::PickupStats::BreakWindow) > 0 && g_played["train_horn"] > 0;
    };
    bool heard = false;
    for (uint64_t seed = 1; seed <= 8 && !heard; ++seed) {
        g_played.clear();
        engine::Audio::SetPlayObserver(&Count);
        shipped::ShippedGame game(seed, true, 9, true);
        ASSERT_TRUE(game.up());
        game.RunUntil(
            [&] {
                game::PlayerRunner* p = shipped::ShippedGame::Player();
                return allSeen() || (p && p->isFinished);
            },
            60 * 90);
        engine::Audio::SetPlayObserver(nullptr);
        if (!allSeen()) continue;
        heard = true;
        SCOPED_TRACE("seed " + std::to_string(seed));
        EXPECT_GE(g_played["vehicle_engine"], 1);
        EXPECT_EQ(g_played["crash"], game::PickupStats::Wrecks());
        EXPECT_EQ(g_played["glass_break"], game::PickupStats::Get(game::PickupStats::BreakWindow));
        EXPECT_GE(g_played["train_horn"], 1);
        EXPECT_EQ(g_played["train_rumble"], g_played["train_horn"]);
    }
    EXPECT_TRUE(heard) << "no seed of 1-8 drives and wrecks a vehicle, breaks a window and meets a train on level 10";
}
