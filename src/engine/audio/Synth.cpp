/*
 * Builds sounds as float samples from tone recipes. Render makes a silent buffer and has AddTone
 * mix each tone into it: an oscillator or held noise, an optional filter, then envelope and gain.
 * Normalize, Echo and FadeEdges rework a finished buffer in place. The noise comes from the
 * recipe's seed, so no state is carried between calls.
 */
#include "engine/audio/Synth.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace engine::synth {

// Each stage subtracts its length from t before the next is tried. With attack 0.1, decay 0.2 and
// sustain 0.5, t = 0.2 is halfway through the decay and gives 0.75.
float Envelope::At(float t) const {
    if (t < 0.f) return 0.f;
    if (t < attack) return attack > 0.f ? t / attack : 1.f;
    t -= attack;
    if (t < decay) return 1.f + (sustain - 1.f) * (decay > 0.f ? t / decay : 1.f);
    t -= decay;
    if (t < hold) return sustain;
    t -= hold;
    if (t < release) return sustain * (1.f - t / release);
    return 0.f;
}

namespace {

// A small, fast generator whose sequence is fixed by its seed (the noise of a recipe is part of
// the recipe).
struct NoiseGen {
    uint32_t s;
    // Zero would stay zero under the shifts and xors, so it is replaced.
    explicit NoiseGen(uint32_t seed) : s(seed ? seed : 0x9e3779b9u) {}
    float Next() {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return static_cast<float>(s) / 2147483648.f - 1.f;
    }
};

// Chamberlin state-variable filter, stable up to about a sixth of the sample rate; the cutoff
// is clamped below that.
struct Svf {
    float low = 0, band = 0;
    float Step(float in, float f, float q, Filter type) {
        // Here q is damping, the inverse of resonance. The order matters: low uses the band value
        // just updated.
        const float high = in - low - q * band;
        band += f * high;
        low += f * band;
        switch (type) {
            case Filter::LowPass:
                return low;
            case Filter::HighPass:
                return high;
            case Filter::BandPass:
                return band;
            default:
                return in;
        }
    }
};

}  // namespace

// Adds to what is in out, lengthening it if the tone runs past the end.
void AddTone(std::vector<float>& out, const Tone& t, int rate) {
    const float len = t.env.length();
    if (len <= 0.f || rate <= 0) return;
    const size_t first = static_cast<size_t>(std::max(0.f, t.start) * rate);
    const size_t count = static_cast<size_t>(len * rate);
    if (out.size() < first + count) out.resize(first + count, 0.f);
    NoiseGen noise(t.seed);
    Svf svf;
    const float q = 1.f / std::clamp(t.resonance, 0.5f, 10.f);
    // At 44100 Hz this is 7350 Hz, where the coefficient fc reaches 1.
    const float nyquistSafe = rate / 6.f;
    double phase = 0.0;
    float held = 0.f;  // noise is held for a fraction of a cycle so its pitch means something
    // Starting at 1 makes the first sample draw a noise value.
    double noisePhase = 1.0;
    for (size_t i = 0; i < count; ++i) {
        const float time = static_cast<float>(i) / rate;
        const float u = time / len;
        // The sweep is even in pitch: from 400 to 100 Hz it passes 200 halfway.
        float f = t.freqEnd > 0.f ? t.freq * std::pow(t.freqEnd / t.freq, u) : t.freq;
        if (t.vibratoHz > 0.f)
            f *= 1.f + t.vibratoDepth * std::sin(2.f * std::numbers::pi_v<float> * t.vibratoHz * time);
        float v = 0.f;
        const float p = static_cast<float>(phase);
        switch (t.wave) {
            case Wave::Sine:
                v = std::sin(2.f * std::numbers::pi_v<float> * p);
                break;
            case Wave::Square:
                v = p < t.duty ? 1.f : -1.f;
                break;
            case Wave::Saw:
                v = 2.f * p - 1.f;
                break;
            case Wave::Triangle:
                v = p < 0.5f ? 4.f * p - 1.f : 3.f - 4.f * p;
                break;
            case Wave::Noise:
                noisePhase += static_cast<double>(f) / rate;
                if (noisePhase >= 1.0) {
                    noisePhase -= std::floor(noisePhase);
                    held = noise.Next();
                }
                v = held;
                break;
        }
        // Adding up phase, rather than computing it from time, keeps the wave unbroken while the
        // frequency moves.
        phase += static_cast<double>(f) / rate;
        phase -= std::floor(phase);
        if (t.filter != Filter::None) {
            const float c = t.cutoffEnd > 0.f ? t.cutoff * std::pow(t.cutoffEnd / t.cutoff, u) : t.cutoff;
            const float fc = 2.f * std::sin(std::numbers::pi_v<float> * std::min(c, nyquistSafe) / rate);
            v = svf.Step(v, fc, q, t.filter);
        }
        out[first + i] += v * t.env.At(time) * t.gain;
    }
}

std::vector<float> Render(std::span<const Tone> tones, float seconds, int rate) {
    std::vector<float> out(static_cast<size_t>(std::max(0.f, seconds) * rate), 0.f);
    for (const Tone& t : tones) AddTone(out, t, rate);
    // Cuts off tones that ran past the requested length.
    out.resize(static_cast<size_t>(std::max(0.f, seconds) * rate));
    return out;
}

void Normalize(std::vector<float>& s, float peak) {
    float m = 0.f;
    for (float v : s) m = std::max(m, std::abs(v));
    // Near silence is left alone instead of being divided by almost nothing.
    if (m <= 1e-6f) return;
    const float k = peak / m;
    for (float& v : s) v *= k;
}

void Echo(std::vector<float>& s, int rate, float delaySeconds, float feedback, float mix) {
    const size_t d = static_cast<size_t>(delaySeconds * rate);
    if (d == 0 || d >= s.size()) return;
    std::vector<float> wet(s.size(), 0.f);
    // Reading wet back makes the echoes repeat: at feedback 0.5 a click of 1 returns as 0.5, then
    // 0.25.
    for (size_t i = d; i < s.size(); ++i) wet[i] = (s[i - d] + wet[i - d]) * feedback;
    for (size_t i = 0; i < s.size(); ++i) s[i] += wet[i] * mix;
}

void FadeEdges(std::vector<float>& s, int rate, float seconds) {
    // At most half the buffer, so the two ramps never overlap.
    const size_t n = std::min(s.size() / 2, static_cast<size_t>(seconds * rate));
    for (size_t i = 0; i < n; ++i) {
        const float k = static_cast<float>(i) / static_cast<float>(n);
        s[i] *= k;
        s[s.size() - 1 - i] *= k;
    }
}

// Note 69 is 440 Hz, and 12 notes up doubles it: 81 gives 880.
float NoteHz(int midiNote) { return 440.f * std::pow(2.f, (midiNote - 69) / 12.f); }

}  // namespace engine::synth
