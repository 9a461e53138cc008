// The render system's GPU resources: programs and streaming buffers made with the context,
// the offscreen scene and output targets (remade on resize), and mesh, texture and instance
// uploads that keep what the GPU already holds.
#include <GLES3/gl3.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/Log.h"
#include "engine/render/GlContext.h"
#include "engine/render/RenderSystemImpl.h"
#include "engine/render/Screen.h"
#include "engine/render/Shaders.h"

namespace engine {
using render_detail::kInstanceLocation;

// Makes the context-long objects first, then the size-dependent targets. ready is set only once
// the programs have linked and the targets are complete. An early false leaves generation as
// BeginContext gave it, so Destroy can still release what was made.
bool RenderSystem::Impl::Create(int w, int h) {
    generation = gl::BeginContext();
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    dialect = gl::DialectFromVersion(version ? version : "");
    if (dialect == gl::ShaderDialect::Glsl330)
        Log::Info("renderer: desktop OpenGL ({}); shaders translated from GLSL ES 3.00 to GLSL 3.30 core",
                  version ? version : "unknown version");
    // The && chain stops at the first program that fails to link, before any vertex array or
    // buffer exists.
    bool ok = gl::LinkProgram(mesh, shaders::kMeshVs, shaders::kMeshFs, "mesh", true, dialect) &&
              gl::LinkProgram(sky, shaders::kSkyVs, shaders::kSkyFs, "sky", false, dialect) &&
              gl::LinkProgram(particle, shaders::kParticleVs, shaders::kParticleFs, "particle", true, dialect) &&
              gl::LinkProgram(color3, shaders::kColor3Vs, shaders::kColorFs, "color3", true, dialect) &&
              gl::LinkProgram(color2, shaders::kColor2Vs, shaders::kColorFs, "color2", false, dialect) &&
              gl::LinkProgram(zoomBlur, shaders::kPostVs, shaders::kZoomBlurFs, "zoom blur", false, dialect) &&
              gl::LinkProgram(worldUi, shaders::kColor3Vs, shaders::kWorldUiFs, "world UI", true, dialect);
    if (!ok) return false;
    // Every program is linked: let the driver drop its compiler's resident state (Mesa keeps
    // its library of built-in functions, several MB, until told); a later compile reloads it.
    glReleaseShaderCompiler();
    glGenVertexArrays(1, &emptyVao);
    glGenBuffers(1, &instanceVbo);
    glGenBuffers(1, &blendedInstanceVbo);

    // Particles: a unit quad (two triangles) plus per-particle attributes.
    glGenVertexArrays(1, &particleVao);
    glGenBuffers(1, &cornerVbo);
    glGenBuffers(1, &particleVbo);
    glBindVertexArray(particleVao);
    // Centred on the origin with side 1, so the particle shader can scale a corner by the size and
    // add 0.5 to get texture coordinates from 0 to 1.
    const float corners[12] = {-0.5f, -0.5f, 0.5f, -0.5f, 0.5f, 0.5f, -0.5f, -0.5f, 0.5f, 0.5f, -0.5f, 0.5f};
    glBindBuffer(GL_ARRAY_BUFFER, cornerVbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof(corners), corners, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glBindBuffer(GL_ARRAY_BUFFER, particleVbo);
    // Nine floats a particle, matching kParticleVs: position and width at float 0, colour at 4,
    // height at 8.
    const GLsizei stride = 9 * sizeof(float);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, stride, nullptr);
    // A divisor of 1 advances the attribute once per instance, so the six corners of a quad share
    // one particle's values.
    glVertexAttribDivisor(1, 1);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(4 * sizeof(float)));
    glVertexAttribDivisor(2, 1);
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(8 * sizeof(float)));
    glVertexAttribDivisor(3, 1);

    // Records the layout position, uv, colour in a new vertex array. With posSize 3 the stride is
    // 9 floats, uv starts at float 3 and colour at 5; with posSize 2 they are 8, 2 and 4.
    auto makeStream = [](GLuint& vao, GLuint& vbo, int posSize) {
        glGenVertexArrays(1, &vao);
        glGenBuffers(1, &vbo);
        glBindVertexArray(vao);
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        GLsizei stride = static_cast<GLsizei>((posSize + 2 + 4) * sizeof(float));
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, posSize, GL_FLOAT, GL_FALSE, stride, nullptr);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(posSize * sizeof(float)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>((posSize + 2) * sizeof(float)));
    };
    // The strides above are counted in floats, so padding or an added member in either vertex type
    // has to stop the build. Only the size is checked: swapping members would still compile and
    // draw wrongly.
    static_assert(sizeof(Vertex3D) == 9 * sizeof(float) && sizeof(Vertex2D) == 8 * sizeof(float));
    makeStream(vao3, vbo3, 3);
    makeStream(vao2, vbo2, 2);
    glBindVertexArray(0);

    const uint8_t px[4] = {255, 255, 255, 255};
    // Unfiltered: one texel looks the same either way, and the surface shader, which samples it
    // for every untextured material, costs the software rasteriser one fetch a pixel, not four.
    white = Texture::Create(1, 1, TextureFormat::RGBA8, px, false);
    whiteAlpha = Texture::Create(1, 1, TextureFormat::R8, px, true);
    std::vector<uint8_t> disc(64 * 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            // Texel centres mapped to -1..1 across the disc: x = 0 gives about -0.984 and x = 63
            // gives 0.984.
            float dx = (x + 0.5f) / 32.f - 1.f, dy = (y + 0.5f) / 32.f - 1.f;
            float r = std::sqrt(dx * dx + dy * dy);
            // A squared falloff whose factor 1.6 makes a solid core: alpha is 1 up to a radius of
            // about 0.21, 0.4 at radius 0.5, and 0 from radius 1 outward, so the corners stay
            // empty.
            float a = std::min(1.f, 1.6f * math::Clamp01(1.f - r) * math::Clamp01(1.f - r));
            disc[static_cast<size_t>(y) * 64 + x] = static_cast<uint8_t>(255.f * a);
        }
    blob = Texture::Create(64, 64, TextureFormat::R8, disc.data(), true);
    detailNormals = MakeDetailNormals();
    if (!CreateTargets(w, h)) return false;
    ready = true;
    return true;
}

