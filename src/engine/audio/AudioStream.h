// A source of samples the audio system streams into a queue of small device buffers, so a long
// music loop never sits on the device whole and can be switched with a fade.
#pragma once
#include <algorithm>
#include <cstdint>
#include <span>

#include "engine/audio/AudioClip.h"

namespace engine {

class AudioStream {
public:
    virtual ~AudioStream() = default;
    virtual int sampleRate() const = 0;
    virtual int channels() const = 0;
    // Fills `out` (interleaved, a whole number of frames) and returns the samples written;
    // fewer than asked means the stream ended.
    virtual size_t Read(std::span<int16_t> out) = 0;
};

// Plays a clip over and over without a gap: the read wraps to the first frame.
class LoopingClipStream final : public AudioStream {
public:
    explicit LoopingClipStream(AudioClipPtr clip) : clip_(std::move(clip)) {}
    int sampleRate() const override { return clip_->sampleRate; }
    int channels() const override { return clip_->channels; }
    size_t Read(std::span<int16_t> out) override {
        const auto& s = clip_->samples;
        if (s.empty()) return 0;
        size_t written = 0;
        while (written < out.size()) {
            const size_t n = std::min(out.size() - written, s.size() - at_);
            std::copy_n(s.begin() + static_cast<std::ptrdiff_t>(at_), n,
                        out.begin() + static_cast<std::ptrdiff_t>(written));
            written += n;
            at_ = (at_ + n) % s.size();
        }
        return written;
    }

private:
    AudioClipPtr clip_;
    size_t at_ = 0;
};

}  // namespace engine
