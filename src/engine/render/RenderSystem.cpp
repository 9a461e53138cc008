// The render system's frame hooks: set-up and tear-down, every camera drawn into the scene
// target, then one pass that brings it to the output (scaled up, motion-blurred), the world-
// space UI, the F3 overlay and the 2-D queue; the window presents it and screenshots read it.
#include "engine/render/RenderSystem.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/core/DrawnPose.h"
#include "engine/core/Log.h"
#include "engine/render/Draw2D.h"
#include "engine/render/FrameQueue.h"
#include "engine/render/MotionBlur.h"
#include "engine/render/RenderSystemImpl.h"

namespace engine {
using render_detail::NowMs;

namespace {
int g_liveRenderSystems = 0;
}

RenderSystem::RenderSystem() : impl_(std::make_unique<Impl>()) { ++g_liveRenderSystems; }
RenderSystem::~RenderSystem() {
    Shutdown();
    --g_liveRenderSystems;
}

bool RenderSystem::AnyLive() { return g_liveRenderSystems > 0; }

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
    if (scale != kAutoRenderScale) scale = std::isfinite(scale) ? std::clamp(scale, 0.5f, 1.f) : kAutoRenderScale;
    if (scale == impl_->renderScaleSetting) return;
    impl_->renderScaleSetting = scale;
    if (!impl_->ready) return;
    impl_->DestroyTargets();
    impl_->CreateTargets(impl_->width, impl_->height);
}

float RenderSystem::renderScale() const {
    const Impl& d = *impl_;
    if (d.ready) return d.scale;
    return d.renderScaleSetting == kAutoRenderScale ? 1.f : d.renderScaleSetting;
}
int RenderSystem::sceneWidth() const { return impl_->sceneWidth; }
int RenderSystem::sceneHeight() const { return impl_->sceneHeight; }

void RenderSystem::SetComposeToWindow(bool direct) { impl_->composeToWindow = direct; }