// The scene about kAutoSceneSide pixels across the output's short side (a 1080x1920 phone:
// 720x1280): what a phone GPU fills at a steady frame rate, and on a small screen the full size.
float RenderSystem::AutoRenderScale(int w, int h) {
    constexpr float kAutoSceneSide = 720.f;
    const int shortSide = std::max(1, std::min(w, h));
    // A short side of 1080 gives 0.667 and 1440 gives 0.5. At 2160 the ratio 0.333 is raised to
    // 0.5, so the scene is then 1080 across; at 540 the ratio 1.33 is cut to 1.
    return std::clamp(kAutoSceneSide / static_cast<float>(shortSide), 0.5f, 1.f);
}

// Writes new names over the old handles without deleting them, so on a resize DestroyTargets must
// run first. On failure the incomplete objects stay in their handles for DestroyTargets to free.
bool RenderSystem::Impl::CreateTargets(int w, int h) {
    // A framebuffer attachment of zero width or height is incomplete, so an empty window size
    // becomes one pixel.
    width = std::max(1, w);
    height = std::max(1, h);
    scale = renderScaleSetting == kAutoRenderScale ? RenderSystem::AutoRenderScale(width, height) : renderScaleSetting;
    sceneWidth = std::max(1, static_cast<int>(std::lround(width * scale)));
    sceneHeight = std::max(1, static_cast<int>(std::lround(height * scale)));
    auto texture = [&](GLuint& tex, GLint format, GLenum layout, GLenum type, GLint filter, int tw, int th) {
        glGenTextures(1, &tex);
        glBindTexture(GL_TEXTURE_2D, tex);
        // glTexImage2D rather than immutable storage: the desktop 3.3 core fallback lacks the latter.
        glTexImage2D(GL_TEXTURE_2D, 0, format, tw, th, 0, layout, type, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
        // Under the default repeat wrap, linear filtering at the border would mix in texels from
        // the opposite edge.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    };
    texture(sceneColor, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, GL_LINEAR, sceneWidth, sceneHeight);
    // Depth textures are read unfiltered.
    texture(sceneDepth, GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, GL_NEAREST, sceneWidth, sceneHeight);
    glGenFramebuffers(1, &sceneFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, sceneColor, 0);
    // Depth is a texture, not a renderbuffer, because the world UI shader samples it to hide
    // labels behind nearer geometry.
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, sceneDepth, 0);
    bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    // Half the scene's size for the zoom blur: a 720x1280 scene gets 360x640. The lower bound
    // matters for a scene one pixel across, where the division gives 0.
    blurWidth = std::max(1, sceneWidth / 2);
    blurHeight = std::max(1, sceneHeight / 2);
    texture(blurColor, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, GL_LINEAR, blurWidth, blurHeight);
    glGenFramebuffers(1, &blurFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, blurFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, blurColor, 0);
    ok = ok && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (!composeToWindow) {
        // The output has the full width and height; the render scale applies only to the scene
        // and, through it, the blur.
        texture(outColor, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, GL_LINEAR, width, height);
        glGenFramebuffers(1, &outFbo);
        glBindFramebuffer(GL_FRAMEBUFFER, outFbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, outColor, 0);
        ok = ok && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    // Texture storage made from a null pointer has undefined contents, so the output is cleared to
    // black before anything can show it.
    glBindFramebuffer(GL_FRAMEBUFFER, OutputFbo());
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    worldView.valid = false;
    if (!ok) Log::Error("renderer: offscreen target {}x{} is incomplete", width, height);
    // Layout code gets the output size, not the scaled scene size, and gets it even when a target
    // is incomplete.
    Screen::SetSize(width, height);
    return ok;
}

// Setting the handles back to zero makes a second call harmless and lets CreateTargets start
// afresh.
void RenderSystem::Impl::DestroyTargets() {
    if (sceneFbo) glDeleteFramebuffers(1, &sceneFbo);
    if (outFbo) glDeleteFramebuffers(1, &outFbo);
    if (blurFbo) glDeleteFramebuffers(1, &blurFbo);
    if (blurColor) glDeleteTextures(1, &blurColor);
    blurFbo = blurColor = 0;
    if (sceneDepth) glDeleteTextures(1, &sceneDepth);
    if (sceneColor) glDeleteTextures(1, &sceneColor);
    if (outColor) glDeleteTextures(1, &outColor);
    sceneFbo = outFbo = sceneDepth = sceneColor = outColor = 0;
    worldView.valid = false;
}

// A zero generation means no context was begun, or it has already ended, so repeated calls do
// nothing. The objects are deleted before EndContext, while GL calls can still reach them.
void RenderSystem::Impl::Destroy() {
    if (!generation) return;
    DestroyTargets();
    for (gl::Program* p : {&mesh, &sky, &particle, &color3, &color2, &zoomBlur, &worldUi})
        if (p->id) {
            glDeleteProgram(p->id);
            p->id = 0;
            // Uniform locations belong to one linked program and mean nothing for the next one.
            p->locations.clear();
        }
    GLuint vaos[] = {emptyVao, particleVao, vao3, vao2};
    // GL ignores the name 0 in these delete calls, so this also works after a Create that stopped
    // halfway.
    glDeleteVertexArrays(4, vaos);
    GLuint bufs[] = {instanceVbo, blendedInstanceVbo, cornerVbo, particleVbo, vbo3, vbo2};
    glDeleteBuffers(6, bufs);
    emptyVao = particleVao = vao3 = vao2 = instanceVbo = blendedInstanceVbo = cornerVbo = particleVbo = vbo3 = vbo2 = 0;
    blendedCapacity = 0;
    // These copies stand for what the instance buffers hold. Kept past the buffers, they could
    // make UploadInstances skip data that a new buffer never received.
    uploadedInstances.clear();
    uploadedBlended.clear();
    instanceCapacity = particleCapacity = 0;
    instancesValid = false;
    white.reset();
    whiteAlpha.reset();
    blob.reset();
    detailNormals.reset();
    gl::EndContext();
    generation = 0;
    ready = false;
}

// Brings a mesh's GPU copy up to its current version. It doesn't leave the mesh bound for drawing:
// an up-to-date mesh returns without touching any binding, and otherwise the vertex array is
// unbound at the end.
void RenderSystem::Impl::Upload(Mesh& m) {
    Mesh::Gpu& g = m.gpu;
    // Names from an earlier context are forgotten, not deleted: in this context the same numbers
    // could belong to other objects.
    if (g.contextGeneration != generation) {
        g = {};
        g.contextGeneration = generation;
    }
    if (g.vao && g.uploadedVersion == m.version()) return;
    if (!g.vao) {
        glGenVertexArrays(1, &g.vao);
        glGenBuffers(1, &g.vbo);
        glGenBuffers(1, &g.ibo);
        glBindVertexArray(g.vao);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
        // Twelve floats a vertex, 48 bytes: position at byte 0, normal at 12, uv at 24, colour at
        // 32.
        const GLsizei stride = 12 * sizeof(float);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(6 * sizeof(float)));
        glEnableVertexAttribArray(3);
        glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(8 * sizeof(float)));
        // The index buffer binding is stored in the vertex array, so it must be made while that
        // array is bound.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
        // A mat4 attribute takes four consecutive locations, one per column. Only the enable and
        // the divisor are set here; the pointers into an instance buffer have to be set before
        // drawing.
        for (GLuint i = 0; i < 4; ++i) {
            glEnableVertexAttribArray(kInstanceLocation + i);
            glVertexAttribDivisor(kInstanceLocation + i, 1);
        }
    } else {
        glBindVertexArray(g.vao);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    }
    size_t n = m.vertices.size();
    std::vector<float> data(n * 12);
    for (size_t i = 0; i < n; ++i) {
        float* d = &data[i * 12];
        const Vec3& p = m.vertices[i];
        // Attribute arrays may be shorter than the vertex array: vertices past their end get an
        // upward normal, uv 0 and white.
        Vec3 nn = i < m.normals.size() ? m.normals[i] : Vec3(0, 1, 0);
        Vec2 uv = i < m.uv.size() ? m.uv[i] : Vec2(0.f);
        Vec4 c = i < m.colors.size() ? m.colors[i] : Vec4(1.f);
        d[0] = p.x, d[1] = p.y, d[2] = p.z, d[3] = nn.x, d[4] = nn.y, d[5] = nn.z;
        d[6] = uv.x, d[7] = uv.y, d[8] = c.x, d[9] = c.y, d[10] = c.z, d[11] = c.w;
    }
    GLenum usage = m.dynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW;
    // A dynamic mesh reuses its storage while it fits: after 100 vertices, an update with 80
    // overwrites the first 80 and capacity stays 100. A static mesh is reallocated to its exact
    // size on each new version.
    if (n > g.vertexCapacity || !m.dynamic) {
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(), usage);
        g.vertexCapacity = n;
    } else {
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data());
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    size_t ni = m.triangles.size();
    if (ni > g.indexCapacity || !m.dynamic) {
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(ni * sizeof(uint32_t)), m.triangles.data(),
                     usage);
        g.indexCapacity = ni;
    } else {
        glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(ni * sizeof(uint32_t)), m.triangles.data());
    }
    // Limits the draw to the current indices, since a shrunken dynamic mesh leaves old ones behind
    // in the buffer.
    g.indexCount = static_cast<uint32_t>(ni);
    g.uploadedVersion = m.version();
    // Without this, a later index buffer binding would be recorded in this mesh's vertex array.
    glBindVertexArray(0);
}

