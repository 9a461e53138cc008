// The synthesiser and the WAV codec: a recipe renders the same samples every time, its pitch
// sweep and filter do what they say, and a WAV round-trips while a damaged one is refused.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/audio/AudioClip.h"
#include "engine/audio/Synth.h"

using namespace engine;

namespace {

// Zero crossings per second over a stretch: twice the frequency of a plain tone.
double CrossingsHz(const std::vector<float>& s, int rate, double from, double to) {
    // A plain tone changes sign twice per cycle, so halving the count gives hertz: 20 changes in
    // 0.05 s give 20 / (2 * 0.05) = 200.
    int n = 0;
    const size_t a = static_cast<size_t>(from * rate), b = static_cast<size_t>(to * rate);
    // Starting one past the first sample keeps s[i - 1] inside the stretch. Zero counts as
    // positive, so touching zero from above adds nothing.
    for (size_t i = a + 1; i < b; ++i) n += (s[i - 1] < 0.f) != (s[i] < 0.f);
    return n / (2.0 * (to - from));
}

TEST(Synth, SweepsPitchAndRepeatsExactly) {
    synth::Tone t{.wave = synth::Wave::Sine,
                  .freq = 200.f,
                  .freqEnd = 800.f,
                  .env = {.attack = 0.f, .decay = 0.f, .sustain = 1.f, .hold = 1.f, .release = 0.f}};
    auto s = synth::Render({&t, 1}, 1.f, 44100);
    ASSERT_EQ(s.size(), 44100u);
    // The sweep is geometric, 200 * 4^t, and 0.025 is the middle of the window: about 207 Hz
    // expected. One crossing more or less moves the result by 10 Hz, hence the wide tolerance.
    EXPECT_NEAR(CrossingsHz(s, 44100, 0.0, 0.05), 200 * std::pow(4.0, 0.025), 25);
    EXPECT_NEAR(CrossingsHz(s, 44100, 0.95, 1.0), 800 * std::pow(4.0, -0.025), 40);
    EXPECT_EQ(s, synth::Render({&t, 1}, 1.f, 44100));

    synth::Tone n{.wave = synth::Wave::Noise,
                  .freq = 20000.f,
                  .env = {.attack = 0, .decay = 0, .sustain = 1, .hold = 0.5f},
                  .seed = 7};
    auto a = synth::Render({&n, 1}, 0.5f, 44100);
    // Only the seed changes, so any difference must come from it.
    n.seed = 8;
    EXPECT_NE(a, synth::Render({&n, 1}, 0.5f, 44100));
}

TEST(Synth, LowPassTakesOutHighs) {
    synth::Tone hi{
        .wave = synth::Wave::Square, .freq = 3000.f, .env = {.attack = 0, .decay = 0, .sustain = 1, .hold = 0.5f}};
    auto raw = synth::Render({&hi, 1}, 0.5f, 44100);
    hi.filter = synth::Filter::LowPass;
    hi.cutoff = 300.f;
    auto filtered = synth::Render({&hi, 1}, 0.5f, 44100);
    double e0 = 0, e1 = 0;
    // The first 4410 samples, 0.1 s, are skipped so that the filter's start does not count in the
    // energy sums.
    for (size_t i = 4410; i < raw.size(); ++i) {
        e0 += raw[i] * raw[i];
        e1 += filtered[i] * filtered[i];
    }
    EXPECT_LT(e1, e0 * 0.05);
}

TEST(Synth, EnvelopeShape) {
    // The phases end at 0.1, 0.2, 0.4 and 0.5 s. At 0.45 the release is half done, so 0.5 has
    // fallen to 0.25.
    synth::Envelope e{.attack = 0.1f, .decay = 0.1f, .sustain = 0.5f, .hold = 0.2f, .release = 0.1f};
    EXPECT_FLOAT_EQ(e.At(0.05f), 0.5f);
    EXPECT_FLOAT_EQ(e.At(0.1f), 1.f);
    EXPECT_NEAR(e.At(0.15f), 0.75f, 1e-5);
    EXPECT_FLOAT_EQ(e.At(0.3f), 0.5f);
    EXPECT_NEAR(e.At(0.45f), 0.25f, 1e-5);
    EXPECT_EQ(e.At(0.6f), 0.f);
    EXPECT_EQ(e.At(-1.f), 0.f);
}

TEST(Wav, RoundTripsAndRefusesDamage) {
    std::vector<float> f = {0.f, 0.5f, -0.5f, 1.f, -1.f, 2.f, 0.25f, -0.25f};
    auto clip = AudioClip::FromFloats("t", f, 22050, 2);
    auto bytes = EncodeWav(*clip);
    // A 44-byte header, then eight 16-bit samples.
    ASSERT_EQ(bytes.size(), 44u + 16u);
    auto back = DecodeWav(bytes, "t");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->samples, clip->samples);
    EXPECT_EQ(back->sampleRate, 22050);
    EXPECT_EQ(back->channels, 2);
    EXPECT_EQ(clip->samples[5], 32767);  // clamped
    std::string why;
    auto cut = bytes;
    // Leaves 6 of the 16 sample bytes while the header still announces them all.
    cut.resize(50);
    EXPECT_FALSE(DecodeWav(cut, "t", &why));
    EXPECT_EQ(why, "truncated chunk");
    auto wrong = bytes;
    wrong[34] = 8;  // 8-bit
    EXPECT_FALSE(DecodeWav(wrong, "t", &why));
    EXPECT_FALSE(DecodeWav(std::vector<uint8_t>(10, 0), "t"));
}

}  // namespace
