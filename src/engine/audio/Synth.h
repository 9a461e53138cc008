// Classic subtractive synthesis for the game's own sounds: oscillators (sine, square with a
// duty cycle, saw, triangle, seeded noise), an attack/decay/sustain/release envelope,
// exponential pitch sweeps with vibrato, and a resonant low/high/band-pass filter whose cutoff
// sweeps too. The output depends only on the recipe, so a sound is the same on every machine.
//
//   synth::Tone t{.wave = synth::Wave::Square, .freq = 880, .freqEnd = 1760,
//                 .env = {.attack = 0.002f, .decay = 0.08f, .sustain = 0.f}};
//   std::vector<float> s = synth::Render({&t, 1}, 0.2f, 44100);
#pragma once
#include <cstdint>
#include <span>
#include <vector>

namespace engine::synth {

enum class Wave : uint8_t { Sine, Square, Saw, Triangle, Noise };
enum class Filter : uint8_t { None, LowPass, HighPass, BandPass };

struct Envelope {
    float attack = 0.005f;
    float decay = 0.1f;
    float sustain = 0.f;  // level held after the decay
    float hold = 0.f;     // seconds at the sustain level
    float release = 0.05f;
    float length() const { return attack + decay + hold + release; }
    // Level at `t` seconds after the tone starts.
    float At(float t) const;
};

struct Tone {
    Wave wave = Wave::Sine;
    float freq = 440.f;   // Hz at the start
    float freqEnd = 0.f;  // Hz at the end of the envelope (0: no sweep); the sweep is exponential
    float duty = 0.5f;    // square waves
    float gain = 1.f;
    float start = 0.f;  // seconds into the sound
    Envelope env;
    float vibratoHz = 0.f;
    float vibratoDepth = 0.f;  // fraction of the pitch
    Filter filter = Filter::None;
    float cutoff = 2000.f;
    float cutoffEnd = 0.f;   // 0: fixed cutoff
    float resonance = 0.7f;  // 0.5 (none) .. 10 (ringing)
    uint32_t seed = 1;       // noise
};

// Mixes `tones` into `seconds` of mono samples at `rate`.
std::vector<float> Render(std::span<const Tone> tones, float seconds, int rate);
// Adds `tone` into `out` (a bus other tones share).
void AddTone(std::vector<float>& out, const Tone& tone, int rate);
// Scales so the loudest sample reaches `peak`; silence stays silence.
void Normalize(std::vector<float>& s, float peak = 0.9f);
// A feedback delay (echo) over the whole buffer.
void Echo(std::vector<float>& s, int rate, float delaySeconds, float feedback, float mix);
// Short fades at both ends so a clip starts and stops without a click; a loop's seam is
// crossfaded instead by the caller.
void FadeEdges(std::vector<float>& s, int rate, float seconds = 0.003f);

// Equal-tempered frequency of a MIDI note number (69 = A4 = 440 Hz).
float NoteHz(int midiNote);

}  // namespace engine::synth
