/*
 * Builds the samples of every effect and music track from lists of synthesiser tones, with no
 * recorded input. An effect's tones are rendered together, scaled to a peak and faded at both
 * ends; the two looping effects are crossfaded into themselves instead. Music is added note by
 * note into one buffer, and whatever rings past its end is folded back onto the start. Noise tones
 * carry fixed seeds, so a recipe gives the same samples on each run. Lengths are in seconds, and a
 * render length must cover the start plus envelope of its longest tone.
 */
#include "game/audio/SoundRecipes.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/audio/Synth.h"

namespace game {

using engine::synth::Envelope;
using engine::synth::Filter;
using engine::synth::NoteHz;
using engine::synth::Tone;
using engine::synth::Wave;

namespace {

// A struck sound: it rises, then decays to a sustain of zero, so attack plus decay is its whole
// length. The recipes below pick their render length from that sum.
Envelope Hit(float attack, float decay) {
    return {.attack = attack, .decay = decay, .sustain = 0.f, .hold = 0.f, .release = 0.f};
}
// A sustained sound lasting attack + hold + release seconds. With no decay stage, level is what it
// holds at; the default keeps full level.
Envelope Held(float attack, float hold, float release, float level = 1.f) {
    return {.attack = attack, .decay = 0.f, .sustain = level, .hold = hold, .release = release};
}
// Full level for the whole length: a loop's body.
Envelope Flat(float seconds) { return {.attack = 0.f, .decay = 0.f, .sustain = 1.f, .hold = seconds, .release = 0.f}; }

// The usual finish for a one-shot whose tones can be written out as a fixed list. Recipes that
// build their tones in a loop cannot form an initializer_list, so they repeat these three steps by
// hand.
std::vector<float> Mix(std::initializer_list<Tone> tones, float seconds, int rate, float peak = 0.9f) {
    std::vector<Tone> list(tones);
    std::vector<float> s = engine::synth::Render(list, seconds, rate);
    // Scaling comes after the layers are summed, so tone gains matter relative to each other and
    // peak alone sets the level of the clip.
    engine::synth::Normalize(s, peak);
    // Brings both ends towards silence so that a one-shot does not click where it starts or is cut
    // off.
    engine::synth::FadeEdges(s, rate);
    return s;
}

// Crossfades the last `fade` seconds into the first so the clip loops without a seam, and
// drops that tail.
void MakeLoop(std::vector<float>& s, int rate, float fade) {
    // Capped at half the clip so that the head being written and the tail being read never
    // overlap. With 48510 samples at 44100 Hz and a fade of 0.1 s, n is 4410 and keep is 44100.
    const size_t n = std::min(s.size() / 2, static_cast<size_t>(fade * rate));
    const size_t keep = s.size() - n;
    for (size_t i = 0; i < n; ++i) {
        const float k = static_cast<float>(i) / static_cast<float>(n);
        // At i = 0 the result is purely s[keep], the sample that followed the new last one, so the
        // wrap continues the old waveform. Towards i = n the weight passes to the head, which then
        // runs on into the untouched s[n]. An empty clip gives n = 0, and the division is never
        // reached.
        s[i] = s[i] * k + s[keep + i] * (1.f - k);
    }
    s.resize(keep);
}

}  // namespace

// These are the effects whose recipes below run MakeLoop. A new looping effect needs both: an
// entry here and a crossfaded seam there.
bool SfxLoops(Sfx s) { return s == Sfx::VehicleEngine || s == Sfx::TrainRumble; }

// Each case is a complete recipe and returns its own buffer. The numbers are tuned by layer:
// usually noise for the texture, with a pitched tone under or over it for body. There is no
// default label, which lets a compiler warn when a new effect has no case.
std::vector<float> SynthesiseSfx(Sfx s, int rate) {
    switch (s) {
        // A noise scuff over a low thump. The thump is the longer layer at 0.001 + 0.06 = 0.061 s,
        // inside the 0.08 s rendered. RaceAudio shifts the pitch per step, so one clip serves both
        // feet.
        case Sfx::Footstep:
            return Mix(
                {Tone{.wave = Wave::Noise,
                      .freq = 9000.f,
                      .gain = 0.8f,
                      .env = Hit(0.001f, 0.05f),
                      .filter = Filter::LowPass,
                      .cutoff = 1400.f,
                      .cutoffEnd = 300.f,
                      .seed = 11},
                 Tone{.wave = Wave::Sine, .freq = 140.f, .freqEnd = 60.f, .gain = 0.6f, .env = Hit(0.001f, 0.06f)}},
                0.08f, rate, 0.6f);
        case Sfx::Start: {
            std::vector<Tone> t;
            // A rising C major arpeggio, C E G and the C above, as note numbers in semitones.
            const int notes[] = {72, 76, 79, 84};
            // Notes start 0.07 s apart and last about 0.09 s, so each overlaps the next slightly.
            // The fourth starts at 0.21 s and rings for 0.302 s, ending at 0.512 s within the 0.55
            // s rendered.
            for (int i = 0; i < 4; ++i)
                t.push_back({.wave = Wave::Square,
                             .freq = NoteHz(notes[i]),
                             .duty = 0.25f,
                             .gain = 0.5f,
                             .start = 0.07f * i,
                             .env = Hit(0.002f, i == 3 ? 0.3f : 0.09f),
                             .filter = Filter::LowPass,
                             .cutoff = 5000.f});
            auto out = engine::synth::Render(t, 0.55f, rate);
            engine::synth::Normalize(out, 0.8f);
            engine::synth::FadeEdges(out, rate);
            return out;
        }
        // The falling sine is the thud, and the much shorter band of noise the slap at its front:
        // 0.036 s against 0.141 s. Both start at zero, so they are heard as one blow.
        case Sfx::Kick:
            return Mix({Tone{.wave = Wave::Sine, .freq = 220.f, .freqEnd = 45.f, .env = Hit(0.001f, 0.14f)},
                        Tone{.wave = Wave::Noise,
                             .freq = 12000.f,
                             .gain = 0.7f,
                             .env = Hit(0.001f, 0.035f),
                             .filter = Filter::BandPass,
                             .cutoff = 2500.f,
                             .resonance = 1.5f,
                             .seed = 5}},
                       0.16f, rate);
        // Two events in one clip: the saw slides down from the first moment as the fall, while the
        // noise and the low sine wait 0.05 s and land together as the impact. Move those two
        // starts together, or the impact splits in two.
        case Sfx::KnockDown:
            return Mix(
                {Tone{.wave = Wave::Saw,
                      .freq = 420.f,
                      .freqEnd = 70.f,
                      .gain = 0.6f,
                      .env = Hit(0.005f, 0.4f),
                      .filter = Filter::LowPass,
                      .cutoff = 2500.f,
                      .cutoffEnd = 400.f},
                 Tone{.wave = Wave::Noise,
                      .freq = 6000.f,
                      .gain = 0.8f,
                      .start = 0.05f,
                      .env = Hit(0.002f, 0.18f),
                      .filter = Filter::LowPass,
                      .cutoff = 900.f,
                      .seed = 9},
                 Tone{.wave = Wave::Sine, .freq = 110.f, .freqEnd = 40.f, .start = 0.05f, .env = Hit(0.001f, 0.2f)}},
                0.45f, rate);
        // The square drops from 660 to 55 Hz, a factor of 12, with vibrato to make it waver; the
        // noise burst is half as long and covers its front. The longer layer ends at 0.705 s of
        // the 0.75 s rendered.
        case Sfx::Death:
            return Mix({Tone{.wave = Wave::Square,
                             .freq = 660.f,
                             .freqEnd = 55.f,
                             .duty = 0.4f,
                             .gain = 0.5f,
                             .env = Hit(0.005f, 0.7f),
                             .vibratoHz = 14.f,
                             .vibratoDepth = 0.06f,
                             .filter = Filter::LowPass,
                             .cutoff = 3500.f,
                             .cutoffEnd = 300.f},
                        Tone{.wave = Wave::Noise,
                             .freq = 8000.f,
                             .gain = 0.9f,
                             .env = Hit(0.001f, 0.35f),
                             .filter = Filter::LowPass,
                             .cutoff = 2500.f,
                             .cutoffEnd = 200.f,
                             .seed = 3}},
                       0.75f, rate);
        // Both layers sweep upwards, the opposite of the death sound. The second enters at 0.06 s
        // while the first is still sounding and ends at 0.182 s, so the two join into one rise.
        case Sfx::Respawn:
            return Mix({Tone{.wave = Wave::Sine, .freq = 260.f, .freqEnd = 1300.f, .env = Hit(0.003f, 0.14f)},
                        Tone{.wave = Wave::Triangle,
                             .freq = 900.f,
                             .freqEnd = 2400.f,
                             .gain = 0.5f,
                             .start = 0.06f,
                             .env = Hit(0.002f, 0.12f)}},
                       0.22f, rate);
        // The envelopes are written out because Hit is meant for sharp starts, and here the slow
        // attack is the effect: the noise swells for 0.18 s while its filter moves from 350
        // towards 3500 Hz. Attack and decay add up to 0.68 s of the 0.7 s rendered.
        case Sfx::Boost:
            return Mix({Tone{.wave = Wave::Noise,
                             .freq = 20000.f,
                             .env = {.attack = 0.18f, .decay = 0.5f, .sustain = 0.f},
                             .filter = Filter::BandPass,
                             .cutoff = 350.f,
                             .cutoffEnd = 3500.f,
                             .resonance = 2.f,
                             .seed = 21},
                        Tone{.wave = Wave::Saw,
                             .freq = 110.f,
                             .freqEnd = 330.f,
                             .gain = 0.25f,
                             .env = {.attack = 0.15f, .decay = 0.5f, .sustain = 0.f},
                             .filter = Filter::LowPass,
                             .cutoff = 900.f}},
                       0.7f, rate);
        // Two notes, B and the E above, five semitones apart. The first lasts 0.001 + 0.06 + 0.005
        // = 0.066 s and the second starts at 0.065 s, so there is no gap between them. The second
        // ends at 0.366 s, just inside 0.37 s. PlayCoin raises the whole clip by semitones, which
        // keeps this interval as it is.
        case Sfx::Coin:
            return Mix({Tone{.wave = Wave::Square,
                             .freq = NoteHz(83),
                             .duty = 0.5f,
                             .gain = 0.5f,
                             .env = Held(0.001f, 0.06f, 0.005f),
                             .filter = Filter::LowPass,
                             .cutoff = 6000.f},
                        Tone{.wave = Wave::Square,
                             .freq = NoteHz(88),
                             .duty = 0.5f,
                             .gain = 0.5f,
                             .start = 0.065f,
                             .env = Hit(0.001f, 0.3f),
                             .filter = Filter::LowPass,
                             .cutoff = 6000.f}},
                       0.37f, rate, 0.7f);
        // A bell made of sines: the main note, a quieter partial at 2.76 times its frequency that
        // dies in half the time, and a second note seven semitones up that enters at 0.08 s. The
        // partial is deliberately no whole multiple, as that is what makes a tone sound metallic.
        // The noise adds a soft whoosh behind it.
        case Sfx::Ring:
            return Mix(
                {Tone{.wave = Wave::Sine,
                      .freq = NoteHz(79),
                      .env = Hit(0.002f, 0.7f),
                      .vibratoHz = 6.f,
                      .vibratoDepth = 0.004f},
                 Tone{.wave = Wave::Sine, .freq = NoteHz(79) * 2.76f, .gain = 0.35f, .env = Hit(0.002f, 0.35f)},
                 Tone{.wave = Wave::Sine, .freq = NoteHz(86), .gain = 0.6f, .start = 0.08f, .env = Hit(0.002f, 0.6f)},
                 Tone{.wave = Wave::Noise,
                      .freq = 20000.f,
                      .gain = 0.4f,
                      .env = {.attack = 0.05f, .decay = 0.3f, .sustain = 0.f},
                      .filter = Filter::BandPass,
                      .cutoff = 800.f,
                      .cutoffEnd = 4000.f,
                      .seed = 4}},
                0.75f, rate);
        // Two bands of noise whose filters move in opposite directions, one up from 300 Hz and one
        // down from 1600 Hz, so the gust shifts in colour and does not simply sweep. Different
        // seeds keep the layers from being the same noise twice. The first envelope takes 0.35 +
        // 0.6 + 0.6 = 1.55 s, exactly the render length, so lengthening it means lengthening both.
        case Sfx::Wind:
            return Mix({Tone{.wave = Wave::Noise,
                             .freq = 20000.f,
                             .env = Held(0.35f, 0.6f, 0.6f),
                             .filter = Filter::BandPass,
                             .cutoff = 300.f,
                             .cutoffEnd = 1200.f,
                             .resonance = 3.f,
                             .seed = 17},
                        Tone{.wave = Wave::Noise,
                             .freq = 20000.f,
                             .gain = 0.5f,
                             .env = Held(0.5f, 0.4f, 0.6f),
                             .filter = Filter::BandPass,
                             .cutoff = 1600.f,
                             .cutoffEnd = 700.f,
                             .resonance = 4.f,
                             .seed = 18}},
                       1.55f, rate, 0.7f);
        // The strong, fast vibrato on a rising sine makes the wobble of a coil; the short falling
        // triangle underneath is the push-off and is over after about 0.08 s.
        case Sfx::Spring:
            return Mix(
                {Tone{.wave = Wave::Sine,
                      .freq = 180.f,
                      .freqEnd = 950.f,
                      .env = Hit(0.002f, 0.38f),
                      .vibratoHz = 28.f,
                      .vibratoDepth = 0.18f},
                 Tone{.wave = Wave::Triangle, .freq = 90.f, .freqEnd = 60.f, .gain = 0.5f, .env = Hit(0.001f, 0.08f)}},
                0.4f, rate);
        // Noise for the exhaust and a low saw for its drone, both held for most of the clip, with
        // a rising sine as the ignition in the first half second. The noise ends at 0.06 + 1.8 +
        // 0.6 = 2.46 s and the saw at 2.4 s, inside the 2.5 s rendered. It is a one-shot with a
        // release, so it is not meant for Loop.
        case Sfx::Rocket:
            return Mix(
                {Tone{.wave = Wave::Noise,
                      .freq = 20000.f,
                      .env = Held(0.06f, 1.8f, 0.6f),
                      .filter = Filter::LowPass,
                      .cutoff = 2500.f,
                      .cutoffEnd = 900.f,
                      .seed = 31},
                 Tone{.wave = Wave::Saw,
                      .freq = 70.f,
                      .freqEnd = 110.f,
                      .gain = 0.4f,
                      .env = Held(0.1f, 1.7f, 0.6f),
                      .filter = Filter::LowPass,
                      .cutoff = 500.f},
                 Tone{.wave = Wave::Sine, .freq = 300.f, .freqEnd = 1200.f, .gain = 0.3f, .env = Hit(0.01f, 0.5f)}},
                2.5f, rate);
        // 1.1 s is rendered and 0.1 s goes into the seam, which leaves a loop of 1.0 s. In that
        // time the saw makes 55 cycles, the square 110 and the vibrato 10, all whole, so head and
        // tail are in phase when they are crossfaded. A new frequency must also fit a whole number
        // of times into the length that is kept.
        case Sfx::VehicleEngine: {
            // Whole cycles of every partial over the loop, plus a crossfaded seam for the filter.
            auto out = engine::synth::Render(std::array{Tone{.wave = Wave::Saw,
                                                             .freq = 55.f,
                                                             .env = Flat(1.1f),
                                                             .vibratoHz = 10.f,
                                                             .vibratoDepth = 0.03f,
                                                             .filter = Filter::LowPass,
                                                             .cutoff = 700.f,
                                                             .resonance = 2.f},
                                                        Tone{.wave = Wave::Square,
                                                             .freq = 110.f,
                                                             .duty = 0.3f,
                                                             .gain = 0.4f,
                                                             .env = Flat(1.1f),
                                                             .filter = Filter::LowPass,
                                                             .cutoff = 500.f}},
                                             1.1f, rate);
            // FadeEdges is left out on purpose here: silence at the ends would be heard as a gap
            // on every turn of the loop.
            MakeLoop(out, rate, 0.1f);
            // Scaled after the seam is made, because the crossfade mixes samples and can move the
            // peak.
            engine::synth::Normalize(out, 0.7f);
            return out;
        }
        // Three layers of different length: the noise carries the wreck for 0.8 s, the sine gives
        // the blow in the first 0.35 s, and a thin, quiet square adds metal from 0.02 s on, just
        // after the hit.
        case Sfx::Crash:
            return Mix({Tone{.wave = Wave::Noise,
                             .freq = 20000.f,
                             .env = Hit(0.001f, 0.8f),
                             .filter = Filter::LowPass,
                             .cutoff = 4000.f,
                             .cutoffEnd = 300.f,
                             .seed = 41},
                        Tone{.wave = Wave::Sine, .freq = 95.f, .freqEnd = 35.f, .env = Hit(0.001f, 0.35f)},
                        Tone{.wave = Wave::Square,
                             .freq = 1800.f,
                             .freqEnd = 900.f,
                             .duty = 0.1f,
                             .gain = 0.15f,
                             .start = 0.02f,
                             .env = Hit(0.001f, 0.25f)}},
                       0.85f, rate);
        // Three saws held together form the chord of the horn, close to E flat, G flat and B flat,
        // with the top one quieter. Their envelopes are the same, 0.05 + 1.0 + 0.25 = 1.3 s, so
        // the chord starts and ends as one; change them together.
        case Sfx::TrainHorn:
            return Mix({Tone{.wave = Wave::Saw,
                             .freq = 311.f,
                             .env = Held(0.05f, 1.0f, 0.25f),
                             .filter = Filter::LowPass,
                             .cutoff = 1600.f},
                        Tone{.wave = Wave::Saw,
                             .freq = 370.f,
                             .env = Held(0.05f, 1.0f, 0.25f),
                             .filter = Filter::LowPass,
                             .cutoff = 1600.f},
                        Tone{.wave = Wave::Saw,
                             .freq = 466.f,
                             .gain = 0.7f,
                             .env = Held(0.05f, 1.0f, 0.25f),
                             .filter = Filter::LowPass,
                             .cutoff = 1600.f}},
                       1.32f, rate, 0.8f);
        // 2.2 s is rendered and 0.2 s goes into the seam, leaving a loop of 2.0 s, in which the 40
        // Hz square fits 80 whole cycles. The clacks come in pairs 0.12 s apart, at 0.1 and at 1.1
        // s. Since the loop is twice that one-second spacing, the rhythm keeps its step across the
        // wrap.
        case Sfx::TrainRumble: {
            auto out = engine::synth::Render(std::array{Tone{.wave = Wave::Noise,
                                                             .freq = 20000.f,
                                                             .env = Flat(2.2f),
                                                             .filter = Filter::LowPass,
                                                             .cutoff = 220.f,
                                                             .seed = 51},
                                                        Tone{.wave = Wave::Square,
                                                             .freq = 40.f,
                                                             .duty = 0.5f,
                                                             .gain = 0.15f,
                                                             .env = Flat(2.2f),
                                                             .filter = Filter::LowPass,
                                                             .cutoff = 160.f},
                                                        // wheels over rail joints: a clack pair every half second
                                                        Tone{.wave = Wave::Noise,
                                                             .freq = 9000.f,
                                                             .gain = 0.5f,
                                                             .start = 0.1f,
                                                             .env = Hit(0.001f, 0.04f),
                                                             .filter = Filter::BandPass,
                                                             .cutoff = 1200.f,
                                                             .seed = 52},
                                                        Tone{.wave = Wave::Noise,
                                                             .freq = 9000.f,
                                                             .gain = 0.5f,
                                                             .start = 0.22f,
                                                             .env = Hit(0.001f, 0.04f),
                                                             .filter = Filter::BandPass,
                                                             .cutoff = 1200.f,
                                                             .seed = 53},
                                                        Tone{.wave = Wave::Noise,
                                                             .freq = 9000.f,
                                                             .gain = 0.5f,
                                                             .start = 1.1f,
                                                             .env = Hit(0.001f, 0.04f),
                                                             .filter = Filter::BandPass,
                                                             .cutoff = 1200.f,
                                                             .seed = 54},
                                                        Tone{.wave = Wave::Noise,
                                                             .freq = 9000.f,
                                                             .gain = 0.5f,
                                                             .start = 1.22f,
                                                             .env = Hit(0.001f, 0.04f),
                                                             .filter = Filter::BandPass,
                                                             .cutoff = 1200.f,
                                                             .seed = 55}},
                                             2.2f, rate);
            // The tail from 2.0 to 2.2 s holds just the two flat layers, as the last clack is over
            // by about 1.26 s, so the crossfade brings no extra clack into the head.
            MakeLoop(out, rate, 0.2f);
            engine::synth::Normalize(out, 0.7f);
            return out;
        }
        case Sfx::GlassBreak: {
            // The high-passed noise is the shatter itself; the pings added below are single shards
            // ringing out of it.
            std::vector<Tone> t{Tone{.wave = Wave::Noise,
                                     .freq = 20000.f,
                                     .gain = 0.6f,
                                     .env = Hit(0.001f, 0.3f),
                                     .filter = Filter::HighPass,
                                     .cutoff = 3000.f,
                                     .seed = 61}};
            // The pitches jump up and down instead of running in order, so the shards do not sound
            // like a scale.
            const float pings[] = {2637.f, 3520.f, 4186.f, 3136.f, 4699.f, 2794.f};
            // Pings start every 0.045 s, and their decay cycles through 0.12, 0.15 and 0.18 s so
            // that they do not die away evenly. The last starts at 0.24 s and ends at 0.421 s,
            // within the 0.55 s rendered.
            for (int i = 0; i < 6; ++i)
                t.push_back({.wave = Wave::Sine,
                             .freq = pings[i],
                             .gain = 0.35f,
                             .start = 0.015f + 0.045f * i,
                             .env = Hit(0.001f, 0.12f + 0.03f * (i % 3))});
            auto out = engine::synth::Render(t, 0.55f, rate);
            engine::synth::Normalize(out, 0.8f);
            engine::synth::FadeEdges(out, rate);
            return out;
        }
        case Sfx::PileBreak: {
            std::vector<Tone> t;
            // The gaps widen, 0.07, 0.09 and 0.13 s, as in a pile that tumbles and comes to rest.
            const float at[] = {0.f, 0.07f, 0.16f, 0.29f};
            // Each piece is a noise burst with a sine thump at the same moment. Later pieces are
            // quieter and duller: noise gain goes 1, 0.8, 0.6, 0.4, its cutoff 900, 780, 660, 540
            // Hz, and the thump starts at 160, 140, 120, 100 Hz. More than four pieces would soon
            // bring the gain to zero, so the steps would have to shrink.
            for (int i = 0; i < 4; ++i) {
                // Every burst has a seed of its own, 70 to 73, or the four knocks would be copies.
                // The unsigned 70u keeps the sum unsigned, since braces refuse a narrowing from
                // int.
                t.push_back({.wave = Wave::Noise,
                             .freq = 7000.f,
                             .gain = 1.f - 0.2f * i,
                             .start = at[i],
                             .env = Hit(0.001f, 0.09f),
                             .filter = Filter::LowPass,
                             .cutoff = 900.f - 120.f * i,
                             .seed = 70u + i});
                t.push_back({.wave = Wave::Sine,
                             .freq = 160.f - 20.f * i,
                             .freqEnd = 70.f,
                             .gain = 0.5f,
                             .start = at[i],
                             .env = Hit(0.001f, 0.07f)});
            }
            // The last piece starts at 0.29 s and its noise takes 0.091 s, so it ends at 0.381 s,
            // inside the 0.42 s.
            auto out = engine::synth::Render(t, 0.42f, rate);
            engine::synth::Normalize(out, 0.8f);
            engine::synth::FadeEdges(out, rate);
            return out;
        }
        // A C major chord with G at the bottom, strummed: the notes enter 0.03 s apart and get
        // quieter going up. The last one ends at 0.06 + 0.903 = 0.963 s, so the whole chord rings
        // out within the second rendered. The bright noise on top is the splash at the line.
        case Sfx::FinishLine:
            return Mix({Tone{.wave = Wave::Triangle, .freq = NoteHz(79), .env = Hit(0.003f, 0.9f)},
                        Tone{.wave = Wave::Triangle,
                             .freq = NoteHz(84),
                             .gain = 0.8f,
                             .start = 0.03f,
                             .env = Hit(0.003f, 0.9f)},
                        Tone{.wave = Wave::Triangle,
                             .freq = NoteHz(88),
                             .gain = 0.7f,
                             .start = 0.06f,
                             .env = Hit(0.003f, 0.9f)},
                        Tone{.wave = Wave::Noise,
                             .freq = 20000.f,
                             .gain = 0.3f,
                             .env = Hit(0.001f, 0.4f),
                             .filter = Filter::HighPass,
                             .cutoff = 5000.f,
                             .seed = 80}},
                       1.f, rate);
        case Sfx::Victory: {
            // C E G C' .. G C'' held: the lead on a square, the bass on a triangle.
            std::vector<Tone> t;
            // The three arrays belong together by index: note, start and hold time of the same
            // lead tone. Adding a note means a new entry in each and a higher loop bound.
            const int lead[] = {72, 76, 79, 84, 79, 84};
            const float at[] = {0.f, 0.12f, 0.24f, 0.36f, 0.6f, 0.72f};
            const float len[] = {0.11f, 0.11f, 0.11f, 0.2f, 0.11f, 0.8f};
            // An envelope outlasts its hold by 0.085 s, so quick notes overlap: the first ends at
            // 0.195 s while the second starts at 0.12 s. Vibrato is kept for the final held note,
            // index 5, where there is time to hear it.
            for (int i = 0; i < 6; ++i)
                t.push_back({.wave = Wave::Square,
                             .freq = NoteHz(lead[i]),
                             .duty = 0.3f,
                             .gain = 0.45f,
                             .start = at[i],
                             .env = Held(0.005f, len[i], 0.08f, 0.8f),
                             .vibratoHz = i == 5 ? 5.f : 0.f,
                             .vibratoDepth = 0.006f,
                             .filter = Filter::LowPass,
                             .cutoff = 4500.f});
            const int bass[] = {48, 55, 48};
            // The bass changes with lead notes 0, 3 and 5, at 0, 0.36 and 0.72 s, so a new lead
            // timing has to be carried over here.
            const float bassAt[] = {0.f, 0.36f, 0.72f};
            // The last bass note is held for 0.8 s like the last lead note, so the two close
            // together.
            for (int i = 0; i < 3; ++i)
                t.push_back({.wave = Wave::Triangle,
                             .freq = NoteHz(bass[i]),
                             .gain = 0.6f,
                             .start = bassAt[i],
                             .env = Held(0.005f, i == 2 ? 0.8f : 0.3f, 0.06f)});
            // The last lead note ends at 0.72 + 0.005 + 0.8 + 0.08 = 1.605 s, inside the 1.7 s
            // rendered.
            auto out = engine::synth::Render(t, 1.7f, rate);
            // Comes before Normalize, so that whatever the echo adds to the signal is part of the
            // measured peak.
            engine::synth::Echo(out, rate, 0.15f, 0.3f, 0.3f);
            engine::synth::Normalize(out, 0.85f);
            engine::synth::FadeEdges(out, rate);
            return out;
        }
        // Kept very short, 0.046 s of tone in 0.05 s, so that quick taps stay separate. The upper
        // triangle lasts less than half as long and gives just the click at the front.
        case Sfx::UiTap:
            return Mix({Tone{.wave = Wave::Sine, .freq = 1300.f, .freqEnd = 900.f, .env = Hit(0.001f, 0.045f)},
                        Tone{.wave = Wave::Triangle, .freq = 2600.f, .gain = 0.2f, .env = Hit(0.001f, 0.02f)}},
                       0.05f, rate, 0.6f);
        // Built like the footstep, noise over a falling sine, but lower and about twice as long,
        // so that it reads as a heavier step. The sine ends at 0.121 s of 0.14 s.
        case Sfx::Landing:
            return Mix({Tone{.wave = Wave::Noise,
                             .freq = 8000.f,
                             .env = Hit(0.001f, 0.1f),
                             .filter = Filter::LowPass,
                             .cutoff = 800.f,
                             .cutoffEnd = 200.f,
                             .seed = 90},
                        Tone{.wave = Wave::Sine, .freq = 110.f, .freqEnd = 45.f, .env = Hit(0.001f, 0.12f)}},
                       0.14f, rate, 0.7f);
        // Not an effect: it leaves the switch and gives an empty buffer. GameSounds::Clip returns
        // before asking for it.
        case Sfx::Count:
            break;
    }
    return {};
}

// Writes the loop bar by bar into one buffer, each tone placed at its absolute start time, so
// parts overlap freely and nothing needs sorting. The loop's length comes from the tempo: at 124
// bpm, 32 beats last about 15.48 s.
std::vector<float> SynthesiseMusic(int track, int rate) {
    // Eight bars in 4/4 over a four-chord loop: bass on the root, a square arpeggio, hats and a
    // kick. Each track has its own key, tempo and progression (forest, desert, the late levels).
    struct Style {
        float bpm;
        // A note number; the bass plays an octave below it and the arpeggio starts an octave
        // above.
        int root;
        std::array<int, 4> chords;  // semitones over the root
        // Picks the third that the arpeggio uses, three semitones or four.
        bool minor;
        float leadCutoff;
    };
    // The array size comes from kMusicTracks, so raising that constant without adding a row leaves
    // a zero-filled style, whose tempo of 0 would then be divided by below.
    static const Style styles[GameSounds::kMusicTracks] = {
        {124.f, 45, {0, 8, 3, 10}, true, 2200.f},  // A minor: i VI III VII
        {112.f, 50, {0, 5, 7, 5}, false, 1600.f},  // D major: I IV V IV
        {138.f, 43, {0, 3, 8, 7}, true, 3000.f},   // G minor: i III VI V
    };
    // An index out of range is pulled to the nearest track, the same rule as in GameSounds::Music.
    const Style& st = styles[std::clamp(track, 0, GameSounds::kMusicTracks - 1)];
    // At 124 bpm a beat is about 0.484 s and a sixteenth 0.121 s. Note lengths below are mostly
    // fractions of these, so they follow the tempo.
    const float beat = 60.f / st.bpm, sixteenth = beat / 4.f;
    const int bars = 8;
    const float seconds = bars * 4 * beat;
    // One more second than the loop needs, as room for notes that ring past the last bar. The
    // longest is the final arpeggio note, which overruns by 0.6 of a sixteenth plus 3 ms, about
    // 0.083 s at the slowest tempo.
    std::vector<float> out(static_cast<size_t>(seconds * rate) + rate, 0.f);
    // Chosen once by the key and then used over each chord of the loop.
    const int third = st.minor ? 3 : 4;
    for (int bar = 0; bar < bars; ++bar) {
        // Four chords over eight bars, so the progression plays twice. Track 0 has the roots 45,
        // 53, 48 and 55.
        const int chord = st.root + st.chords[static_cast<size_t>(bar % 4)];
        const float barAt = bar * 4 * beat;
        for (int b = 0; b < 4; ++b) {
            const float t = barAt + b * beat;
            // bass: root on the beat, fifth on the off-beat
            engine::synth::AddTone(out,
                                   {.wave = Wave::Triangle,
                                    .freq = NoteHz(chord - 12),
                                    .gain = 0.55f,
                                    .start = t,
                                    .env = Held(0.005f, beat * 0.4f, 0.05f)},
                                   rate);
            // chord - 5 is the low root chord - 12 plus 7 semitones, which makes the fifth.
            engine::synth::AddTone(out,
                                   {.wave = Wave::Triangle,
                                    .freq = NoteHz(chord - 5),
                                    .gain = 0.4f,
                                    .start = t + beat / 2,
                                    .env = Held(0.005f, beat * 0.3f, 0.05f)},
                                   rate);
            // kick on every beat, a snare-ish noise on 2 and 4
            engine::synth::AddTone(out,
                                   {.wave = Wave::Sine,
                                    .freq = 150.f,
                                    .freqEnd = 45.f,
                                    .gain = 0.7f,
                                    .start = t,
                                    .env = Hit(0.001f, 0.12f)},
                                   rate);
            // Counting from zero, b = 1 and 3 are beats 2 and 4. The seed changes with bar and
            // beat, from 101 to 131, so no two of these hits are the same noise, and it stays
            // below the hats' range, which begins at 201.
            if (b % 2 == 1)
                engine::synth::AddTone(out,
                                       {.wave = Wave::Noise,
                                        .freq = 20000.f,
                                        .gain = 0.3f,
                                        .start = t,
                                        .env = Hit(0.001f, 0.12f),
                                        .filter = Filter::BandPass,
                                        .cutoff = 1800.f,
                                        .seed = static_cast<uint32_t>(100 + bar * 4 + b)},
                                       rate);
        }
        // A second pass over the same bar on a finer grid. Hats fall on the odd steps, between the
        // eighths, and their seed depends on s alone, so each bar repeats the same eight hats.
        for (int s = 0; s < 16; ++s) {
            const float t = barAt + s * sixteenth;
            // hats on the off sixteenths
            if (s % 2 == 1)
                engine::synth::AddTone(out,
                                       {.wave = Wave::Noise,
                                        .freq = 20000.f,
                                        .gain = 0.12f,
                                        .start = t,
                                        .env = Hit(0.001f, 0.03f),
                                        .filter = Filter::HighPass,
                                        .cutoff = 6000.f,
                                        .seed = static_cast<uint32_t>(200 + s)},
                                       rate);
            // arpeggio up and down the chord, an octave up on the second half of the bar
            const int steps[] = {0, third, 7, 12, 7, third, 0, third};
            // The eight steps run twice per bar. The extra octave needs both the second half of
            // the bar and an odd bar, because bar % 2 is 0 otherwise. On track 0, s = 11 gives 45
            // + 12 + 12 = 69 in bar 0, and 53 + 12 + 12 + 12 = 89 in bar 1.
            const int note = chord + 12 + steps[s % 8] + (s >= 8 ? 12 : 0) * (bar % 2);
            // The decay is 1.6 sixteenths, so every note still sounds when the next begins and the
            // line flows. This overlap is also what rings past the end of the last bar.
            engine::synth::AddTone(out,
                                   {.wave = Wave::Square,
                                    .freq = NoteHz(note),
                                    .duty = 0.25f,
                                    .gain = 0.18f,
                                    .start = t,
                                    .env = Hit(0.003f, sixteenth * 1.6f),
                                    .filter = Filter::LowPass,
                                    .cutoff = st.leadCutoff},
                                   rate);
        }
    }
    // The tail that rings past the last bar folds back onto the start, so the loop is seamless.
    const size_t loopLen = static_cast<size_t>(seconds * rate);
    // The extra second is shorter than the loop at each tempo here, so i - loopLen stays inside
    // the part that is kept. Adding, not overwriting, preserves the first bar's own notes under
    // the tail.
    for (size_t i = loopLen; i < out.size(); ++i) out[i - loopLen] += out[i];
    out.resize(loopLen);
    // Done after the fold, which can raise the peak at the start. The ends are not faded, as that
    // would put a dip in the music at every repeat.
    engine::synth::Normalize(out, 0.6f);
    return out;
}

}  // namespace game
