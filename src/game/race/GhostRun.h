// The player's best run of a level entry, step by step: the model's position, rotation and
// animation state at every fixed step, quantised (1/256 unit, 1/32767 quaternion parts, 1/1024
// of an animation loop) and delta-coded as zigzag varints, so a minute of running is a few
// tens of kilobytes. Stored one file per entry under the data folder, written atomically, in a
// versioned format with a checksum: a damaged, truncated, foreign or other-version file is
// refused with the reason, never half-read.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace game {

struct GhostFrame {
    engine::Vec3 position{0.f};
    engine::Quat rotation{1.f, 0.f, 0.f, 0.f};
    int stateHash = 0;           // the animator state's short name hash
    float normalizedTime = 0.f;  // loops done plus the fraction of the current one
    bool hidden = false;         // the runner was down (dead) at this step
};

// Records steps into a buffer reserved up front: a step appends a few bytes and never allocates.
class GhostRecorder {
public:
    static constexpr uint32_t kMaxSteps = 50 * 60 * 15;  // fifteen minutes at 50 steps a second

    void Begin(float fixedDt);
    // False (and nothing kept) once kMaxSteps were recorded or when a frame's animation state
    // is the 256th distinct one.
    bool Add(const GhostFrame& f);
    uint32_t steps() const { return steps_; }
    bool recording() const { return recording_; }
    void Stop() { recording_ = false; }

    float fixedDt() const { return fixedDt_; }
    const std::vector<uint8_t>& payload() const { return bytes_; }
    const std::vector<int>& states() const { return states_; }

private:
    std::vector<uint8_t> bytes_;
    std::vector<int> states_;
    int32_t prev_[9]{}, prev2_[9]{};
    uint32_t steps_ = 0;
    float fixedDt_ = 0.02f;
    bool recording_ = false;
};

struct GhostRun {
    static constexpr uint16_t kVersion = 1;

    int entry = -1;
    float fixedDt = 0.02f;
    float timeSeconds = 0.f;  // first touch to the finish
    std::vector<GhostFrame> frames;

    // The pose `seconds` after the first touch, interpolated between the steps around it (the
    // last step holds after the end).
    GhostFrame Sample(double seconds) const;

    // The file bytes of a recording.
    static std::vector<uint8_t> Encode(const GhostRecorder& rec, int entry, float timeSeconds);
    // Reads file bytes made for `entry`; nullopt with the reason in `error` for anything else.
    static std::optional<GhostRun> Decode(std::span<const uint8_t> bytes, int entry, std::string* error);

    static std::string PathFor(int entry);  // <data>/ghosts/level_<entry>.ghost
    // Reads the entry's file; a missing file is nullopt without a word, any other failure is
    // logged once and also nullopt.
    static std::optional<GhostRun> Load(int entry);
    // Atomically replaces the entry's file.
    static bool Save(const GhostRecorder& rec, int entry, float timeSeconds);
};

}  // namespace game
