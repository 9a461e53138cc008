// The command line of the game as the rest of the program sees it (set once by main()).
#pragma once
#include <cstdint>
#include <string>

namespace engine {

struct LaunchOptions {
    bool headless = false;
    bool autopilot = false;
    int levels = 0;     // >0: play this many levels, print one line each, exit
    uint64_t seed = 0;  // 0: random
    int frames = 0;     // >0: exit after this many frames
    std::string dataDir;
    std::string contentDir;
    std::string sdkConfig;
    std::string nativeLog;
    std::string raceReport;
    std::string screenshot;  // PNG written after screenshotFrame
    int screenshotFrame = 30;
    int width = 540;
    int height = 960;
    bool fullscreen = false;
    bool demoScene = false;
    bool demoUi = false;
    bool demoSdk = false;
    bool bench = false;
    bool verbose = false;
    int displayHz = 0;          // >0: frames paced at this rate (a display's refresh) instead of the frame cap
    bool interpolation = true;  // bodies drawn between fixed steps (DrawnPose); off to compare

    static LaunchOptions& Get();
};

}  // namespace engine
