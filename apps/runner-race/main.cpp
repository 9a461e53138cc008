// runner-race: parses the command line, picks the window or headless backend, loads the
// content, boots scene 0 and runs the frame loop until the game or the user quits.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "Demos.h"
#include "engine/audio/Audio.h"
#include "engine/content/Content.h"
#include "engine/core/DrawnPose.h"
#include "engine/core/Engine.h"
#include "engine/core/LaunchOptions.h"
#include "engine/core/Paths.h"
#include "engine/platform/AppBackend.h"
#include "engine/platform/WindowBackend.h"
#include "engine/prefs/Prefs.h"
#include "game/RegisterGame.h"
#include "host/DesktopAdOverlay.h"
#include "host/DesktopHost.h"
#include "sdk/SdkSettings.h"

namespace {

bool DisplayAvailable() {
    const char* d = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (d && *d) || (w && *w);
}

}  // namespace

int main(int argc, char** argv) {
    using namespace engine;
    LaunchOptions& opt = LaunchOptions::Get();
    opt.contentDir = RUNNER_DEFAULT_CONTENT_DIR;

    CLI::App app{"Runner Race: a 3D runner race against bots"};
    app.add_flag("--headless", opt.headless, "Run without a window (virtual clock; default when there is no display)");
    app.add_flag("--autopilot", opt.autopilot, "Steer the player with the bots' steering so a race runs without input");
    app.add_option("--levels", opt.levels, "Play N levels back to back, print one line per level and exit")
        ->check(CLI::NonNegativeNumber);
    app.add_option("--seed", opt.seed, "Seed of the random generator (deterministic headless runs)");
    app.add_option("--data-dir", opt.dataDir, "Folder of the preference store and the SDK's files");
    app.add_option("--content-dir", opt.contentDir, "Folder of the game content")->capture_default_str();
    app.add_option("--sdk-config", opt.sdkConfig, "SDK settings file overriding content/sdk/");
    app.add_option("--native-log", opt.nativeLog, "Append every native-side call as one JSON line to FILE");
    app.add_option("--race-report", opt.raceReport, "Write one JSON object per played level to FILE");
    app.add_option("--screenshot", opt.screenshot, "Write a PNG of the frame given by --screenshot-frame, then exit");
    app.add_option("--screenshot-frame", opt.screenshotFrame, "Frame after which --screenshot is taken")
        ->capture_default_str();
    app.add_option("--frames", opt.frames, "Exit after N frames")->check(CLI::NonNegativeNumber);
    app.add_option("--width", opt.width, "Window width")->capture_default_str()->check(CLI::PositiveNumber);
    app.add_option("--height", opt.height, "Window height")->capture_default_str()->check(CLI::PositiveNumber);
    app.add_flag("--fullscreen", opt.fullscreen, "Open a full-screen window");
    app.add_flag("--demo-scene", opt.demoScene, "Show the renderer demo scene instead of the game");
    app.add_flag("--demo-ui", opt.demoUi, "Show the UI/camera/character demo instead of the game");
    app.add_flag("--demo-sdk", opt.demoSdk, "Show the SDK's consent popup and cross-promotion strip over a demo scene");
    app.add_flag("--bench", opt.bench, "Print timing figures of the run when it ends");
    app.add_flag("-v,--verbose", opt.verbose, "Log debug messages");
    app.add_option("--display-hz", opt.displayHz,
                   "Pace frames at N Hz (a display's refresh rate) instead of the frame cap")
        ->check(CLI::Range(1, 1000));
    app.add_flag("!--no-interpolation", opt.interpolation,
                 "Draw moving bodies at their last fixed-step pose instead of between steps");
    // The desktop ad stand-in's answers (over the SDK settings file's "ads" section).
    double adFill = -1.0, adRevenue = -1.0;
    int adLatencyMs = -1;
    std::string adFailure;
    app.add_option("--ad-fill", adFill, "Share of test ad loads that succeed (0-1)")->check(CLI::Range(0.0, 1.0));
    app.add_option("--ad-latency-ms", adLatencyMs, "Milliseconds a test ad takes to load")
        ->check(CLI::NonNegativeNumber);
    app.add_option("--ad-revenue", adRevenue, "US dollars a test ad impression pays")->check(CLI::NonNegativeNumber);
    app.add_option("--ad-failure", adFailure, "Test ad failure mode")
        ->check(CLI::IsMember({"none", "load", "display"}));
    CLI11_PARSE(app, argc, argv);

    if (!opt.headless && !DisplayAvailable() && opt.screenshot.empty()) opt.headless = true;
    Log::SetConsoleLevel(opt.verbose ? LogLevel::Debug : LogLevel::Info);

    DrawnPose::SetEnabled(opt.interpolation);
    if (!opt.dataDir.empty()) Paths::SetPersistentDataPath(opt.dataDir);
    Paths::SetContentDir(opt.contentDir);

    EngineConfig config;
    config.headless = opt.headless;
    config.seed = opt.seed;
    // The engine seeds the game's generator from --seed, so a headless run repeats exactly.
    Engine engine(config);
    RegisterAllComponents();
    // Headless runs mix on the loopback device in step with the virtual clock (nobody listens;
    // the voices still start, end and steal as they would aloud). Without an output the game
    // runs silent on the same path.
    Audio::Init({.device = opt.headless ? AudioDevice::Loopback : AudioDevice::Default,
                 .sampleRate = opt.headless ? 22050 : 44100});

    Prefs::Open(Paths::PersistentDataPath() + "/prefs.json");
    // The desktop stands in for the phone's native side; a bad --sdk-config is logged and the
    // game still runs on the settings that could be read.
    if (!host::ConfigureFromCommandLine(opt.sdkConfig, opt.nativeLog) && !opt.sdkConfig.empty())
        Log::Warning("SDK settings from '{}' could not be used in full", opt.sdkConfig);
    {
        sdk::AdStandInSettings& ads = sdk::SdkSettings::Current().ads;
        if (adFill >= 0.0) ads.fillRate = adFill;
        if (adLatencyMs >= 0) ads.loadLatencyMs = adLatencyMs;
        if (adRevenue >= 0.0) ads.revenue = adRevenue;
        if (!adFailure.empty()) ads.failure = adFailure;
    }

    std::unique_ptr<AppBackend> backend;
    bool wantsPicture = !opt.screenshot.empty();
    if (!opt.headless || wantsPicture) {
        WindowOptions wo;
        wo.width = opt.width;
        wo.height = opt.height;
        wo.fullscreen = opt.fullscreen;
        wo.offscreen = opt.headless || !DisplayAvailable();
        wo.readBack = wantsPicture;
        backend = CreateWindowBackend(wo);
        if (!backend) {
            if (wantsPicture) {
                Log::Error("no rendering backend could be created for --screenshot");
                return 1;
            }
            Log::Warning("no window could be opened; running headless");
        }
    }
    if (!backend) backend = std::make_unique<HeadlessBackend>();

    // Test ads are drawn whenever frames are; a person closes them in a window, and they close
    // themselves headless or under the autopilot so a run never waits for a click.
    if (backend->rendersFrames()) host::InstallAdOverlay(!opt.headless && !opt.autopilot);
    bool booted = false;
    if (opt.demoScene || opt.demoUi || opt.demoSdk) {
        if (!(opt.demoScene ? BuildDemoScene() : opt.demoUi ? BuildDemoUi() : BuildDemoSdk())) return 1;
        booted = true;
    }
    if (!booted) {
        ContentErrors errors = Content::Get().Load(opt.contentDir);
        if (!errors.ok()) {
            // Each error is already in the log above, with its file and JSON path.
            std::fprintf(stderr, "runner-race: %zu content error(s) in %s\n", errors.messages.size(),
                         opt.contentDir.c_str());
            return 1;
        }
        Content::Get().InstallSceneBuilder();
        if (Content::Get().sceneCount() > 0) {
            if (!engine.scenes().LoadScene(0)) return 1;
            booted = true;
        }
    }
    if (!booted) Log::Info("no scenes in the content; running an empty scene");

    uint64_t frame = 0;
    while (!engine.quitRequested()) {
        if (!backend->PumpEvents(engine)) break;
        engine.Frame(backend->NextFrameDelta());
        ++frame;
        if (backend->rendersFrames()) {
            backend->Present(engine);
            if (wantsPicture && frame == static_cast<uint64_t>(opt.screenshotFrame)) {
                if (!backend->Screenshot(opt.screenshot)) return 1;
                std::printf("screenshot written to %s\n", opt.screenshot.c_str());
                if (opt.levels == 0) break;
            }
        }
        if (opt.frames > 0 && frame >= static_cast<uint64_t>(opt.frames)) break;
    }
    if (opt.bench) {
        std::printf("frames %llu, game time %.2f s, last frame: fixed %.3f ms, update %.3f ms, render %.3f ms\n",
                    static_cast<unsigned long long>(frame), engine.time().time, engine.lastFrameTimes.fixedMs,
                    engine.lastFrameTimes.updateMs, engine.lastFrameTimes.renderMs);
    }
    Prefs::Save();
    return engine.exitCode();
}
