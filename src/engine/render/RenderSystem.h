// The renderer hooked into the frame. OnRender draws every enabled camera (all loaded scenes)
// in depth order into the scene target, at the render scale; FinishFrame() brings it to the
// output in one pass (scaled up, with the motion blur), then draws the world-space UI, the 2-D
// queue (UI, F3 overlay) at the output's own size: the window's framebuffer, or an output
// target from which the window backend presents and screenshots are read. Needs a current OpenGL ES 3 context
// between Initialize() and Shutdown(); outside that it draws nothing.
#pragma once
#include <cstdint>
#include <memory>

#include "engine/core/Engine.h"
#include "engine/render/Image.h"

namespace engine {

struct RenderStats {
    int cameras = 0;
    int drawCalls = 0;    // the scene's draws: meshes, sky, shadows, trails, particles, world UI
    int triangles = 0;    // triangles those draws submitted (instances and particles included)
    int drawCalls2d = 0;  // draws of the last FinishFrame's 2-D queue (UI, overlays)
    int triangles2d = 0;
    int instances = 0;  // mesh instances drawn
    int culled = 0;     // renderers outside every camera's view
    int particles = 0;
    double submitMs = 0.0;   // CPU time of the last OnRender (culling, batching, GL calls)
    double prepareMs = 0.0;  // the renderer's own part of it: culling, sorting, instance data (no GL)
    double finishMs = 0.0;   // CPU time of the last FinishFrame
    // Frames per second over the last half second of FinishFrame calls, and the mean time
    // between two of them (what a player waits for a frame: work, presentation and the cap).
    double fps = 0.0;
    double frameMs = 0.0;
};

class RenderSystem : public EngineSystem {
public:
    RenderSystem();
    ~RenderSystem() override;
    // Whether any engine has a renderer (frames are drawn): work whose only effect is on the
    // picture can wait while none has (a headless run).
    static bool AnyLive();

    // Order of the render hook: other systems that queue Draw2D in OnRender may run before or after.
    int Order() const override { return 100; }
    void OnRender() override;

    // Creates the GL resources for a target of the given size (context must be current).
    [[nodiscard]] bool Initialize(int width, int height);
    // Frees the GL resources while the context is still current.
    void Shutdown();
    bool initialized() const;
    void Resize(int width, int height);
    // The 3-D scene is drawn at this share of the output's size (0.5 to 1) and scaled up, so a
    // weak device renders fewer pixels; the UI (world-space labels included) stays at full
    // size. kAutoRenderScale (the default) takes AutoRenderScale of the output's size.
    static constexpr float kAutoRenderScale = 0.f;
    void SetRenderScale(float scale);
    // The scale in force (the automatic one resolved for the output's size).
    float renderScale() const;
    static float AutoRenderScale(int width, int height);
    int sceneWidth() const;
    int sceneHeight() const;
    // Frames composed straight into the window's framebuffer, which must then keep its picture
    // after presentation for ReadPixels (an offscreen surface does); otherwise into an own
    // output target that BlitToDefault copies to the window. Takes effect at Initialize.
    void SetComposeToWindow(bool direct);
    int width() const;
    int height() const;
    // The context is desktop OpenGL (shaders translated to GLSL 3.30 core), not OpenGL ES.
    bool desktopGl() const;

    // Post effect and 2-D queue into the output target (the backend calls it after Engine::Render).
    void FinishFrame();
    // Copies the output target to the window's framebuffer (nothing to do when the frame was
    // composed into the window).
    void BlitToDefault(int windowWidth, int windowHeight);
    // The last finished frame.
    Image ReadPixels() const;
    // The last finished frame as a PNG, read back a band of rows at a time as it is encoded,
    // so a phone-sized frame is never held whole beside the driver's own copy.
    [[nodiscard]] bool WriteScreenshot(const std::string& path) const;

    // Developer overlays; the window backend toggles them with F3 and F4.
    bool showFrameTimes = false;
    bool showColliders = false;
    const RenderStats& stats() const { return stats_; }

    // Internal state lives in the implementation.
    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
    RenderStats stats_;
};

}  // namespace engine
