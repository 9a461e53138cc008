// What the main loop needs from a platform: events in, the frame's length, presenting and
// screenshots. The headless backend runs a virtual clock and draws nothing; the window
// backend (SDL2 + OpenGL ES 3) drives a real window or SDL's offscreen driver.
#pragma once
#include <memory>
#include <string>

namespace engine {

class Engine;

// Frames a second the backends pace: the display rate given on the command line (--display-hz,
// a phone's 90 or 120 Hz tried on the desktop) or else the game's frame cap.
int PacedFrameRate(const Engine& engine);

class AppBackend {
public:
    virtual ~AppBackend() = default;
    // Delivers pending platform events; false when the user closed the window.
    virtual bool PumpEvents(Engine& engine) = 0;
    // Length of the frame about to run (virtual in headless runs, wall clock in a window).
    virtual float NextFrameDelta() = 0;
    virtual bool rendersFrames() const = 0;
    // Draws the frame (engine.Render()) and shows it; waits for the frame cap.
    virtual void Present(Engine& engine) = 0;
    // Writes the last drawn frame as PNG; false (logged) on failure.
    [[nodiscard]] virtual bool Screenshot(const std::string& path) { return false; }
};

// Virtual clock at the target frame rate, nothing drawn: a race runs as fast as the CPU allows.
class HeadlessBackend : public AppBackend {
public:
    bool PumpEvents(Engine&) override { return true; }
    float NextFrameDelta() override;
    bool rendersFrames() const override { return false; }
    void Present(Engine&) override {}
};

}  // namespace engine
