// SDL2 window backend: a window (or SDL's offscreen driver, no X server needed) with an
// OpenGL ES 3.0 context, SDL events turned into Input and application focus/pause events,
// the renderer, vsync plus a frame cap, and PNG screenshots of the drawn frame.
#pragma once
#include <memory>
#include <string>

#include "engine/platform/AppBackend.h"
#include "engine/render/Image.h"

namespace engine {

class RenderSystem;

struct WindowOptions {
    int width = 540;
    int height = 960;
    bool fullscreen = false;
    // SDL's offscreen video driver: no window on screen. The clock becomes virtual (a fixed
    // frame at the target rate, no frame cap) so pictures are the same on every run.
    bool offscreen = false;
    bool vsync = true;
    // A window whose frames are read back (screenshots): its frame is composed in an own
    // target and copied to the window, because a window's picture is gone once presented.
    // Without it (and always offscreen, where the surface keeps it) the frame is composed
    // straight into the window's framebuffer, one full-screen copy less.
    bool readBack = false;
    // Skip OpenGL ES and take the desktop OpenGL 3.3 core context (same shaders, translated at
    // compile time). Without it that path is only taken when no ES 3.0 context can be made, or
    // when the environment variable RUNNER_GL is "desktop".
    bool desktopGl = false;
    std::string title = "Runner Race";
};

class WindowBackend : public AppBackend {
public:
    // Null (logged) when SDL or the GL context cannot be created. Needs a current Engine; adds
    // (or reuses) its RenderSystem.
    static std::unique_ptr<WindowBackend> Create(const WindowOptions& options);
    ~WindowBackend() override;

    bool PumpEvents(Engine& engine) override;
    float NextFrameDelta() override;
    bool rendersFrames() const override { return true; }
    void Present(Engine& engine) override;
    [[nodiscard]] bool Screenshot(const std::string& path) override;

    // The last presented frame (rows top-down).
    Image CaptureFrame() const;
    RenderSystem& renderer() const { return *renderer_; }
    // True when the context is desktop OpenGL (the fallback) rather than OpenGL ES.
    bool desktopGl() const { return desktopGl_; }
    int width() const { return width_; }
    int height() const { return height_; }

    struct Sdl;  // SDL handles, in the implementation

private:
    WindowBackend() = default;
    std::unique_ptr<Sdl> sdl_;
    RenderSystem* renderer_ = nullptr;
    WindowOptions options_;
    int width_ = 0, height_ = 0;
    bool desktopGl_ = false;
    double lastTick_ = 0.0;
    double frameStart_ = 0.0;
};

// What main() calls: the window backend as an AppBackend, or null on failure.
std::unique_ptr<AppBackend> CreateWindowBackend(const WindowOptions& options);

}  // namespace engine
