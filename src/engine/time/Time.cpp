/*
 * Gives static access to one TimeState that g_state points to but does not own. Attach must come
 * before any other call, and its result must be kept to put the earlier clocks back. Clocks are
 * stored as doubles and narrowed to float on return.
 */
#include "engine/time/Time.h"

#include "engine/core/Log.h"

namespace engine {
namespace {
TimeState* g_state = nullptr;
}

TimeState* Time::Attach(TimeState* state) {
    TimeState* previous = g_state;
    g_state = state;
    return previous;
}

TimeState& Time::State() {
    ENGINE_ASSERT(g_state != nullptr, "no engine clocks (create an Engine first)");
    return *g_state;
}
float Time::deltaTime() { return State().deltaTime; }
float Time::unscaledDeltaTime() { return State().unscaledDeltaTime; }
float Time::fixedDeltaTime() { return State().fixedDeltaTime; }
void Time::SetFixedDeltaTime(float dt) {
    ENGINE_ASSERT(dt > 0.f, "fixedDeltaTime must be positive");
    State().fixedDeltaTime = dt;
}
float Time::timeScale() { return State().timeScale; }
// Zero is accepted; only negative scales are rejected.
void Time::SetTimeScale(float s) {
    ENGINE_ASSERT(s >= 0.f, "timeScale must not be negative");
    State().timeScale = s;
}
// Inside a fixed step this reads the step's own clock, so code shared by both phases can call it.
float Time::time() { return static_cast<float>(State().inFixedTimeStep ? State().fixedTime : State().time); }
float Time::fixedTime() { return static_cast<float>(State().fixedTime); }
float Time::unscaledTime() { return static_cast<float>(State().unscaledTime); }
float Time::realtimeSinceStartup() { return static_cast<float>(State().realtimeSinceStartup); }
float Time::timeSinceLevelLoad() {
    auto& s = State();
    // Subtracting before narrowing keeps short spans exact: near 1,000,000 seconds floats lie
    // 0.0625 apart, which would swallow a 0.02 step.
    return static_cast<float>((s.inFixedTimeStep ? s.fixedTime : s.time) - s.levelLoadTime);
}
uint64_t Time::frameCount() { return State().frameCount; }
bool Time::inFixedTimeStep() { return State().inFixedTimeStep; }
int Time::targetFrameRate() { return State().targetFrameRate; }
void Time::SetTargetFrameRate(int fps) { State().targetFrameRate = fps; }

}  // namespace engine