void RenderSystem::OnRender() {
    Impl& d = *impl_;
    if (!d.ready) return;
    double t0 = NowMs();
    auto& q = detail::Queue();
    if (showColliders && q.colliderSource) q.colliderSource();
    RenderStats stats;
    d.streamDraws = d.streamTriangles = 0;
    d.worldView.valid = false;
    glBindFramebuffer(GL_FRAMEBUFFER, d.sceneFbo);
    glViewport(0, 0, d.sceneWidth, d.sceneHeight);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glClearColor(0.f, 0.f, 0.f, 1.f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    auto cameras = Camera::allCameras();
    Camera* mainCam = Camera::main();
    for (Camera* c : cameras) d.DrawCamera(*c, stats, c == mainCam);
    // Unless the world-space UI still tests against it, depth is not needed after the scene:
    // tell the driver not to keep it. (ES 3.0 core; on the desktop fallback it would need
    // GL 4.3, so it is skipped there.)
    if (d.dialect == gl::ShaderDialect::Es300 && (!d.worldView.valid || q.worldBatches.empty())) {
        const GLenum depth[] = {GL_DEPTH_ATTACHMENT};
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

void RenderSystem::Impl::Composite(float blurAmount, int blurSamples) {
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    // A plain copy (scaled up at a render scale below 1): the cheapest full-screen pass there is.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, sceneFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, OutputFbo());
    const bool scaled = sceneWidth != width || sceneHeight != height;
    glBlitFramebuffer(0, 0, sceneWidth, sceneHeight, 0, 0, width, height, GL_COLOR_BUFFER_BIT,
                      scaled ? GL_LINEAR : GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, OutputFbo());
    glViewport(0, 0, width, height);
    if (blurAmount <= 0.f) return;

    // At speed: the zoom blur at half the scene's size (a quarter of its pixels), laid over the
    // copy with a weight that is nothing in the calm middle and whole towards the edges, where
    // the smear is many pixels long and the half size cannot be told.
    constexpr float kCalm = 0.12f, kRamp = 0.16f;
    glBindFramebuffer(GL_FRAMEBUFFER, blurFbo);
    glViewport(0, 0, blurWidth, blurHeight);
    zoomBlur.Use();
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, sceneColor);
    zoomBlur.Set("uScene", 0);
    zoomBlur.Set("uSceneSize", Vec2(static_cast<float>(sceneWidth), static_cast<float>(sceneHeight)));
    zoomBlur.Set("uAmount", blurAmount);
    zoomBlur.Set("uCalm", kCalm);
    zoomBlur.Set("uSamples", blurSamples);
    glBindVertexArray(emptyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);

    // The weight on a grid of cells; cells calm at all four corners are left out.
    constexpr int kCells = 16;
    overlay.clear();
    auto corner = [&](int i, int j) {
        const float u = static_cast<float>(i) / kCells, v = static_cast<float>(j) / kCells;
        const float r = std::hypot(u - 0.5f, v - 0.5f);
        const float t = std::clamp((r - kCalm) / kRamp, 0.f, 1.f);
        return Vertex2D{{u * static_cast<float>(width), v * static_cast<float>(height)},
                        {u, v},
                        Color(1.f, 1.f, 1.f, t * t * (3.f - 2.f * t))};
    };
    for (int j = 0; j < kCells; ++j)
        for (int i = 0; i < kCells; ++i) {
            const Vertex2D a = corner(i, j), b = corner(i + 1, j), c = corner(i + 1, j + 1), e = corner(i, j + 1);
            if (a.color.a + b.color.a + c.color.a + e.color.a <= 0.f) continue;
            overlay.insert(overlay.end(), {a, b, c, a, c, e});
        }
    glBindFramebuffer(GL_FRAMEBUFFER, OutputFbo());
    glViewport(0, 0, width, height);
    glEnable(GL_BLEND);
    // Premultiplied like every blended draw (one blend state, one compiled variant less); over
    // the opaque copy the output's alpha stays whole.
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    color2.Use();
    color2.Set("uScreen", Vec2(static_cast<float>(width), static_cast<float>(height)));
    color2.Set("uTex", 0);
    color2.Set("uAdditive", 0.f);
    color2.Set("uAlphaTex", 0.f);
    glBindTexture(GL_TEXTURE_2D, blurColor);
    glBindVertexArray(vao2);
    glBindBuffer(GL_ARRAY_BUFFER, vbo2);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(overlay.size() * sizeof(Vertex2D)), overlay.data(),
                 GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(overlay.size()));
    glBindVertexArray(0);
    glDisable(GL_BLEND);
}

void RenderSystem::Impl::DrawWorldUi() {
    auto& q = detail::Queue();
    if (!worldView.valid || q.worldBatches.empty()) return;
    const Vec4 r = worldView.pixelRect;
    GLint x = static_cast<GLint>(std::lround(r.x)), y = static_cast<GLint>(std::lround(r.y));
    GLsizei w = std::max(1, static_cast<int>(std::lround(r.z))), h = std::max(1, static_cast<int>(std::lround(r.w)));
    glViewport(x, y, w, h);
    glEnable(GL_SCISSOR_TEST);
    glScissor(x, y, w, h);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);  // premultiplied
    worldUi.Use();
    SetCommon(worldUi, worldView.viewProj, worldView.camPos, true);
    worldUi.Set("uBendOn", 1.f);
    worldUi.Set("uScreen", Vec2(static_cast<float>(width), static_cast<float>(height)));
    worldUi.Set("uTex", 0);
    worldUi.Set("uDepth", 1);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, sceneDepth);
    glBindVertexArray(vao3);
    glBindBuffer(GL_ARRAY_BUFFER, vbo3);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(q.worldVertices.size() * sizeof(Vertex3D)),
                 q.worldVertices.data(), GL_STREAM_DRAW);
    for (auto& b : q.worldBatches) {
        BindColorTexture(worldUi, b.texture);
        worldUi.Set("uDepthTest", b.depthTest ? 1.f : 0.f);
        glDrawArrays(GL_TRIANGLES, static_cast<GLint>(b.first), static_cast<GLsizei>(b.count));
        ++worldUiDraws;
        worldUiTriangles += static_cast<int>(b.count / 3);
    }
    glBindVertexArray(0);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
}

