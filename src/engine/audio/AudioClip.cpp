/*
 * Converts sound between float samples, 16-bit clips and WAV bytes. EncodeWav writes a fixed
 * 44-byte header followed by the samples, and WriteWav hands those bytes to the atomic file
 * writer. DecodeWav walks the chunks instead of assuming that layout, so it also reads files with
 * extra chunks. Numbers pass through small helpers byte by byte, which makes the result
 * independent of the machine's byte order.
 */
#include "engine/audio/AudioClip.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/AtomicFile.h"

namespace engine {

std::shared_ptr<AudioClip> AudioClip::FromFloats(std::string name, std::span<const float> samples, int sampleRate,
                                                 int channels) {
    auto clip = std::make_shared<AudioClip>();
    clip->name = std::move(name);
    clip->sampleRate = sampleRate;
    clip->channels = channels;
    clip->samples.resize(samples.size());
    for (size_t i = 0; i < samples.size(); ++i) {
        // NaN and infinity become silence, as they have no meaningful integer value. The clamp
        // keeps the result within 16 bits: 1.2 becomes 32767 and -1 becomes -32767.
        float s = std::isfinite(samples[i]) ? std::clamp(samples[i], -1.f, 1.f) : 0.f;
        clip->samples[i] = static_cast<int16_t>(std::lround(s * 32767.f));
    }
    return clip;
}

namespace {
void Put16(std::vector<uint8_t>& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v & 0xff));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>((v >> (8 * i)) & 0xff));
}
void PutTag(std::vector<uint8_t>& b, const char* tag) { b.insert(b.end(), tag, tag + 4); }
// The top byte is widened before the shift, since a value of 128 or more shifted by 24 would not
// fit a signed int.
uint32_t Get32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }
uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
}  // namespace

std::vector<uint8_t> EncodeWav(const AudioClip& clip) {
    const uint32_t dataBytes = static_cast<uint32_t>(clip.samples.size() * 2);
    std::vector<uint8_t> b;
    b.reserve(44 + dataBytes);
    PutTag(b, "RIFF");
    // The size field leaves out the first 8 bytes of the file, so the header counts for 44 - 8 =
    // 36.
    Put32(b, 36 + dataBytes);
    PutTag(b, "WAVE");
    PutTag(b, "fmt ");
    Put32(b, 16);
    Put16(b, 1);  // PCM
    Put16(b, static_cast<uint16_t>(clip.channels));
    Put32(b, static_cast<uint32_t>(clip.sampleRate));
    // Bytes per second: 44100 Hz in stereo gives 44100 * 2 * 2 = 176400.
    Put32(b, static_cast<uint32_t>(clip.sampleRate * clip.channels * 2));
    Put16(b, static_cast<uint16_t>(clip.channels * 2));
    Put16(b, 16);
    PutTag(b, "data");
    Put32(b, dataBytes);
    for (int16_t s : clip.samples) Put16(b, static_cast<uint16_t>(s));
    return b;
}

bool WriteWav(const std::string& path, const AudioClip& clip) {
    std::vector<uint8_t> bytes = EncodeWav(clip);
    return WriteFileAtomically(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::shared_ptr<AudioClip> DecodeWav(std::span<const uint8_t> bytes, std::string name, std::string* error) {
    auto fail = [&](const char* why) -> std::shared_ptr<AudioClip> {
        if (error) *error = why;
        return nullptr;
    };
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        return fail("not a RIFF/WAVE file");
    size_t at = 12;
    int channels = 0, rate = 0, bits = 0, format = 0;
    while (at + 8 <= bytes.size()) {
        const uint8_t* chunk = bytes.data() + at;
        const uint32_t size = Get32(chunk + 4);
        // Subtracting from the space left avoids an overflow that adding a huge size could cause.
        // The loop condition ensures the difference is not negative.
        if (size > bytes.size() - at - 8) return fail("truncated chunk");
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (size < 16) return fail("short format chunk");
            format = Get16(chunk + 8);
            channels = Get16(chunk + 10);
            rate = static_cast<int>(Get32(chunk + 12));
            bits = Get16(chunk + 22);
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            // The format is still 0 if no format chunk came earlier, so data placed before it is
            // refused too.
            if (format != 1 || bits != 16) return fail("only 16-bit PCM is read");
            if (channels < 1 || channels > 2 || rate <= 0 || rate > 192000) return fail("unsupported channels or rate");
            auto clip = std::make_shared<AudioClip>();
            clip->name = std::move(name);
            clip->channels = channels;
            clip->sampleRate = rate;
            // Rounds down to whole frames: 10 bytes of stereo hold 5 samples, of which 4 are kept.
            const size_t count = (size / 2) / static_cast<size_t>(channels) * static_cast<size_t>(channels);
            clip->samples.resize(count);
            for (size_t i = 0; i < count; ++i) clip->samples[i] = static_cast<int16_t>(Get16(chunk + 8 + 2 * i));
            return clip;
        }
        // Chunks are padded to an even length, and the size does not count the pad byte: a size of
        // 5 moves on by 14.
        at += 8 + size + (size & 1);
    }
    return fail("no data chunk");
}

}  // namespace engine
