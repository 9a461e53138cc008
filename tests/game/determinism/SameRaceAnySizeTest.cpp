// A seeded race is the same race whatever it is drawn at: the shipped game booted as runner-race
// boots it (content, boot scene, autopilot, --levels 1 --race-report) plays level 1 with no
// rendering and drawn offscreen at a portrait, a landscape and a square size, and drawn without
// the bodies' interpolation between fixed steps (--no-interpolation); the race reports
// must be identical, and so must the runners' positions sampled every second (bit for bit), which
// points at the moment two runs part when they do. Each race runs in a process of its own, as
// runner-race does: the publisher SDK keeps process-wide state that a second race in the same
// process would start from.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "engine/content/Content.h"
#include "engine/core/DrawnPose.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/LaunchOptions.h"
#include "engine/core/Paths.h"
#include "engine/core/Random.h"
#include "engine/platform/AppBackend.h"
#include "engine/platform/WindowBackend.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/Screen.h"
#include "game/RegisterGame.h"
#include "game/race/PlayerRespawn.h"
#include "game/runner/BaseRunner.h"
#include "host/DesktopHost.h"

// Mesa keeps allocations past the end of the process (see the render GL tests).
extern "C" const char* __lsan_default_options() { return "detect_leaks=0"; }

namespace {

using namespace engine;

struct Size {
    int width, height;
    bool drawn;
    bool interpolation = true;  // bodies drawn between fixed steps; only the picture may change
};

struct RaceRun {
    std::string report;   // the --race-report line of the level
    std::string trace;    // one line per second of game time: every runner's position, bit for bit
    std::string problem;  // what went wrong before the race could be played
};

std::string Bits(float v) {
    uint32_t u;
    std::memcpy(&u, &v, sizeof u);
    char buf[12];
    std::snprintf(buf, sizeof buf, "%08x", u);
    return buf;
}

// Plays the first level of a fresh install with seed 1 the way `runner-race --autopilot
// --levels 1 --seed 1 --race-report FILE [--screenshot ...] --width W --height H` does, in this
// process; writes the report to dir/report.jsonl and the trace to dir/trace.txt.
void PlayLevelOne(const Size& size, const std::filesystem::path& dir) {
    const std::string reportFile = (dir / "report.jsonl").string();
    std::ofstream problems(dir / "problem.txt");

    LaunchOptions& opt = LaunchOptions::Get();
    opt = LaunchOptions{};
    opt.autopilot = true;
    opt.seed = 1;
    opt.levels = 1;
    opt.raceReport = reportFile;
    opt.width = size.width;
    opt.height = size.height;
    opt.headless = true;
    opt.interpolation = size.interpolation;
    DrawnPose::SetEnabled(size.interpolation);
    Paths::SetPersistentDataPath(dir.string());
    Paths::SetContentDir(RUNNER_CONTENT_DIR);

    {
        EngineConfig config;
        config.headless = true;
        config.seed = opt.seed;
        Engine eng(config);
        Random::Seed(opt.seed);
        RegisterAllComponents();  // as the game does
        (void)Prefs::Open((dir / "prefs.json").string());
        if (!host::ConfigureFromCommandLine("", "")) problems << "the desktop host could not be configured\n";

        std::unique_ptr<AppBackend> backend;
        if (size.drawn) {
            WindowOptions wo;
            wo.width = size.width;
            wo.height = size.height;
            wo.offscreen = true;
            backend = WindowBackend::Create(wo);
            if (!backend) {
                problems << "no offscreen GL context\n";
                return;
            }
        } else {
            // Nothing draws, but the screen a window would have had is this size.
            Screen::SetSize(size.width, size.height);
        }
        if (!backend) backend = std::make_unique<HeadlessBackend>();

        ContentErrors errors = Content::Get().Load(RUNNER_CONTENT_DIR);
        if (!errors.ok()) {
            problems << errors.Joined() << '\n';
            return;
        }
        Content::Get().InstallSceneBuilder();
        if (!eng.scenes().LoadScene(0)) {
            problems << "the boot scene did not load\n";
            return;
        }

        std::ofstream trace(dir / "trace.txt");
        int nextSecond = 0;
        // Level 1 takes under a minute of game time; five minutes of frames is a hang.
        for (int frame = 0; frame < 60 * 300 && !eng.quitRequested(); ++frame) {
            if (!backend->PumpEvents(eng)) break;
            eng.Frame(backend->NextFrameDelta());
            // Drawing every frame at the larger sizes is slow on a software rasteriser; every few
            // frames still runs the whole render path (screen size, canvas layout, cameras).
            if (backend->rendersFrames() && frame % 20 == 0) backend->Present(eng);
            if (Time::time() >= float(nextSecond)) {
                ++nextSecond;
                if (game::PlayerRespawn* session = game::PlayerRespawn::Instance.Get()) {
                    trace << "t=" << nextSecond - 1;
                    for (auto& r : session->ActiveCharacters) {
                        game::BaseRunner* runner = r.Get();
                        if (!runner) continue;
                        Vec3 p = runner->transform().position();
                        trace << ' ' << runner->gameObject()->name << ':' << Bits(p.x) << ',' << Bits(p.y) << ','
                              << Bits(p.z);
                    }
                    trace << '\n';
                }
            }
        }
        backend.reset();
        Content::Get().Clear();
    }
    Prefs::Close();
}

std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Starts the race of `size` in a child process; Collect waits for it and reads what it wrote.
struct ChildRace {
    pid_t pid = -1;
    std::filesystem::path dir;
};

ChildRace StartRace(const Size& size) {
    ChildRace c;
    c.dir = std::filesystem::temp_directory_path() /
            ("same-race-" + std::to_string(::getpid()) + "-" + std::to_string(size.width) + "x" +
             std::to_string(size.height) + (size.drawn ? "-drawn" : "-undrawn") + (size.interpolation ? "" : "-plain"));
    std::filesystem::remove_all(c.dir);
    std::filesystem::create_directories(c.dir);
    std::fflush(nullptr);
    c.pid = ::fork();
    if (c.pid == 0) {
        PlayLevelOne(size, c.dir);
        std::fflush(nullptr);
        ::_exit(0);
    }
    return c;
}

RaceRun Collect(const ChildRace& c) {
    RaceRun run;
    int status = 0;
    if (c.pid < 0 || ::waitpid(c.pid, &status, 0) != c.pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        run.problem = "the race process did not end normally (status " + std::to_string(status) + ")";
    run.problem += ReadAll(c.dir / "problem.txt");
    std::string report = ReadAll(c.dir / "report.jsonl");
    run.report = report.substr(0, report.find('\n'));
    run.trace = ReadAll(c.dir / "trace.txt");
    std::filesystem::remove_all(c.dir);
    return run;
}

// The first line where two traces differ, for the failure message.
std::string FirstDifference(const std::string& a, const std::string& b) {
    std::istringstream sa(a), sb(b);
    std::string la, lb;
    while (true) {
        bool ga = bool(std::getline(sa, la)), gb = bool(std::getline(sb, lb));
        if (!ga && !gb) return "none";
        if (la != lb || ga != gb) return "\n  " + la + "\n  " + lb;
    }
}

std::string Name(const Size& s) {
    return std::to_string(s.width) + "x" + std::to_string(s.height) + (s.drawn ? " drawn" : " undrawn") +
           (s.interpolation ? "" : " without interpolation");
}

TEST(SameRaceAnySize, ReportAndPathsEqualTheUndrawnRace) {
    // The reference: nothing drawn, on the default portrait screen. All races run at once.
    const Size reference{540, 960, false};
    const Size sizes[] = {
        {540, 960, true}, {1280, 720, true}, {800, 800, true}, {1280, 720, false}, {540, 960, true, false}};
    ChildRace referenceRace = StartRace(reference);
    std::vector<ChildRace> races;
    for (const Size& s : sizes) races.push_back(StartRace(s));
    RaceRun ref = Collect(referenceRace);
    std::vector<RaceRun> runs;
    for (const ChildRace& c : races) runs.push_back(Collect(c));
    ASSERT_EQ(ref.problem, "");
    ASSERT_FALSE(ref.report.empty()) << "level 1 wrote no report";
    ASSERT_NE(ref.report.find("\"finished\":true"), std::string::npos) << ref.report;
    for (size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(Name(sizes[i]));
        ASSERT_EQ(runs[i].problem, "");
        EXPECT_EQ(runs[i].report, ref.report);
        EXPECT_EQ(runs[i].trace, ref.trace) << "first difference:" << FirstDifference(runs[i].trace, ref.trace);
    }
}

}  // namespace
