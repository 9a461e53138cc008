/*
 * Packs a run's frames into a compact byte stream, stores it as one file per level entry and turns
 * it back into frames that can be sampled by time. The recorder needs Begin before Add, and
 * quantises, predicts and writes each step as it comes; Encode wraps its payload in a header and
 * checksum, and Save writes that to disk. Load reads the file and hands it to Decode, which
 * repeats the same predictions to rebuild the values, so Add and Decode must change together.
 * Sample then blends between the rebuilt frames.
 */
#include "game/race/GhostRun.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "engine/core/AtomicFile.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"

namespace game {

namespace {

constexpr char kMagic[8] = {'R', 'R', 'G', 'H', 'O', 'S', 'T', 0};
// That is 29 bytes: the entry starts at 12, the step length at 16, the time at 20, the step count
// at 24 and the state count at 28. Decode reads these offsets as plain numbers, so a new field
// means changing both.
constexpr size_t kHeader = 8 + 2 + 2 + 4 + 4 + 4 + 4 + 1;  // up to the state table
constexpr uint32_t kMaxPayload = 16u << 20;
// Steps per unit: a position is kept to 1/256 of a unit, so 1.5 is stored as 384; quaternion parts
// span -32767 to 32767, and animation time is kept to 1/1024.
constexpr float kPosScale = 256.f;
constexpr float kRotScale = 32767.f;
constexpr float kTimeScale = 1024.f;
// Channels: position x y z (second-order prediction: runners move steadily), quaternion w x y z,
// animation time (second order too), state index and the hidden flag (first order).
constexpr int kChannels = 9;
constexpr bool kSecondOrder[kChannels] = {true, true, true, false, false, false, false, true, false};

uint32_t Crc32(std::span<const uint8_t> b) {
    static const auto table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    uint32_t c = 0xFFFFFFFFu;
    for (uint8_t v : b) c = table[(c ^ v) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

void Put(std::vector<uint8_t>& b, const void* p, size_t n) {
    const auto* s = static_cast<const uint8_t*>(p);
    b.insert(b.end(), s, s + n);
}
template <class T>
void PutLe(std::vector<uint8_t>& b, T v) {
    uint8_t raw[sizeof(T)];
    std::memcpy(raw, &v, sizeof(T));  // the formats we run on are little-endian
    Put(b, raw, sizeof(T));
}
template <class T>
T GetLe(const uint8_t* p) {
    T v;
    std::memcpy(&v, p, sizeof(T));
    return v;
}

int32_t Quantise(float v, float scale) {
    const double q = std::round(static_cast<double>(v) * scale);
    // Clamped while still a double, because casting a number outside the int32 range is undefined.
    return static_cast<int32_t>(std::clamp(q, -2147483000.0, 2147483000.0));
}

}  // namespace

void GhostRecorder::Begin(float fixedDt) {
    // Reserved once for the longest run: a recording step only writes into it.
    bytes_.clear();
    // Two bytes per channel hold a difference from -8192 to 8191; larger ones take more.
    bytes_.reserve(static_cast<size_t>(kMaxSteps) * kChannels * 2);
    states_.clear();
    states_.reserve(256);
    std::fill(std::begin(prev_), std::end(prev_), 0);
    std::fill(std::begin(prev2_), std::end(prev2_), 0);
    steps_ = 0;
    fixedDt_ = fixedDt;
    recording_ = true;
}

bool GhostRecorder::Add(const GhostFrame& f) {
    if (!recording_) return false;
    if (steps_ >= kMaxSteps) {
        recording_ = false;
        return false;
    }
    int stateIndex = -1;
    for (size_t i = 0; i < states_.size(); ++i)
        if (states_[i] == f.stateHash) stateIndex = static_cast<int>(i);
    if (stateIndex < 0) {
        // The file keeps the state count in one byte, so a 256th distinct state ends the
        // recording.
        if (states_.size() >= 255) {
            recording_ = false;
            return false;
        }
        stateIndex = static_cast<int>(states_.size());
        states_.push_back(f.stateHash);
    }
    engine::Quat q = glm::normalize(f.rotation);
    if (q.w < 0.f) q = -q;  // one sign for the same rotation keeps the deltas small
    // The last channel packs two things: state 3 while hidden is 3 * 2 + 1 = 7.
    const int32_t v[kChannels] = {Quantise(f.position.x, kPosScale),  Quantise(f.position.y, kPosScale),
                                  Quantise(f.position.z, kPosScale),  Quantise(q.w, kRotScale),
                                  Quantise(q.x, kRotScale),           Quantise(q.y, kRotScale),
                                  Quantise(q.z, kRotScale),           Quantise(f.normalizedTime, kTimeScale),
                                  stateIndex * 2 + (f.hidden ? 1 : 0)};
    for (int c = 0; c < kChannels; ++c) {
        // Only the miss from the prediction is stored. Positions at 100 and 110 predict 120, so a
        // 121 leaves 1. The first two steps have too little history for that and predict the
        // previous value, which starts at 0.
        int64_t predicted = prev_[c];
        if (kSecondOrder[c] && steps_ >= 2) predicted = 2ll * prev_[c] - prev2_[c];
        const int64_t r = static_cast<int64_t>(v[c]) - predicted;
        // Folds the sign into the lowest bit so small misses of either sign stay small numbers: 0,
        // -1, 1, -2 become 0, 1, 2, 3.
        uint64_t z = (static_cast<uint64_t>(r) << 1) ^ static_cast<uint64_t>(r >> 63);
        // Seven bits a byte, lowest first, with the top bit set while more follow: 600 becomes
        // 0xD8 0x04. Zero still takes one byte, so Decode finds every channel.
        do {
            uint8_t byte = z & 0x7F;
            z >>= 7;
            bytes_.push_back(z ? byte | 0x80 : byte);
        } while (z);
        prev2_[c] = prev_[c];
        prev_[c] = v[c];
    }
    ++steps_;
    return true;
}

std::vector<uint8_t> GhostRun::Encode(const GhostRecorder& rec, int entry, float timeSeconds) {
    std::vector<uint8_t> b;
    b.reserve(kHeader + rec.states().size() * 4 + rec.payload().size() + 8);
    Put(b, kMagic, 8);
    PutLe<uint16_t>(b, kVersion);
    PutLe<uint16_t>(b, 0);
    PutLe<int32_t>(b, entry);
    PutLe<float>(b, rec.fixedDt());
    PutLe<float>(b, timeSeconds);
    PutLe<uint32_t>(b, rec.steps());
    PutLe<uint8_t>(b, static_cast<uint8_t>(rec.states().size()));
    for (int h : rec.states()) PutLe<int32_t>(b, h);
    PutLe<uint32_t>(b, static_cast<uint32_t>(rec.payload().size()));
    Put(b, rec.payload().data(), rec.payload().size());
    // The checksum is worked out before its own four bytes are appended, so it covers everything
    // ahead of them.
    PutLe<uint32_t>(b, Crc32(b));
    return b;
}

std::optional<GhostRun> GhostRun::Decode(std::span<const uint8_t> bytes, int entry, std::string* error) {
    auto fail = [&](const std::string& why) -> std::optional<GhostRun> {
        if (error) *error = why;
        return std::nullopt;
    };
    // The shortest length, 37 bytes, covers the header, an empty state table, the payload size and
    // the checksum, so the fixed offsets below stay inside the buffer.
    if (bytes.size() < kHeader + 8 || std::memcmp(bytes.data(), kMagic, 8) != 0) return fail("not a ghost file");
    const uint16_t version = GetLe<uint16_t>(bytes.data() + 8);
    if (version != kVersion)
        return fail("version " + std::to_string(version) + ", expected " + std::to_string(kVersion));
    if (GetLe<uint32_t>(bytes.data() + bytes.size() - 4) != Crc32(bytes.first(bytes.size() - 4)))
        return fail("checksum mismatch (damaged or truncated)");
    GhostRun run;
    run.entry = GetLe<int32_t>(bytes.data() + 12);
    if (run.entry != entry) return fail("made for level entry " + std::to_string(run.entry));
    run.fixedDt = GetLe<float>(bytes.data() + 16);
    run.timeSeconds = GetLe<float>(bytes.data() + 20);
    const uint32_t steps = GetLe<uint32_t>(bytes.data() + 24);
    const size_t stateCount = bytes[28];
    // Written as negated ranges so that a NaN fails too; Sample divides by fixedDt.
    if (!(run.fixedDt > 0.f && run.fixedDt < 1.f) || !(run.timeSeconds > 0.f && std::isfinite(run.timeSeconds)))
        return fail("bad step length or time");
    if (steps == 0 || steps > GhostRecorder::kMaxSteps) return fail("bad step count");
    size_t at = kHeader;
    if (bytes.size() < at + stateCount * 4 + 4 + 4) return fail("truncated state table");
    std::vector<int> states(stateCount);
    for (size_t i = 0; i < stateCount; ++i, at += 4) states[i] = GetLe<int32_t>(bytes.data() + at);
    const uint32_t payload = GetLe<uint32_t>(bytes.data() + at);
    at += 4;
    if (payload > kMaxPayload || bytes.size() != at + payload + 4) return fail("payload size does not match the file");
    const uint8_t* p = bytes.data() + at;
    const uint8_t* end = p + payload;
    int64_t prev[kChannels]{}, prev2[kChannels]{};
    run.frames.resize(steps);
    for (uint32_t s = 0; s < steps; ++s) {
        int64_t v[kChannels];
        for (int c = 0; c < kChannels; ++c) {
            uint64_t z = 0;
            int shift = 0;
            for (;;) {
                if (p == end) return fail("payload ends early");
                const uint8_t byte = *p++;
                // Ten bytes already carry 64 bits; an eleventh would shift by 70, which is
                // undefined.
                if (shift > 63) return fail("malformed number");
                z |= static_cast<uint64_t>(byte & 0x7F) << shift;
                shift += 7;
                if (!(byte & 0x80)) break;
            }
            const int64_t r = static_cast<int64_t>(z >> 1) ^ -static_cast<int64_t>(z & 1);
            // The same prediction as Add makes, from the integers already decoded, so no rounding
            // error builds up over the run.
            int64_t predicted = prev[c];
            if (kSecondOrder[c] && s >= 2) predicted = 2 * prev[c] - prev2[c];
            v[c] = predicted + r;
            if (v[c] < INT32_MIN || v[c] > INT32_MAX) return fail("value out of range");
            prev2[c] = prev[c];
            prev[c] = v[c];
        }
        const int64_t state = v[8] >> 1;
        if (state < 0 || state >= static_cast<int64_t>(states.size())) return fail("unknown animation state");
        GhostFrame& f = run.frames[s];
        f.position = engine::Vec3(v[0] / kPosScale, v[1] / kPosScale, v[2] / kPosScale);
        engine::Quat q(static_cast<float>(v[3] / kRotScale), static_cast<float>(v[4] / kRotScale),
                       static_cast<float>(v[5] / kRotScale), static_cast<float>(v[6] / kRotScale));
        const float len = glm::length(q);
        // Rounding leaves the quaternion slightly off unit length; one near zero can't be scaled
        // back and becomes no rotation.
        f.rotation = len > 1e-3f ? q / len : engine::Quat(1.f, 0.f, 0.f, 0.f);
        f.normalizedTime = static_cast<float>(v[7] / kTimeScale);
        f.stateHash = states[static_cast<size_t>(state)];
        f.hidden = (v[8] & 1) != 0;
    }
    if (p != end) return fail("payload has bytes left over");
    return run;
}

// Time before the start gives the first frame and time past the end holds the last. At 0.045 s
// with 0.02 s steps the position in the run is 2.25, so frames 2 and 3 blend by a quarter and
// frame 2 gives the state and hidden flag.
GhostFrame GhostRun::Sample(double seconds) const {
    if (frames.empty()) return {};
    const double at = std::max(0.0, seconds) / fixedDt;
    const size_t i = static_cast<size_t>(at);
    if (i + 1 >= frames.size()) return frames.back();
    const float t = static_cast<float>(at - static_cast<double>(i));
    const GhostFrame& a = frames[i];
    const GhostFrame& b = frames[i + 1];
    GhostFrame f = t < 0.5f ? a : b;  // discrete parts come from the nearer step
    // A jump of more than a few units in one step is a respawn: no gliding across it.
    if (glm::length(b.position - a.position) > 6.f) return f;
    f.position = glm::mix(a.position, b.position, t);
    f.rotation = glm::slerp(a.rotation, b.rotation, t);
    // Times from two different states can't be blended, so across a change the nearer step's time
    // stands.
    if (a.stateHash == b.stateHash) f.normalizedTime = a.normalizedTime + (b.normalizedTime - a.normalizedTime) * t;
    return f;
}

std::string GhostRun::PathFor(int entry) {
    return engine::Paths::PersistentDataPath() + "/ghosts/level_" + std::to_string(entry) + ".ghost";
}

std::optional<GhostRun> GhostRun::Load(int entry) {
    const std::string path = PathFor(entry);
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return std::nullopt;
    const auto size = std::filesystem::file_size(path, ec);
    // Checked before the buffer is sized from it; the extra 4096 bytes leave room for the header,
    // up to 255 states, the payload size and the checksum, 1057 bytes in all.
    if (ec || size > kMaxPayload + 4096) {
        engine::Log::Warning("ghost: '{}' ignored: {}", path, ec ? ec.message() : "too large");
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
        engine::Log::Warning("ghost: '{}' ignored: it could not be read", path);
        return std::nullopt;
    }
    std::string why;
    std::optional<GhostRun> run = Decode(bytes, entry, &why);
    if (!run) engine::Log::Warning("ghost: '{}' ignored: {}", path, why);
    return run;
}

bool GhostRun::Save(const GhostRecorder& rec, int entry, float timeSeconds) {
    const std::string path = PathFor(entry);
    std::error_code ec;
    // The result is not looked at: if the folder can't be made, the write below fails and is
    // logged.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    const std::vector<uint8_t> bytes = Encode(rec, entry, timeSeconds);
    std::string error;
    if (!engine::WriteFileAtomically(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                                     &error)) {
        engine::Log::Warning("ghost: '{}' could not be written: {}", path, error);
        return false;
    }
    return true;
}

}  // namespace game
