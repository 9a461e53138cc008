// Clocks of the frame: game time (scaled), unscaled time, fixed step, time since level load.
// With a window the engine feeds wall-clock frame lengths; headless runs feed a fixed virtual
// frame so a run is deterministic for a seed.
#pragma once
#include <cstdint>

namespace engine {

struct TimeState {
    float deltaTime = 0.f;          // scaled length of this frame (fixedDeltaTime inside a fixed step)
    float unscaledDeltaTime = 0.f;  // wall (or virtual) length of this frame
    float frameDeltaTime = 0.f;     // scaled frame length, also inside fixed steps
    float fixedDeltaTime = 0.02f;
    float timeScale = 1.f;
    float maximumDeltaTime = 1.f / 3.f;  // a slow frame slows the game instead of spiralling
    int maxFixedStepsPerFrame = 10;
    double time = 0.0;       // game seconds since start
    double fixedTime = 0.0;  // game time at the current/last fixed step
    double unscaledTime = 0.0;
    double realtimeSinceStartup = 0.0;
    double levelLoadTime = 0.0;  // game time when the last scene load completed
    double fixedAccumulator = 0.0;
    uint64_t frameCount = 0;
    uint64_t fixedStepCount = 0;
    bool inFixedTimeStep = false;
    int targetFrameRate = 60;
};

// Read access for game code, Unity-style; all values come from the clocks of the current Engine,
// which attaches them while it lives.
class Time {
public:
    // Makes `state` the current clocks and returns the ones it replaces (the engine restores
    // them when it goes, so engines nest as tests make them).
    static TimeState* Attach(TimeState* state);
    static float deltaTime();
    static float unscaledDeltaTime();
    static float fixedDeltaTime();
    static void SetFixedDeltaTime(float dt);
    static float timeScale();
    static void SetTimeScale(float s);
    static float time();
    static float fixedTime();
    static float unscaledTime();
    static float realtimeSinceStartup();
    static float timeSinceLevelLoad();
    static uint64_t frameCount();
    static bool inFixedTimeStep();
    static int targetFrameRate();
    static void SetTargetFrameRate(int fps);
    static TimeState& State();
};

}  // namespace engine
