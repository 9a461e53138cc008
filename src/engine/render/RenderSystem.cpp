// The render system's frame hooks: set-up and tear-down, every camera drawn into the scene
// target, then the motion blur, the F3 overlay and the 2-D queue into the output target that
// the window presents and screenshots read.
#include "engine/render/RenderSystem.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/core/DrawnPose.h"
#include "engine/core/Log.h"
#include "engine/render/Draw2D.h"
#include "engine/render/FrameQueue.h"
#include "engine/render/MotionBlur.h"
#include "engine/render/RenderSystemImpl.h"

namespace engine {
using render_detail::NowMs;

RenderSystem::RenderSystem() : impl_(std::make_unique<Impl>()) {}
RenderSystem::~RenderSystem() { Shutdown(); }

bool RenderSystem::Initialize(int width, int height) {
    if (impl_->ready) Shutdown();
    if (!impl_->Create(width, height)) {
        impl_->Destroy();
        return false;
    }
    detail::Queue().active = true;
    return true;
}

void RenderSystem::Shutdown() {
    if (!impl_) return;
    impl_->Destroy();
    detail::Queue().active = false;
    detail::Queue().Clear();
}

bool RenderSystem::initialized() const { return impl_->ready; }
int RenderSystem::width() const { return impl_->width; }
bool RenderSystem::desktopGl() const { return impl_->ready && impl_->dialect == gl::ShaderDialect::Glsl330; }
int RenderSystem::height() const { return impl_->height; }

void RenderSystem::Resize(int width, int height) {
    if (!impl_->ready || (width == impl_->width && height == impl_->height) || width <= 0 || height <= 0) return;
    impl_->DestroyTargets();
    impl_->CreateTargets(width, height);
}

void RenderSystem::SetRenderScale(float scale) {
    scale = std::isfinite(scale) ? std::clamp(scale, 0.5f, 1.f) : 1.f;
    if (scale == impl_->renderScale) return;
    impl_->renderScale = scale;
    if (!impl_->ready) return;
    impl_->DestroyTargets();
    impl_->CreateTargets(impl_->width, impl_->height);
}

float RenderSystem::renderScale() const { return impl_->renderScale; }

void RenderSystem::OnRender() {
    Impl& d = *impl_;
    if (!d.ready) return;
    double t0 = NowMs();
    auto& q = detail::Queue();
    if (showColliders && q.colliderSource) q.colliderSource();
    RenderStats stats;
    d.streamDraws = d.streamTriangles = 0;
    MotionBlur* mb = MotionBlur::Active();
    const bool scaled = d.sceneWidth != d.width || d.sceneHeight != d.height;
    d.renderedDirect = !scaled && !(mb && mb->intensity() * mb->strength > 1e-4f);
    glBindFramebuffer(GL_FRAMEBUFFER, d.renderedDirect ? d.directFbo : d.sceneFbo);
    glViewport(0, 0, d.sceneWidth, d.sceneHeight);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glClearColor(0.f, 0.f, 0.f, 1.f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    auto cameras = Camera::allCameras();
    Camera* mainCam = Camera::main();
    for (Camera* c : cameras) d.DrawCamera(*c, stats, c == mainCam);
    // Depth is not needed after the scene: tell the driver not to keep it.
    // (ES 3.0 core; on the desktop fallback it would need GL 4.3, so it is skipped there.)
    if (d.dialect == gl::ShaderDialect::Es300) {
        const GLenum depth[] = {GL_DEPTH_STENCIL_ATTACHMENT};
        glInvalidateFramebuffer(GL_FRAMEBUFFER, 1, depth);
    }
    stats.drawCalls += d.streamDraws;
    stats.triangles += d.streamTriangles;
    stats.finishMs = stats_.finishMs;
    stats.drawCalls2d = stats_.drawCalls2d;
    stats.triangles2d = stats_.triangles2d;
    stats.fps = stats_.fps;
    stats.frameMs = stats_.frameMs;
    stats.submitMs = NowMs() - t0;
    stats_ = stats;
}

void RenderSystem::FinishFrame() {
    Impl& d = *impl_;
    if (!d.ready) return;
    double t0 = NowMs();
    glBindFramebuffer(GL_FRAMEBUFFER, d.outFbo);
    glViewport(0, 0, d.width, d.height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    MotionBlur* mb = MotionBlur::Active();
    float amount = mb ? mb->intensity() * mb->strength : 0.f;
    if (d.renderedDirect) {
        // The scene is already in the output target.
    } else if (amount > 1e-4f) {
        d.blur.Use();
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, d.sceneColor);
        d.blur.Set("uScene", 0);
        d.blur.Set("uAmount", amount);
        d.blur.Set("uSamples", mb->samples);
        glBindVertexArray(d.emptyVao);
        glDrawArrays(GL_TRIANGLES, 0, 3);
    } else {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, d.sceneFbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, d.outFbo);
        const bool scaled = d.sceneWidth != d.width || d.sceneHeight != d.height;
        glBlitFramebuffer(0, 0, d.sceneWidth, d.sceneHeight, 0, 0, d.width, d.height, GL_COLOR_BUFFER_BIT,
                          scaled ? GL_LINEAR : GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, d.outFbo);
    }

    // Frame rate over windows of about half a second of FinishFrame calls.
    if (d.fpsWindowStartMs < 0.0) {
        d.fpsWindowStartMs = t0;
        d.fpsWindowFrames = 0;
    } else if (++d.fpsWindowFrames, t0 - d.fpsWindowStartMs >= 500.0) {
        d.frameIntervalMs = (t0 - d.fpsWindowStartMs) / d.fpsWindowFrames;
        d.fps = 1000.0 / d.frameIntervalMs;
        d.fpsWindowStartMs = t0;
        d.fpsWindowFrames = 0;
    }
    stats_.fps = d.fps;
    stats_.frameMs = d.frameIntervalMs;

    auto& q = detail::Queue();
    if (showFrameTimes && Engine::HasCurrent()) {
        const FramePhaseTimes& t = Engine::Current().lastFrameTimes;
        // The CPU work of the frame: game logic, scene submission and the last 2-D pass.
        double work = t.fixedMs + t.updateMs + t.renderMs + stats_.finishMs;
        char text[400];
        // The interpolation line: how far past its last fixed step this frame draws the moving
        // bodies (a fraction of a step), and how many are drawn that way.
        std::snprintf(text, sizeof(text),
                      "fps %5.1f  %6.2f ms\nwork   %6.2f ms\nfixed  %6.2f ms\nupdate %6.2f ms\nrender %6.2f ms\n"
                      "submit %6.2f ms\ndraws %d  tris %d\ninst %d  ui %d\ninterp %4.2f  %s %zu",
                      stats_.fps, stats_.frameMs, work, t.fixedMs, t.updateMs, t.renderMs, stats_.submitMs,
                      stats_.drawCalls, stats_.triangles, stats_.instances, stats_.drawCalls2d, DrawnPose::Fraction(),
                      DrawnPose::enabled() ? "on" : "off", DrawnPose::count());
        // Bottom left, above a bottom banner's strip: the HUD's pills and buttons are at the top.
        constexpr int kLines = 9;
        constexpr float kLine = 26.f;
        float bottom = std::round(0.12f * static_cast<float>(d.height)) + 8.f;
        float height = kLines * kLine + 8.f;
        Draw2D::Rect({4.f, bottom, 340.f, height}, Color(0, 0, 0, 0.55f));
        Draw2D::DebugText({10.f, bottom + height - 4.f}, text, Color(1, 1, 0.4f, 1), 2.f);
    }
    int draws2d = 0, triangles2d = 0;
    if (!q.batches2d.empty()) {
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        d.color2.Use();
        d.color2.Set("uScreen", Vec2(static_cast<float>(d.width), static_cast<float>(d.height)));
        d.color2.Set("uTex", 0);
        d.color2.Set("uAdditive", 0.f);
        glBindVertexArray(d.vao2);
        glBindBuffer(GL_ARRAY_BUFFER, d.vbo2);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(q.vertices2d.size() * sizeof(Vertex2D)),
                     q.vertices2d.data(), GL_STREAM_DRAW);
        for (auto& b : q.batches2d) {
            if (b.clipped) {
                glEnable(GL_SCISSOR_TEST);
                glScissor(static_cast<GLint>(std::floor(b.clip.x)), static_cast<GLint>(std::floor(b.clip.y)),
                          static_cast<GLsizei>(std::ceil(b.clip.width)),
                          static_cast<GLsizei>(std::ceil(b.clip.height)));
            } else {
                glDisable(GL_SCISSOR_TEST);
            }
            d.Bind(b.texture, 0);
            d.color2.Set("uAlphaTex", b.texture && b.texture->format() == TextureFormat::R8 ? 1.f : 0.f);
            glDrawArrays(GL_TRIANGLES, static_cast<GLint>(b.first), static_cast<GLsizei>(b.count));
            ++draws2d;
            triangles2d += static_cast<int>(b.count / 3);
        }
        glBindVertexArray(0);
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_BLEND);
    }
    q.Clear();
    d.renderedDirect = false;
    stats_.drawCalls2d = draws2d;
    stats_.triangles2d = triangles2d;
    stats_.finishMs = NowMs() - t0;
}

void RenderSystem::BlitToDefault(int windowWidth, int windowHeight) {
    Impl& d = *impl_;
    if (!d.ready) return;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, d.outFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, d.width, d.height, 0, 0, windowWidth, windowHeight, GL_COLOR_BUFFER_BIT,
                      d.width == windowWidth && d.height == windowHeight ? GL_NEAREST : GL_LINEAR);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

Image RenderSystem::ReadPixels() const {
    Impl& d = *impl_;
    Image img;
    if (!d.ready) return img;
    img.width = d.width;
    img.height = d.height;
    std::vector<uint8_t> raw(static_cast<size_t>(d.width) * d.height * 4);
    glBindFramebuffer(GL_FRAMEBUFFER, d.outFbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, d.width, d.height, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    img.rgba.resize(raw.size());
    size_t row = static_cast<size_t>(d.width) * 4;
    for (int y = 0; y < d.height; ++y)
        std::memcpy(&img.rgba[static_cast<size_t>(y) * row], &raw[static_cast<size_t>(d.height - 1 - y) * row], row);
    return img;
}

}  // namespace engine
