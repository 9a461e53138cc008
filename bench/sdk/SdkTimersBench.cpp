// SDK timers and lookups: one second of the play-time ping, a localised text lookup, and the
// frames of a real-time run while the configuration server accepts connections and never
// answers (the offline tracker checking once a second), beside the cost of one blocking
// GetServerTime against the same server.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/prefs/Prefs.h"
#include "host/DesktopHost.h"
#include "sdk/Pellora.h"
#include "sdk/PelloraConfig.h"
#include "sdk/PelloraLocalization.h"
#include "sdk/PelloraOfflineManager.h"
#include "sdk/SdkSettings.h"

namespace fs = std::filesystem;

namespace {

void Prepare(const fs::path& dir) {
    fs::remove_all(dir);
    fs::create_directories(dir);
    engine::Paths::SetPersistentDataPath(dir.string());
    engine::Paths::SetContentDir(RUNNER_CONTENT_DIR);
    engine::Prefs::Open((dir / "prefs.json").string());
    engine::Prefs::DeleteAll();
    PelloraManager::ResetForTests();
    (void)sdk::SdkSettings::Load(std::string(RUNNER_CONTENT_DIR) + "/sdk/PelloraSdkSettings.json", "");
    host::InstallDesktopHost();
}

void Finish(const fs::path& dir) {
    PelloraManager::ResetForTests();
    host::UninstallDesktopHost();
    fs::remove_all(dir);
}

// A server that takes connections into its backlog and never reads or answers them.
struct StalledServer {
    int fd = -1;
    int port = 0;
    StalledServer() {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(fd, 512);
        socklen_t len = sizeof a;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
    }
    ~StalledServer() { ::close(fd); }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port); }
};

// One second of the ping that sends nothing (19 of every 20), and one that sends the ping
// (the event and the preference flush that follows it, every 20 s).
void BM_PingTick(benchmark::State& state) {
    engine::Log::SetQuiet(true);
    engine::Engine eng;
    fs::path dir = fs::temp_directory_path() / ("rr_bench_ping_" + std::to_string(::getpid()));
    Prepare(dir);
    PelloraManager::initialized = true;
    bool sends = state.range(0) == 1;
    float now = 0.f;
    for (auto _ : state) {
        PelloraManager::framesCountFPS = 60;
        if (!sends) PelloraManager::timeSendFPS = 0.f;
        PelloraManager::fpsList.resize(19, 60);
        state.PauseTiming();
        if (sends) PelloraManager::timeSendFPS = 19.f;
        state.ResumeTiming();
        now += 1.f;
        PelloraManager::PingTick(now);
    }
    state.SetLabel(sends ? "tick that sends the ping (with its preference flush)" : "tick without a ping");
    Finish(dir);
}
BENCHMARK(BM_PingTick)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_GetLocalizedText(benchmark::State& state) {
    engine::Log::SetQuiet(true);
    std::vector<LocalizationData> rows;
    for (int i = 0; i < 300; ++i) {
        LocalizationData d;
        d.code = "key_" + std::to_string(i);
        d.en = "Level {1} complete! You earned {2} coins.";
        d.de = "Level {1} geschafft! Du hast {2} Münzen verdient.";
        rows.push_back(d);
    }
    PelloraLocalization::Setup(rows);
    PelloraLocalization::OverrideLanguage(PelloraLanguages::German);
    const std::string key = "key_123";
    for (auto _ : state) benchmark::DoNotOptimize(PelloraLocalization::GetLocalizedText(key, "12", "340"));
    PelloraLocalization::ResetForTests();
}
BENCHMARK(BM_GetLocalizedText)->Unit(benchmark::kMicrosecond);

// Real-time frames at 60 a second for range(0) seconds with the SDK started against a server
// that never answers: start-up waits for its configuration request to time out, then the ping
// and the offline tracker run (offline time is on in the stored configuration). Counters: the
// longest frame, and the frames over 20 ms.
void BM_FramesWhileServerStalled(benchmark::State& state) {
    engine::Log::SetQuiet(true);
    for (auto _ : state) {
        engine::Engine eng;
        fs::path dir = fs::temp_directory_path() / ("rr_bench_stall_" + std::to_string(::getpid()));
        Prepare(dir);
        StalledServer server;
        sdk::SdkSettings::Current().configServerBase = server.base();
        std::ofstream(dir / ("GameConfig_" + sdk::SdkSettings::Current().gameId + "_1.0"))
            << R"({"internals":{"offline_time_enabled":true}})";
        Pellora::Init();
        using clock = std::chrono::steady_clock;
        const auto frameLength = std::chrono::microseconds(16667);
        auto start = clock::now(), next = start, last = start;
        double longestMs = 0.0;
        int over20 = 0, frames = 0;
        while (clock::now() - start < std::chrono::seconds(state.range(0))) {
            auto t0 = clock::now();
            eng.Frame(std::chrono::duration<float>(t0 - last).count());
            last = t0;
            double ms = std::chrono::duration<double, std::milli>(clock::now() - t0).count();
            longestMs = std::max(longestMs, ms);
            over20 += ms > 20.0 ? 1 : 0;
            ++frames;
            next += frameLength;
            std::this_thread::sleep_until(next);
        }
        state.counters["longest_frame_ms"] = longestMs;
        state.counters["frames_over_20ms"] = over20;
        state.counters["frames"] = frames;
        state.counters["initialized"] = Pellora::initialized ? 1 : 0;
        state.counters["offline_checks_running"] = PelloraOfflineManager::_offlineTokenSource ? 1 : 0;
        Finish(dir);
    }
}
BENCHMARK(BM_FramesWhileServerStalled)->Arg(60)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// What the facade's synchronous GetServerTime costs the frame that calls it against the same
// server: the whole 3 s timeout.
void BM_BlockingServerTimeWhileServerStalled(benchmark::State& state) {
    engine::Log::SetQuiet(true);
    fs::path dir = fs::temp_directory_path() / ("rr_bench_block_" + std::to_string(::getpid()));
    engine::Engine eng;
    Prepare(dir);
    StalledServer server;
    sdk::SdkSettings::Current().configServerBase = server.base();
    for (auto _ : state) benchmark::DoNotOptimize(Pellora::GetServerTime());
    Finish(dir);
}
BENCHMARK(BM_BlockingServerTimeWhileServerStalled)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

}  // namespace
