// Sound data the audio module plays: 16-bit PCM in memory (mono for positional sounds, stereo
// for music), made by the synthesiser or read from a WAV file, and the WAV writer the sound
// tools use. A clip is a value; the audio system uploads it to the device on first play.
#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace engine {

struct AudioClip {
    std::string name;
    int sampleRate = 44100;
    int channels = 1;              // 1 or 2 (interleaved)
    std::vector<int16_t> samples;  // frames * channels

    size_t frames() const { return channels > 0 ? samples.size() / static_cast<size_t>(channels) : 0; }
    float lengthSeconds() const { return sampleRate > 0 ? static_cast<float>(frames()) / sampleRate : 0.f; }

    // Clamps floats in [-1, 1] to 16 bits (the synthesiser's output).
    static std::shared_ptr<AudioClip> FromFloats(std::string name, std::span<const float> samples, int sampleRate,
                                                 int channels = 1);
};
using AudioClipPtr = std::shared_ptr<const AudioClip>;

// RIFF/WAVE, 16-bit PCM. The bytes depend only on the clip, so a generated file is the same on
// every run.
std::vector<uint8_t> EncodeWav(const AudioClip& clip);
bool WriteWav(const std::string& path, const AudioClip& clip);
// Reads 16-bit PCM WAV bytes; anything else (another encoding, a truncated chunk) is refused
// with the reason in `error`.
std::shared_ptr<AudioClip> DecodeWav(std::span<const uint8_t> bytes, std::string name, std::string* error = nullptr);

}  // namespace engine