void RenderSystem::FinishFrame() {
    Impl& d = *impl_;
    if (!d.ready) return;
    double t0 = NowMs();
    MotionBlur* mb = MotionBlur::Active();
    const float amount = mb ? mb->intensity() * mb->strength : 0.f;
    d.worldUiDraws = d.worldUiTriangles = 0;
    d.Composite(amount > 1e-4f ? amount : 0.f, mb ? mb->samples : 1);
    d.DrawWorldUi();
    // The world-space UI belongs to the scene's count; it is drawn here only to stay sharp.
    stats_.drawCalls += d.worldUiDraws;
    stats_.triangles += d.worldUiTriangles;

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
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);  // premultiplied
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
            d.BindColorTexture(d.color2, b.texture);
            glDrawArrays(GL_TRIANGLES, static_cast<GLint>(b.first), static_cast<GLsizei>(b.count));
            ++draws2d;
            triangles2d += static_cast<int>(b.count / 3);
        }
        glBindVertexArray(0);
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_BLEND);
    }
    q.Clear();
    stats_.drawCalls2d = draws2d;
    stats_.triangles2d = triangles2d;
    stats_.finishMs = NowMs() - t0;
}

void RenderSystem::BlitToDefault(int windowWidth, int windowHeight) {
    Impl& d = *impl_;
    if (!d.ready || d.composeToWindow) return;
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
    img.rgba.resize(static_cast<size_t>(d.width) * d.height * 4);
    glBindFramebuffer(GL_FRAMEBUFFER, d.OutputFbo());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, d.width, d.height, GL_RGBA, GL_UNSIGNED_BYTE, img.rgba.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // GL rows run bottom-up: flip in place rather than through a second frame-sized copy.
    const size_t row = static_cast<size_t>(d.width) * 4;
    for (int top = 0, bottom = d.height - 1; top < bottom; ++top, --bottom)
        std::swap_ranges(img.rgba.begin() + static_cast<std::ptrdiff_t>(top * row),
                         img.rgba.begin() + static_cast<std::ptrdiff_t>((top + 1) * row),
                         img.rgba.begin() + static_cast<std::ptrdiff_t>(bottom * row));
    return img;
}

bool RenderSystem::WriteScreenshot(const std::string& path) const {
    Impl& d = *impl_;
    if (!d.ready) {
        Log::Error("screenshot: no frame to write to {}", path);
        return false;
    }
    // GL rows run bottom-up: each band is read from the top of what is left and handed out
    // from its last GL row down.
    constexpr int kBandRows = 64;
    const int w = d.width, h = d.height;
    const size_t stride = static_cast<size_t>(w) * 4;
    std::vector<uint8_t> band(stride * static_cast<size_t>(std::min(kBandRows, h)));
    int bandTop = -1, bandRows = 0;  // the band holds picture rows [bandTop, bandTop + bandRows)
    glBindFramebuffer(GL_FRAMEBUFFER, d.OutputFbo());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    const bool ok = WritePng(path, w, h, [&](int y) -> const uint8_t* {
        if (y < bandTop || y >= bandTop + bandRows) {
            bandTop = y;
            bandRows = std::min(kBandRows, h - y);
            glReadPixels(0, h - y - bandRows, w, bandRows, GL_RGBA, GL_UNSIGNED_BYTE, band.data());
        }
        return &band[static_cast<size_t>(bandRows - 1 - (y - bandTop)) * stride];
    });
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return ok;
}

}  // namespace engine
