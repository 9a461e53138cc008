/*
 * Picks the frame rate that paces frames and steps the headless clock by its inverse, so a rate of
 * 60 gives about 0.0167 seconds.
 */
#include "engine/core/Engine.h"
#include "engine/core/LaunchOptions.h"
#include "engine/platform/AppBackend.h"

namespace engine {

int PacedFrameRate(const Engine& engine) {
    if (int hz = LaunchOptions::Get().displayHz; hz > 0) return hz;
    int fps = const_cast<Engine&>(engine).time().targetFrameRate;
    return fps > 0 ? fps : 60;
}

float HeadlessBackend::NextFrameDelta() { return 1.f / static_cast<float>(PacedFrameRate(Engine::Current())); }

}  // namespace engine
