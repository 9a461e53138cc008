// The ghost file: a recording decodes to the same path within its quantisation, a slower finish
// keeps the stored run while a faster one replaces it, and a truncated, damaged, other-version
// or foreign file is refused with its reason (and ignored with a log line when loaded).
#include <gtest/gtest.h>

#include <unistd.h>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "game/race/GhostRace.h"
#include "game/race/GhostRun.h"

using namespace game;

namespace {

// A run that weaves, jumps, turns, switches animation states and is down for a while.
std::vector<GhostFrame> Path(int steps) {
    std::vector<GhostFrame> out;
    for (int i = 0; i < steps; ++i) {
        const float t = i * 0.02f;
        GhostFrame f;
        f.position = engine::Vec3(3.f * std::sin(t * 0.7f), 1.f + std::max(0.f, 4.f * std::sin(t * 2.f)), 31.f * t);
        f.rotation =
            glm::normalize(engine::math::Euler(5.f * std::sin(t), 40.f * std::sin(t * 0.3f), 3.f * std::cos(t)));
        f.stateHash = i % 400 < 300 ? 1234567 : -98765;
        f.normalizedTime = t / 0.6f;
        f.hidden = i > 700 && i < 760;
        out.push_back(f);
    }
    return out;
}

GhostRecorder Record(const std::vector<GhostFrame>& path) {
    GhostRecorder r;
    r.Begin(0.02f);
    for (const GhostFrame& f : path) EXPECT_TRUE(r.Add(f));
    return r;
}

TEST(GhostRun, RecordEncodeDecodeGivesThePathWithinQuantisation) {
    const auto path = Path(3000);  // a minute at 50 steps a second
    GhostRecorder rec = Record(path);
    const auto bytes = GhostRun::Encode(rec, 4, 60.f);
    EXPECT_LT(bytes.size(), 50u * 1024u);
    std::string why;
    auto run = GhostRun::Decode(bytes, 4, &why);
    ASSERT_TRUE(run) << why;
    EXPECT_EQ(run->entry, 4);
    EXPECT_FLOAT_EQ(run->timeSeconds, 60.f);
    EXPECT_FLOAT_EQ(run->fixedDt, 0.02f);
    ASSERT_EQ(run->frames.size(), path.size());
    for (size_t i = 0; i < path.size(); ++i) {
        const GhostFrame& a = path[i];
        const GhostFrame& b = run->frames[i];
        ASSERT_LE(glm::length(a.position - b.position), 0.5f / 256.f * std::sqrt(3.f) + 1e-4f) << i;
        ASSERT_GT(std::abs(glm::dot(a.rotation, b.rotation)), 0.99999f) << i;
        ASSERT_NEAR(a.normalizedTime, b.normalizedTime, 0.5f / 1024.f + 1e-5f) << i;
        ASSERT_EQ(a.stateHash, b.stateHash) << i;
        ASSERT_EQ(a.hidden, b.hidden) << i;
    }
    // Between steps the pose is interpolated; past the end the last step holds.
    const GhostFrame mid = run->Sample(0.01);
    EXPECT_NEAR(mid.position.z, (run->frames[0].position.z + run->frames[1].position.z) / 2, 1e-3f);
    EXPECT_EQ(run->Sample(1e6).position, run->frames.back().position);
    EXPECT_EQ(run->Sample(-5).position, run->frames.front().position);
}

TEST(GhostRun, RefusesWhatItDidNotWrite) {
    GhostRecorder rec = Record(Path(200));
    const auto good = GhostRun::Encode(rec, 2, 4.f);
    std::string why;
    ASSERT_TRUE(GhostRun::Decode(good, 2, &why)) << why;
    EXPECT_FALSE(GhostRun::Decode(good, 3, &why));
    EXPECT_EQ(why, "made for level entry 2");
    auto version = good;
    version[8] = 9;
    EXPECT_FALSE(GhostRun::Decode(version, 2, &why));
    EXPECT_EQ(why, "version 9, expected 1");
    EXPECT_FALSE(GhostRun::Decode(std::vector<uint8_t>(good.size(), 0), 2, &why));
    EXPECT_EQ(why, "not a ghost file");
    // Every truncation and every single flipped bit is refused, none crashes.
    for (size_t n = 0; n < good.size(); ++n)
        ASSERT_FALSE(GhostRun::Decode(std::span(good).first(n), 2, nullptr)) << "cut at " << n;
    for (size_t i = 0; i < good.size(); i += 7) {
        auto bad = good;
        bad[i] ^= 0x10;
        ASSERT_FALSE(GhostRun::Decode(bad, 2, nullptr)) << "flip at " << i;
    }
}

TEST(GhostRun, RecordingAStepNeverAllocates) {
    GhostRecorder rec;
    rec.Begin(0.02f);
    const auto path = Path(2000);
    const size_t capacity = rec.payload().capacity();
    for (const GhostFrame& f : path) rec.Add(f);
    EXPECT_EQ(rec.payload().capacity(), capacity);  // the reserved buffer was enough
}

struct DataDir {
    std::filesystem::path dir;
    DataDir() {
        dir = std::filesystem::temp_directory_path() / ("ghost-test-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        engine::Paths::SetPersistentDataPath(dir.string());
    }
    ~DataDir() { std::filesystem::remove_all(dir); }
};

std::vector<std::string> g_warnings;

TEST(GhostRace, OnlyABetterFinishReplacesTheStoredRunAndABadFileIsIgnored) {
    engine::Engine eng;
    DataDir data;
    auto attempt = [](float seconds, int steps) {
        auto* g = engine::GameObject::Create("GhostRace")->AddComponent<GhostRace>();
        g->BeginAttempt(5);
        g->recorder().Begin(0.02f);
        for (const GhostFrame& f : Path(steps)) g->recorder().Add(f);
        g->Finish(seconds);
        const bool saved = g->savedThisAttempt();
        const float best = g->bestTimeSeconds();
        engine::DestroyImmediate(g->gameObject());
        return std::make_pair(saved, best);
    };
    EXPECT_EQ(attempt(20.f, 1000), std::make_pair(true, 20.f));  // the first finish is the best
    ASSERT_TRUE(GhostRun::Load(5));
    EXPECT_EQ(attempt(22.f, 1100), std::make_pair(false, 20.f));  // slower: the old one stays
    EXPECT_FLOAT_EQ(GhostRun::Load(5)->timeSeconds, 20.f);
    EXPECT_EQ(GhostRun::Load(5)->frames.size(), 1000u);
    EXPECT_EQ(attempt(18.5f, 925), std::make_pair(true, 18.5f));
    EXPECT_EQ(GhostRun::Load(5)->frames.size(), 925u);

    // A damaged file: ignored with a log line, and the next finish writes a good one.
    {
        std::fstream f(GhostRun::PathFor(5), std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(100);
        f.put('\x7f');
    }
    g_warnings.clear();
    const int hook = engine::Log::AddHook([](engine::LogLevel level, std::string_view m) {
        if (level == engine::LogLevel::Warning) g_warnings.emplace_back(m);
    });
    EXPECT_FALSE(GhostRun::Load(5));
    EXPECT_EQ(attempt(30.f, 1500), std::make_pair(true, 30.f));
    engine::Log::RemoveHook(hook);
    ASSERT_FALSE(g_warnings.empty());
    EXPECT_NE(g_warnings[0].find("ignored: checksum mismatch"), std::string::npos) << g_warnings[0];
    EXPECT_TRUE(GhostRun::Load(5));
    EXPECT_FALSE(GhostRun::Load(6));  // no file: nothing, without a word
}

}  // namespace