// The toon shader's default detail normals: a bumpy height field of a few waves with whole
// periods across the texture (so it tiles exactly), its slopes stored as tangent-space normals.
std::shared_ptr<Texture> RenderSystem::Impl::MakeDetailNormals() {
    constexpr int n = 64;
    struct Wave {
        float fx, fy, amplitude, phase;
    };
    static const Wave waves[] = {{1, 2, 0.9f, 0.3f}, {3, -1, 0.6f, 1.7f},  {-2, 3, 0.5f, 4.1f},
                                 {5, 4, 0.3f, 2.2f}, {-6, 5, 0.22f, 5.3f}, {9, -7, 0.12f, 0.9f}};
    std::vector<uint8_t> px(static_cast<size_t>(n) * n * 4);
    const float twoPi = 2.f * math::kPi;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            float u = (x + 0.5f) / n, v = (y + 0.5f) / n, dx = 0.f, dy = 0.f;
            for (const Wave& w : waves) {
                // The shared part of the slope of a sine wave; multiplying by fx or fy gives the
                // slope along u or v. The derivative's 2 pi is left out, so 0.06 and the
                // amplitudes alone set how bumpy the result is.
                float c = std::cos(twoPi * (w.fx * u + w.fy * v) + w.phase) * w.amplitude * 0.06f;
                dx += c * w.fx;
                dy += c * w.fy;
            }
            Vec3 normal = math::Normalized(Vec3(-dx, -dy, 1.f));
            uint8_t* p = &px[(static_cast<size_t>(y) * n + x) * 4];
            // Maps -1..1 to 0..255, which the mesh shader undoes with * 2 - 1. A zero component is
            // stored as 128, which reads back as about 0.004.
            p[0] = static_cast<uint8_t>(std::lround(127.5f + 127.5f * normal.x));
            p[1] = static_cast<uint8_t>(std::lround(127.5f + 127.5f * normal.y));
            p[2] = static_cast<uint8_t>(std::lround(127.5f + 127.5f * normal.z));
            p[3] = 255;
        }
    return Texture::Create(n, n, TextureFormat::RGBA8, px.data(), true);
}

