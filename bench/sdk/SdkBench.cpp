// SDK speed: the event send path (record, serialisation, platform call) per event, and the
// start-up from Init to initialised against a loopback configuration server that answers at once
// (wall time, and the longest frame during it).
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/prefs/Prefs.h"
#include "host/DesktopHost.h"
#include "sdk/Pellora.h"
#include "sdk/PelloraAds.h"
#include "sdk/PelloraRemoteConfig.h"
#include "sdk/SdkSettings.h"

namespace fs = std::filesystem;

namespace {

// Gives a benchmark a fresh state: an emptied data directory, cleared preferences, a reset
// manager, settings loaded from the content directory and the desktop host installed. The
// directory is deleted with all it holds, so a caller must pass one that belongs to it alone. The
// directory has to exist before the preferences are opened inside it. Callers undo this at their
// end by resetting the manager, uninstalling the host and removing the directory.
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

// Times LevelComplete alone. The manager's fields are filled in by hand and Pellora::Init is not
// called, so no start-up work or configuration request mixes with the figures.
void BM_EventSendPath(benchmark::State& state) {
    engine::Log::SetQuiet(true);
    engine::Engine eng;
    // The process id in the name keeps two runs at the same time from deleting each other's
    // directory.
    fs::path dir = fs::temp_directory_path() / ("rr_bench_ev_" + std::to_string(::getpid()));
    Prepare(dir);
    PelloraManager::initialized = true;
    PelloraManager::appVersion = "1.0";
    PelloraManager::deviceId = "0123456789abcdef0123456789abcdef";
    int level = 0;
    // The level rises before each call, so the events carry 1, 2, 3 and so on rather than one
    // repeated value.
    for (auto _ : state) Pellora::LevelComplete(++level, "");
    state.SetItemsProcessed(state.iterations());
    PelloraManager::ResetForTests();
    host::UninstallDesktopHost();
    fs::remove_all(dir);
}
BENCHMARK(BM_EventSendPath)->Unit(benchmark::kMicrosecond);

// One paid-impression ad event as the revenue report sends it: the ad-info context built from
// the ad record, then the record, serialisation and platform call.
void BM_AdEventSendPath(benchmark::State& state) {
    engine::Log::SetQuiet(true);
    engine::Engine eng;
    fs::path dir = fs::temp_directory_path() / ("rr_bench_ad_" + std::to_string(::getpid()));
    Prepare(dir);
    PelloraManager::initialized = true;
    PelloraManager::appVersion = "1.0";
    PelloraManager::deviceId = "0123456789abcdef0123456789abcdef";
    // The record is filled once, outside the timed loop, while AdInfoContext runs inside it, so
    // building the context counts towards each event.
    sdk::AdInfo info;
    info.adUnitIdentifier = "desktop-interstitial";
    info.adFormat = "INTER";
    info.networkName = "DesktopTestNetwork";
    info.networkPlacement = "desktop-desktop-interstitial";
    info.placement = "int_level_complete";
    info.creativeIdentifier = "desktop-creative-1";
    info.revenue = 0.0125;
    for (auto _ : state)
        PelloraManager::SendAdEvent("int_paid", "int_level_complete", info.networkName, info.networkPlacement,
                                    info.revenue, PelloraAds::AdInfoContext("int_level_complete", info), false);
    state.SetItemsProcessed(state.iterations());
    PelloraManager::ResetForTests();
    host::UninstallDesktopHost();
    fs::remove_all(dir);
}
BENCHMARK(BM_AdEventSendPath)->Unit(benchmark::kMicrosecond);

// Frames in which an interstitial opens (show, displayed, paid) or closes (hidden, the game's
// callback, the next load) through the whole SDK and the stand-in: the longest such frame.
void BM_InterstitialOpenCloseFrames(benchmark::State& state) {
    engine::Log::SetQuiet(true);
    engine::Engine eng;
    fs::path dir = fs::temp_directory_path() / ("rr_bench_int_" + std::to_string(::getpid()));
    Prepare(dir);
    sdk::SdkSettings::Current().ads.interstitialSeconds = 0.5f;
    Pellora::Init();
    // Runs one frame and returns its wall time in milliseconds. The engine is handed a fixed 1/60
    // s step however long the frame really took.
    auto frame = [&eng] {
        auto t0 = std::chrono::steady_clock::now();
        eng.Frame(1.f / 60.f);
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    };
    // Start-up runs until an ad is loaded and the SDK is initialised, for at most 2000 frames,
    // about 33 s of engine time. Running out is not reported here; if no ad can be shown, the
    // measured loop stops with an error.
    for (int i = 0; i < 2000 && !(PelloraAds::interstitialFetched && Pellora::initialized); ++i) frame();
    PelloraRemoteConfig::adsConfig.after_start = 0;
    PelloraRemoteConfig::adsConfig.between_interstitial = 0;
    PelloraRemoteConfig::adsConfig.after_rewarded = 0;
    double worst = 0.0;
    for (auto _ : state) {
        bool closed = false;
        auto t0 = std::chrono::steady_clock::now();
        bool shown = Pellora::ShowInterstitial("int_level_complete", [&closed] { closed = true; });
        double showMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        if (!shown) {
            state.SkipWithError("no interstitial to show");
            break;
        }
        // The show call is made between frames, so its time is added to the frame that follows: a
        // 2 ms call and a 3 ms frame count as 5 ms.
        double longest = showMs + frame();  // the frame the ad opens in
        // Waiting for the close alone would not do: the next iteration needs another ad already
        // fetched. The limit of 600 frames is 10 s of engine time.
        for (int i = 0; i < 600 && !(closed && PelloraAds::interstitialFetched); ++i)
            longest = std::max(longest, frame());
        worst = std::max(worst, longest);
    }
    state.counters["worst_frame_ms"] = worst;
    PelloraManager::ResetForTests();
    host::UninstallDesktopHost();
    fs::remove_all(dir);
}
// A fixed count keeps runs comparable, because the counter is a maximum and more iterations could
// only raise it.
BENCHMARK(BM_InterstitialOpenCloseFrames)->Unit(benchmark::kMillisecond)->Iterations(20);

// Runs a small HTTP server on its own thread and starts the SDK against it from an emptied data
// directory in each iteration. Both counters are the worst values over all iterations, not means.
void BM_StartupWithLoopbackServer(benchmark::State& state) {
    engine::Log::SetQuiet(true);
    httplib::Server srv;
    srv.set_tcp_nodelay(true);  // as a production server would; Nagle + delayed ACK would add 40 ms per reply
    // The port is chosen by the system and must be known before the base address is built, which
    // the first route sends back in its reply.
    int port = srv.bind_to_any_port("127.0.0.1");
    std::string base = "http://127.0.0.1:" + std::to_string(port);
    // The reply's url leads back to /doc on this same server. The handler holds base by reference,
    // so base must outlive the server thread.
    srv.Get(R"(/configs/version/.*)", [&](const httplib::Request&, httplib::Response& rs) {
        rs.set_content("{\"country\":\"Germany\",\"url\":\"" + base + "/doc\"}", "application/json");
    });
    srv.Get("/doc", [](const httplib::Request&, httplib::Response& rs) {
        rs.set_content("{\"game_config\":{\"levelToShowAd\":3}}", "application/json");
    });
    std::thread t([&] { srv.listen_after_bind(); });
    while (!srv.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));

