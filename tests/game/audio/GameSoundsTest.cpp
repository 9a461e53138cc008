// The game's own sounds: every effect and music loop synthesises to a clip that sounds, stays
// in range, is the same on every run and (for loops) runs into its start without a seam; coins
// in a line climb in pitch and a new line starts low again.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/core/Engine.h"
#include "game/audio/GameSounds.h"
#include "game/audio/SoundRecipes.h"

using namespace game;

namespace {

double Rms(const std::vector<int16_t>& s) {
    double e = 0;
    for (int16_t v : s) e += static_cast<double>(v) * v;
    return s.empty() ? 0.0 : std::sqrt(e / s.size()) / 32768.0;
}

TEST(GameSounds, EveryEffectAndTrackSynthesises) {
    for (int i = 0; i < static_cast<int>(Sfx::Count); ++i) {
        const Sfx s = static_cast<Sfx>(i);
        SCOPED_TRACE(std::string(GameSounds::Name(s)));
        const engine::AudioClipPtr& clip = GameSounds::Clip(s);
        ASSERT_TRUE(clip);
        EXPECT_EQ(clip->channels, 1);
        EXPECT_GT(clip->lengthSeconds(), 0.03f);
        EXPECT_LT(clip->lengthSeconds(), 3.f);
        EXPECT_GT(Rms(clip->samples), 0.02);
        // The same recipe gives the same samples (what tools/sound-gen writes is what plays).
        std::vector<float> again = SynthesiseSfx(s, GameSounds::kSampleRate);
        ASSERT_EQ(again.size(), clip->samples.size());
        EXPECT_EQ(engine::AudioClip::FromFloats("x", again, GameSounds::kSampleRate)->samples, clip->samples);
        for (float v : again) ASSERT_LE(std::abs(v), 1.f);
        const auto& smp = clip->samples;
        if (SfxLoops(s)) {
            // The step from the last sample back to the first is no bigger than the largest step inside.
            int largest = 0;
            for (size_t k = 1; k < smp.size(); ++k) largest = std::max(largest, std::abs(smp[k] - smp[k - 1]));
            EXPECT_LE(std::abs(smp.front() - smp.back()), largest);
        } else {
            EXPECT_LT(std::abs(smp.front()), 600);  // no click at the ends
            EXPECT_LT(std::abs(smp.back()), 600);
        }
    }
    EXPECT_EQ(GameSounds::Name(Sfx::Coin), "coin");
    for (int t = 0; t < GameSounds::kMusicTracks; ++t) {
        const engine::AudioClipPtr& m = GameSounds::Music(t);
        ASSERT_TRUE(m);
        EXPECT_GT(m->lengthSeconds(), 10.f);
        EXPECT_GT(Rms(m->samples), 0.05);
        int largest = 0;
        for (size_t k = 1; k < m->samples.size(); ++k)
            largest = std::max(largest, std::abs(m->samples[k] - m->samples[k - 1]));
        EXPECT_LE(std::abs(m->samples.front() - m->samples.back()), largest);
    }
    EXPECT_NE(GameSounds::Music(0)->samples, GameSounds::Music(1)->samples);
    EXPECT_EQ(GameSounds::MusicTrackForLevel(0), 0);
    EXPECT_EQ(GameSounds::MusicTrackForLevel(4), 0);
    EXPECT_EQ(GameSounds::MusicTrackForLevel(5), 1);
    EXPECT_EQ(GameSounds::MusicTrackForLevel(14), 2);
    EXPECT_EQ(GameSounds::MusicTrackForLevel(15), 0);
}

std::vector<float> g_pitches;
void RecordPitch(const engine::AudioClip& clip, const engine::SoundParams& p) {
    if (clip.name == "coin") g_pitches.push_back(p.pitch);
}

TEST(GameSounds, CoinsInALineClimbAndANewLineStartsLow) {
    engine::Engine eng;
    ASSERT_TRUE(engine::Audio::Init({.device = engine::AudioDevice::Loopback, .voices = 32}));
    engine::Audio::SetPlayObserver(&RecordPitch);
    g_pitches.clear();
    for (int i = 0; i < 15; ++i) {
        GameSounds::PlayCoin(engine::Vec3(0, 0, i * 3.f));
        eng.RunFrames(12);  // 0.2 s apart: one line
    }
    eng.RunFrames(60);  // a second of nothing
    GameSounds::PlayCoin(engine::Vec3(0.f));
    engine::Audio::SetPlayObserver(nullptr);
    ASSERT_EQ(g_pitches.size(), 16u);
    EXPECT_FLOAT_EQ(g_pitches[0], 1.f);
    for (int i = 1; i <= 12; ++i) EXPECT_NEAR(g_pitches[i], std::pow(2.f, i / 12.f), 1e-5) << i;
    EXPECT_FLOAT_EQ(g_pitches[14], 2.f);  // an octave up at most
    EXPECT_FLOAT_EQ(g_pitches[15], 1.f);
}

}  // namespace