// Binds a texture to a unit, creating and filling it on first use. A null pointer selects white,
// so Create must have made it. The unit stays active afterwards.
GLuint RenderSystem::Impl::Bind(const std::shared_ptr<Texture>& tp, int unit) {
    Texture& t = tp ? *tp : *white;
    Texture::Gpu& g = t.gpu;
    if (g.contextGeneration != generation) {
        g = {};
        g.contextGeneration = generation;
    }
    glActiveTexture(GL_TEXTURE0 + unit);
    if (!g.id) {
        glGenTextures(1, &g.id);
        glBindTexture(GL_TEXTURE_2D, g.id);
        // The filter is read only when the GL texture is created. It has to be set even then,
        // because GL's default minifying filter expects mipmaps and none are uploaded.
        GLint filter = t.linearFilter() ? GL_LINEAR : GL_NEAREST;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
        // Since coordinates are clamped, the detail normals repeat only because the mesh shader
        // applies fract() to them.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    } else {
        glBindTexture(GL_TEXTURE_2D, g.id);
    }
    if (g.uploadedVersion != t.version()) {
        bool r8 = t.format() == TextureFormat::R8;
        // One-byte texels can give rows that aren't a multiple of 4 bytes. With the default
        // alignment of 4, a row 3 texels wide would be read as 4 bytes and skew the image.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, r8 ? GL_R8 : GL_RGBA8, t.width(), t.height(), 0, r8 ? GL_RED : GL_RGBA,
                     GL_UNSIGNED_BYTE, t.pixels().data());
        g.uploadedVersion = t.version();
    }
    return g.id;
}