    fs::path dir = fs::temp_directory_path() / ("rr_bench_start_" + std::to_string(::getpid()));
    double worstFrameMs = 0, worstTotalMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        engine::Engine eng;
        Prepare(dir);
        // Prepare loads the settings afresh, so the address has to be set after it, and before
        // Init starts the SDK.
        sdk::SdkSettings::Current().configServerBase = base;
        state.ResumeTiming();
        // The clock starts before Init, so the total includes that call; the worst frame covers
        // only the calls to Frame.
        auto start = std::chrono::steady_clock::now();
        Pellora::Init();
        while (!Pellora::initialized) {
            auto f0 = std::chrono::steady_clock::now();
            eng.Frame(1.f / 60.f);
            auto f1 = std::chrono::steady_clock::now();
            worstFrameMs = std::max(worstFrameMs, std::chrono::duration<double, std::milli>(f1 - f0).count());
            if (f1 - start > std::chrono::seconds(5)) {
                state.SkipWithError("start-up did not complete");
                break;
            }
            // The pause leaves the processor to the server thread between frames. It lies outside
            // the frame measurement but inside the start-up total.
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        worstTotalMs = std::max(
            worstTotalMs, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        state.PauseTiming();
        PelloraManager::ResetForTests();
        state.ResumeTiming();
    }
    state.counters["worst_startup_ms"] = worstTotalMs;
    state.counters["worst_frame_ms"] = worstFrameMs;
    // Stopping the server makes listen_after_bind return, without which the join would wait
    // forever.
    srv.stop();
    t.join();
    host::UninstallDesktopHost();
    fs::remove_all(dir);
}
BENCHMARK(BM_StartupWithLoopbackServer)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
