// The shipped race with sound on the loopback device: the level's music plays, the first touch,
// footsteps (quicker as the runner speeds up) and pickups sound, and what the device renders is
// not silence.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "ShippedGame.h"
#include "engine/audio/Audio.h"
#include "game/audio/RaceAudio.h"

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