// Sends the frame's instance matrices, but only the span that differs from the last upload.
// uploaded must mirror the contents of vbo, and capacity is in bytes. The buffer stays bound to
// GL_ARRAY_BUFFER.
void RenderSystem::Impl::UploadInstances(GLuint vbo, std::vector<Mat4>& uploaded, size_t& capacity) {
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    const size_t n = instances.size();
    if (n * sizeof(Mat4) > capacity) {
        // Grow with headroom so a few more objects next frame do not reallocate again.
        capacity = std::max<size_t>(n + n / 2 + 16, 64) * sizeof(Mat4);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity), nullptr, GL_DYNAMIC_DRAW);
        // The new storage holds no data yet. n is above zero here, so the emptied copy fails the
        // size test below and the whole list is sent.
        uploaded.clear();
    }
    size_t first = 0, last = n;  // the differing span [first, last)
    // If only 3 and 6 of ten matrices changed, first stops at 3 and last at 7, so 3 to 6 go up in
    // one call. With no change both end at n and nothing is sent; a different count sends
    // everything.
    if (uploaded.size() == n) {
        while (first < n && std::memcmp(&instances[first], &uploaded[first], sizeof(Mat4)) == 0) ++first;
        while (last > first && std::memcmp(&instances[last - 1], &uploaded[last - 1], sizeof(Mat4)) == 0) --last;
    }
    if (first < last)
        glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(first * sizeof(Mat4)),
                        static_cast<GLsizeiptr>((last - first) * sizeof(Mat4)), &instances[first]);
    uploaded.assign(instances.begin(), instances.end());
}

}  // namespace engine
