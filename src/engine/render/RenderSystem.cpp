#include "engine/render/RenderSystem.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <unordered_map>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/DebugDraw.h"
#include "engine/render/Draw2D.h"
#include "engine/render/FrameQueue.h"
#include "engine/render/GlContext.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/MotionBlur.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderRegistry.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/Screen.h"
#include "engine/render/Shader.h"
#include "engine/render/ShaderDialect.h"
#include "engine/render/Shaders.h"

namespace engine {
namespace {

double NowMs() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

struct Program {
    GLuint id = 0;
    // Keyed by the name's address: every caller passes a string literal, so a lookup is a
    // pointer compare in a short list rather than building a std::string per uniform.
    std::vector<std::pair<const char*, GLint>> locations;
    GLint Loc(const char* name) {
        for (const auto& [n, l] : locations)
            if (n == name) return l;
        GLint l = glGetUniformLocation(id, name);
        locations.emplace_back(name, l);
        return l;
    }
    void Use() const { glUseProgram(id); }
    void Set(const char* n, float v) { glUniform1f(Loc(n), v); }
    void Set(const char* n, int v) { glUniform1i(Loc(n), v); }
    void Set(const char* n, Vec2 v) { glUniform2f(Loc(n), v.x, v.y); }
    void Set(const char* n, Vec3 v) { glUniform3f(Loc(n), v.x, v.y, v.z); }
    void Set(const char* n, Vec4 v) { glUniform4f(Loc(n), v.x, v.y, v.z, v.w); }
    void Set(const char* n, const Mat4& m) { glUniformMatrix4fv(Loc(n), 1, GL_FALSE, &m[0][0]); }
};

GLuint Compile(GLenum type, const std::string& src, const char* what) {
    GLuint s = glCreateShader(type);
    const char* p = src.c_str();
    glShaderSource(s, 1, &p, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048];
        glGetShaderInfoLog(s, sizeof(log), nullptr, log);
        Log::Error("shader {} ({}) failed to compile: {}", what, type == GL_VERTEX_SHADER ? "vertex" : "fragment", log);
        glDeleteShader(s);
        return 0;
    }
    return s;
}

bool Link(Program& prog, const char* vs, const char* fs, const char* what, bool bend, gl::ShaderDialect dialect) {
    std::string head = "#version 300 es\nprecision highp float;\n";
    std::string vsrc = gl::TranslateShader(head + (bend ? shaders::kBend : "") + vs, dialect);
    std::string fsrc = gl::TranslateShader(std::string("#version 300 es\n") + fs, dialect);
    GLuint v = Compile(GL_VERTEX_SHADER, vsrc, what), f = Compile(GL_FRAGMENT_SHADER, fsrc, what);
    if (!v || !f) return false;
    prog.id = glCreateProgram();
    glAttachShader(prog.id, v);
    glAttachShader(prog.id, f);
    glLinkProgram(prog.id);
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(prog.id, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048];
        glGetProgramInfoLog(prog.id, sizeof(log), nullptr, log);
        Log::Error("shader {} failed to link: {}", what, log);
        return false;
    }
    return true;
}

// Frustum planes (a, b, c, d) from a view-projection matrix, pointing inwards.
struct Frustum {
    Vec4 planes[6];
    explicit Frustum(const Mat4& m) {
        Vec4 r0(m[0][0], m[1][0], m[2][0], m[3][0]);
        Vec4 r1(m[0][1], m[1][1], m[2][1], m[3][1]);
        Vec4 r2(m[0][2], m[1][2], m[2][2], m[3][2]);
        Vec4 r3(m[0][3], m[1][3], m[2][3], m[3][3]);
        planes[0] = r3 + r0;
        planes[1] = r3 - r0;
        planes[2] = r3 + r1;
        planes[3] = r3 - r1;
        planes[4] = r3 + r2;
        planes[5] = r3 - r2;
    }
    bool Visible(const Bounds& b) const {
        for (const Vec4& p : planes) {
            Vec3 n(p);
            float r = glm::dot(b.extents, glm::abs(n));
            if (glm::dot(n, b.center) + p.w + r < 0.f) return false;
        }
        return true;
    }
};

struct DrawItem {
    MeshRenderer* renderer;
    Mesh* mesh;
    Material* material;
    float distance;
};

constexpr GLuint kInstanceLocation = 4;

}  // namespace

struct RenderSystem::Impl {
    bool ready = false;
    int width = 0, height = 0;
    uint32_t generation = 0;
    gl::ShaderDialect dialect = gl::ShaderDialect::Es300;
    GLuint sceneFbo = 0, sceneColor = 0, sceneDepth = 0;
    GLuint outFbo = 0, outColor = 0;
    // The output colour with the scene depth: the scene is drawn straight into the output when
    // no post effect reads it, which saves a full-screen copy (and, on a software rasteriser,
    // waiting for the scene at that copy).
    GLuint directFbo = 0;
    bool renderedDirect = false;
    Program mesh, sky, particle, color3, color2, blur;
    GLuint emptyVao = 0;
    GLuint instanceVbo = 0, blendedInstanceVbo = 0;
    size_t instanceCapacity = 0, blendedCapacity = 0;
    std::vector<Mat4> uploadedBlended;
    GLuint particleVao = 0, cornerVbo = 0, particleVbo = 0;
    size_t particleCapacity = 0;
    GLuint vao3 = 0, vbo3 = 0, vao2 = 0, vbo2 = 0;
    std::shared_ptr<Texture> white, blob;

    std::vector<DrawItem> opaque, blended;
    std::vector<Mat4> instances;
    std::vector<Mat4> uploadedInstances;  // what the instance buffer holds
    bool instancesValid = false;
    std::vector<float> particleData;
    struct DrawnSystem {
        ParticleSystem* system;
        size_t first, count;  // in particles within particleData
    };
    std::vector<DrawnSystem> drawnSystems;
    std::vector<Vertex3D> scratch3;

    bool showTimes = false;
    double lastSubmitMs = 0, lastFinishMs = 0;

    bool Create(int w, int h);
    void Destroy();
    bool CreateTargets(int w, int h);
    void DestroyTargets();
    void Upload(Mesh& m);
    GLuint Bind(const std::shared_ptr<Texture>& t, int unit);
    void SetCommon(Program& p, const Mat4& viewProj, Vec3 camPos, bool bendOn);
    void DrawCamera(Camera& cam, RenderStats& stats, bool isMain);
    void DrawMeshes(std::vector<DrawItem>& items, const Mat4& vp, Vec3 camPos, bool blend, RenderStats& stats);
    void SetMaterial(Material& m);
    void UploadInstances(GLuint vbo, std::vector<Mat4>& uploaded, size_t& capacity);
    void DrawStream3(const std::vector<Vertex3D>& verts, GLenum mode, const std::shared_ptr<Texture>& tex, bool additive);
    void DrawParticles(const Mat4& vp, Vec3 camPos, Vec3 right, Vec3 up, Camera& cam, RenderStats& stats);
    void DrawTrails(const Mat4& vp, Vec3 camPos, Camera& cam);
    void DrawShadows(const Mat4& vp, Vec3 camPos, Camera& cam);
};

bool RenderSystem::Impl::Create(int w, int h) {
    generation = gl::BeginContext();
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    dialect = gl::DialectFromVersion(version ? version : "");
    if (dialect == gl::ShaderDialect::Glsl330)
        Log::Info("renderer: desktop OpenGL ({}); shaders translated from GLSL ES 3.00 to GLSL 3.30 core",
                  version ? version : "unknown version");
    bool ok = Link(mesh, shaders::kMeshVs, shaders::kMeshFs, "mesh", true, dialect) &&
              Link(sky, shaders::kSkyVs, shaders::kSkyFs, "sky", false, dialect) &&
              Link(particle, shaders::kParticleVs, shaders::kParticleFs, "particle", true, dialect) &&
              Link(color3, shaders::kColor3Vs, shaders::kColorFs, "color3", true, dialect) &&
              Link(color2, shaders::kColor2Vs, shaders::kColorFs, "color2", false, dialect) &&
              Link(blur, shaders::kPostVs, shaders::kBlurFs, "blur", false, dialect);
    if (!ok) return false;
    glGenVertexArrays(1, &emptyVao);
    glGenBuffers(1, &instanceVbo);
    glGenBuffers(1, &blendedInstanceVbo);

    // Particles: a unit quad (two triangles) plus per-particle attributes.
    glGenVertexArrays(1, &particleVao);
    glGenBuffers(1, &cornerVbo);
    glGenBuffers(1, &particleVbo);
    glBindVertexArray(particleVao);
    const float corners[12] = {-0.5f, -0.5f, 0.5f, -0.5f, 0.5f, 0.5f, -0.5f, -0.5f, 0.5f, 0.5f, -0.5f, 0.5f};
    glBindBuffer(GL_ARRAY_BUFFER, cornerVbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof(corners), corners, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glBindBuffer(GL_ARRAY_BUFFER, particleVbo);
    const GLsizei stride = 9 * sizeof(float);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, stride, nullptr);
    glVertexAttribDivisor(1, 1);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(4 * sizeof(float)));
    glVertexAttribDivisor(2, 1);
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(8 * sizeof(float)));
    glVertexAttribDivisor(3, 1);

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
    static_assert(sizeof(Vertex3D) == 9 * sizeof(float) && sizeof(Vertex2D) == 8 * sizeof(float));
    makeStream(vao3, vbo3, 3);
    makeStream(vao2, vbo2, 2);
    glBindVertexArray(0);

    const uint8_t px[4] = {255, 255, 255, 255};
    white = Texture::Create(1, 1, TextureFormat::RGBA8, px, false);
    std::vector<uint8_t> disc(64 * 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            float dx = (x + 0.5f) / 32.f - 1.f, dy = (y + 0.5f) / 32.f - 1.f;
            float r = std::sqrt(dx * dx + dy * dy);
            float a = std::min(1.f, 1.6f * math::Clamp01(1.f - r) * math::Clamp01(1.f - r));
            disc[static_cast<size_t>(y) * 64 + x] = static_cast<uint8_t>(255.f * a);
        }
    blob = Texture::Create(64, 64, TextureFormat::R8, disc.data(), true);
    if (!CreateTargets(w, h)) return false;
    ready = true;
    return true;
}

bool RenderSystem::Impl::CreateTargets(int w, int h) {
    width = std::max(1, w);
    height = std::max(1, h);
    auto colorTex = [&](GLuint& tex) {
        glGenTextures(1, &tex);
        glBindTexture(GL_TEXTURE_2D, tex);
        // glTexImage2D rather than immutable storage: the desktop 3.3 core fallback lacks the latter.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    };
    colorTex(sceneColor);
    glGenRenderbuffers(1, &sceneDepth);
    glBindRenderbuffer(GL_RENDERBUFFER, sceneDepth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    glGenFramebuffers(1, &sceneFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, sceneColor, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, sceneDepth);
    bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    colorTex(outColor);
    glGenFramebuffers(1, &outFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, outFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, outColor, 0);
    ok = ok && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glGenFramebuffers(1, &directFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, directFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, outColor, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, sceneDepth);
    ok = ok && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, outFbo);
    glClear(GL_COLOR_BUFFER_BIT);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!ok) Log::Error("renderer: offscreen target {}x{} is incomplete", width, height);
    Screen::SetSize(width, height);
    return ok;
}

void RenderSystem::Impl::DestroyTargets() {
    if (sceneFbo) glDeleteFramebuffers(1, &sceneFbo);
    if (outFbo) glDeleteFramebuffers(1, &outFbo);
    if (directFbo) glDeleteFramebuffers(1, &directFbo);
    if (sceneDepth) glDeleteRenderbuffers(1, &sceneDepth);
    if (sceneColor) glDeleteTextures(1, &sceneColor);
    if (outColor) glDeleteTextures(1, &outColor);
    sceneFbo = outFbo = directFbo = sceneDepth = sceneColor = outColor = 0;
    renderedDirect = false;
}

void RenderSystem::Impl::Destroy() {
    if (!generation) return;
    DestroyTargets();
    for (Program* p : {&mesh, &sky, &particle, &color3, &color2, &blur})
        if (p->id) {
            glDeleteProgram(p->id);
            p->id = 0;
            p->locations.clear();
        }
    GLuint vaos[] = {emptyVao, particleVao, vao3, vao2};
    glDeleteVertexArrays(4, vaos);
    GLuint bufs[] = {instanceVbo, blendedInstanceVbo, cornerVbo, particleVbo, vbo3, vbo2};
    glDeleteBuffers(6, bufs);
    emptyVao = particleVao = vao3 = vao2 = instanceVbo = blendedInstanceVbo = cornerVbo = particleVbo = vbo3 = vbo2 = 0;
    blendedCapacity = 0;
    uploadedInstances.clear();
    uploadedBlended.clear();
    instanceCapacity = particleCapacity = 0;
    instancesValid = false;
    white.reset();
    blob.reset();
    gl::EndContext();
    generation = 0;
    ready = false;
}

void RenderSystem::Impl::Upload(Mesh& m) {
    Mesh::Gpu& g = m.gpu;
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
        const GLsizei stride = 12 * sizeof(float);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(6 * sizeof(float)));
        glEnableVertexAttribArray(3);
        glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(8 * sizeof(float)));
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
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
        Vec3 nn = i < m.normals.size() ? m.normals[i] : Vec3(0, 1, 0);
        Vec2 uv = i < m.uv.size() ? m.uv[i] : Vec2(0.f);
        Vec4 c = i < m.colors.size() ? m.colors[i] : Vec4(1.f);
        d[0] = p.x, d[1] = p.y, d[2] = p.z, d[3] = nn.x, d[4] = nn.y, d[5] = nn.z;
        d[6] = uv.x, d[7] = uv.y, d[8] = c.x, d[9] = c.y, d[10] = c.z, d[11] = c.w;
    }
    GLenum usage = m.dynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW;
    if (n > g.vertexCapacity || !m.dynamic) {
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(), usage);
        g.vertexCapacity = n;
    } else {
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data());
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    size_t ni = m.triangles.size();
    if (ni > g.indexCapacity || !m.dynamic) {
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(ni * sizeof(uint32_t)), m.triangles.data(), usage);
        g.indexCapacity = ni;
    } else {
        glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(ni * sizeof(uint32_t)), m.triangles.data());
    }
    g.indexCount = static_cast<uint32_t>(ni);
    g.uploadedVersion = m.version();
    glBindVertexArray(0);
}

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
        GLint filter = t.linearFilter() ? GL_LINEAR : GL_NEAREST;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    } else {
        glBindTexture(GL_TEXTURE_2D, g.id);
    }
    if (g.uploadedVersion != t.version()) {
        bool r8 = t.format() == TextureFormat::R8;
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, r8 ? GL_R8 : GL_RGBA8, t.width(), t.height(), 0, r8 ? GL_RED : GL_RGBA,
                     GL_UNSIGNED_BYTE, t.pixels().data());
        g.uploadedVersion = t.version();
    }
    return g.id;
}

void RenderSystem::Impl::SetCommon(Program& p, const Mat4& vp, Vec3 camPos, bool bendOn) {
    static const int bendId = Shader::PropertyToID("_V_CW_Bend");
    static const int biasId = Shader::PropertyToID("_V_CW_Bias");
    static const int offsetId = Shader::PropertyToID("_V_CW_Offset");
    p.Set("uViewProj", vp);
    p.Set("uCamPos", camPos);
    p.Set("uBend", bendOn ? Shader::GetGlobalVector(bendId) : Vec4(0.f));
    p.Set("uBias", Shader::GetGlobalVector(biasId));
    p.Set("uBendOffset", Shader::GetGlobalVector(offsetId));
}

void RenderSystem::Impl::SetMaterial(Material& m) {
    static const int baseId = Shader::PropertyToID("_BaseColor");
    static const int shadeId = Shader::PropertyToID("_ShadeColor");
    static const int rimId = Shader::PropertyToID("_RimColor");
    static const int rimPowId = Shader::PropertyToID("_RimPower");
    static const int emissionId = Shader::PropertyToID("_EmissionColor");
    auto get = [&](int id, Vec4 fallback) {
        for (auto& [pid, v] : m.properties())
            if (pid == id) return v;
        return fallback;
    };
    mesh.Set("_BaseColor", get(baseId, Vec4(1.f)));
    mesh.Set("_ShadeColor", get(shadeId, Vec4(0.72f, 0.72f, 0.82f, 1.f)));
    mesh.Set("_RimColor", get(rimId, Vec4(1.f, 1.f, 1.f, 0.2f)));
    mesh.Set("_RimPower", get(rimPowId, Vec4(3.f)).x);
    mesh.Set("_EmissionColor", get(emissionId, Vec4(0.f)));
    mesh.Set("uUnlit", m.shader == ShaderKind::Toon ? 0.f : 1.f);
    mesh.Set("uHasTex", m.mainTexture ? 1.f : 0.f);
    if (m.mainTexture) Bind(m.mainTexture, 0);
}

void RenderSystem::Impl::DrawMeshes(std::vector<DrawItem>& items, const Mat4& vp, Vec3 camPos, bool blend,
                                    RenderStats& stats) {
    if (items.empty()) return;
    double prepareStart = NowMs();
    if (!blend) {
        std::sort(items.begin(), items.end(), [](const DrawItem& a, const DrawItem& b) {
            return a.material != b.material ? a.material < b.material : a.mesh < b.mesh;
        });
    } else {
        std::sort(items.begin(), items.end(), [](const DrawItem& a, const DrawItem& b) { return a.distance > b.distance; });
    }
    instances.resize(items.size());
    for (size_t i = 0; i < items.size(); ++i) instances[i] = items[i].renderer->cachedWorld;
    stats.prepareMs += NowMs() - prepareStart;
    // One instance buffer per list (opaque, blended): a scene that stands still uploads nothing,
    // and a changed frame uploads only the span that differs from what the buffer holds.
    GLuint vbo = blend ? blendedInstanceVbo : instanceVbo;
    UploadInstances(vbo, blend ? uploadedBlended : uploadedInstances, blend ? blendedCapacity : instanceCapacity);

    mesh.Use();
    SetCommon(mesh, vp, camPos, true);
    const RenderSettings& rs = RenderSettings::Get();
    mesh.Set("uLightDir", math::Normalized(rs.lightDirection));
    mesh.Set("uLightColor", Vec3(rs.lightColor.r, rs.lightColor.g, rs.lightColor.b));
    mesh.Set("uAmbient", Vec3(rs.ambientColor.r, rs.ambientColor.g, rs.ambientColor.b));
    mesh.Set("uFogColor", rs.fogColor.ToVec4());
    mesh.Set("uFog", Vec3(rs.fogStart, rs.fogEnd, rs.fog ? 1.f : 0.f));
    mesh.Set("uTex", 0);

    Material* current = nullptr;
    size_t i = 0;
    while (i < items.size()) {
        size_t j = i + 1;
        if (!blend)
            while (j < items.size() && items[j].material == items[i].material && items[j].mesh == items[i].mesh) ++j;
        Material* mat = items[i].material;
        if (mat != current) {
            SetMaterial(*mat);
            current = mat;
            if (blend) {
                if (mat->renderMode == RenderMode::Additive)
                    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
                else
                    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            }
        }
        Mesh& m = *items[i].mesh;
        Upload(m);
        glBindVertexArray(m.gpu.vao);
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        for (GLuint c = 0; c < 4; ++c)
            glVertexAttribPointer(kInstanceLocation + c, 4, GL_FLOAT, GL_FALSE, sizeof(Mat4),
                                  reinterpret_cast<void*>(i * sizeof(Mat4) + c * sizeof(Vec4)));
        glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(m.gpu.indexCount), GL_UNSIGNED_INT, nullptr,
                                static_cast<GLsizei>(j - i));
        stats.drawCalls++;
        stats.instances += static_cast<int>(j - i);
        i = j;
    }
    glBindVertexArray(0);
}

void RenderSystem::Impl::UploadInstances(GLuint vbo, std::vector<Mat4>& uploaded, size_t& capacity) {
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    const size_t n = instances.size();
    if (n * sizeof(Mat4) > capacity) {
        // Grow with headroom so a few more objects next frame do not reallocate again.
        capacity = std::max<size_t>(n + n / 2 + 16, 64) * sizeof(Mat4);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity), nullptr, GL_DYNAMIC_DRAW);
        uploaded.clear();
    }
    size_t first = 0, last = n;  // the differing span [first, last)
    if (uploaded.size() == n) {
        while (first < n && std::memcmp(&instances[first], &uploaded[first], sizeof(Mat4)) == 0) ++first;
        while (last > first && std::memcmp(&instances[last - 1], &uploaded[last - 1], sizeof(Mat4)) == 0) --last;
    }
    if (first < last)
        glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(first * sizeof(Mat4)),
                        static_cast<GLsizeiptr>((last - first) * sizeof(Mat4)), &instances[first]);
    uploaded.assign(instances.begin(), instances.end());
}

void RenderSystem::Impl::DrawStream3(const std::vector<Vertex3D>& verts, GLenum mode, const std::shared_ptr<Texture>& tex,
                                     bool additive) {
    if (verts.empty()) return;
    color3.Set("uTex", 0);
    Bind(tex, 0);
    color3.Set("uAlphaTex", tex && tex->format() == TextureFormat::R8 ? 1.f : 0.f);
    color3.Set("uAdditive", additive ? 1.f : 0.f);
    glBindVertexArray(vao3);
    glBindBuffer(GL_ARRAY_BUFFER, vbo3);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(verts.size() * sizeof(Vertex3D)), verts.data(), GL_STREAM_DRAW);
    glDrawArrays(mode, 0, static_cast<GLsizei>(verts.size()));
    glBindVertexArray(0);
}

void RenderSystem::Impl::DrawShadows(const Mat4& vp, Vec3 camPos, Camera& cam) {
    auto& list = detail::RenderRegistry<BlobShadow>::List();
    if (list.empty()) return;
    scratch3.clear();
    auto query = BlobShadow::groundQuery();
    for (BlobShadow* s : list) {
        if (!s->isActiveAndEnabled() || !cam.cullingMask.Contains(s->gameObject()->layer())) continue;
        Vec3 p = s->transform().position() + s->offset;
        float ground = p.y;
        if (query && !query(p + Vec3(0.f, 0.1f, 0.f), s->maxHeight + 0.1f, ground)) continue;
        float h = std::max(0.f, p.y - ground);
        float fade = s->maxHeight > 0.f ? math::Clamp01(1.f - h / s->maxHeight) : 1.f;
        float r = s->radius * (1.f + 0.3f * (1.f - fade));
        Color c(0.f, 0.f, 0.f, s->opacity * fade);
        float y = ground + 0.03f;
        Vertex3D q[4] = {{{p.x - r, y, p.z - r}, {0, 0}, c},
                         {{p.x + r, y, p.z - r}, {1, 0}, c},
                         {{p.x + r, y, p.z + r}, {1, 1}, c},
                         {{p.x - r, y, p.z + r}, {0, 1}, c}};
        for (int i : {0, 1, 2, 0, 2, 3}) scratch3.push_back(q[i]);
    }
    if (scratch3.empty()) return;
    color3.Use();
    SetCommon(color3, vp, camPos, true);
    color3.Set("uBendOn", 1.f);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    DrawStream3(scratch3, GL_TRIANGLES, blob, false);
}

void RenderSystem::Impl::DrawTrails(const Mat4& vp, Vec3 camPos, Camera& cam) {
    auto& list = detail::RenderRegistry<TrailRenderer>::List();
    if (list.empty()) return;
    color3.Use();
    SetCommon(color3, vp, camPos, true);
    color3.Set("uBendOn", 1.f);
    for (TrailRenderer* t : list) {
        if (!t->isActiveAndEnabled() || !cam.cullingMask.Contains(t->gameObject()->layer())) continue;
        std::vector<Vec3> pts;
        std::vector<float> ages;
        for (auto& p : t->points()) {
            pts.push_back(p.position);
            ages.push_back(t->clock() - p.birth);
        }
        Vec3 head = t->transform().position();
        if (t->emitting && (pts.empty() || glm::length(head - pts.back()) > 1e-4f)) {
            pts.push_back(head);
            ages.push_back(0.f);
        }
        if (pts.size() < 2) continue;
        scratch3.clear();
        Color tint = t->material ? t->material->color() : Color(1, 1, 1, 1);
        std::vector<Vertex3D> strip;
        for (size_t i = 0; i < pts.size(); ++i) {
            Vec3 tangent = i + 1 < pts.size() ? pts[i + 1] - pts[i] : pts[i] - pts[i - 1];
            Vec3 toCam = camPos - pts[i];
            Vec3 side = math::Normalized(glm::cross(tangent, toCam));
            float life = t->time > 0.f ? math::Clamp01(ages[i] / t->time) : 0.f;  // 0 newest, 1 oldest
            float w = math::LerpUnclamped(t->startWidth, t->endWidth, life) * 0.5f;
            Color c = Color::Lerp(t->startColor, t->endColor, life);
            c = {c.r * tint.r, c.g * tint.g, c.b * tint.b, c.a * tint.a};
            float u = static_cast<float>(i) / static_cast<float>(pts.size() - 1);
            strip.push_back({pts[i] + side * w, {u, 1.f}, c});
            strip.push_back({pts[i] - side * w, {u, 0.f}, c});
        }
        for (size_t i = 0; i + 3 < strip.size(); i += 2) {
            scratch3.push_back(strip[i]);
            scratch3.push_back(strip[i + 1]);
            scratch3.push_back(strip[i + 2]);
            scratch3.push_back(strip[i + 1]);
            scratch3.push_back(strip[i + 3]);
            scratch3.push_back(strip[i + 2]);
        }
        bool additive = t->blend == ParticleBlend::Additive;
        glBlendFunc(additive ? GL_ONE : GL_SRC_ALPHA, additive ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
        DrawStream3(scratch3, GL_TRIANGLES, t->material ? t->material->mainTexture : nullptr, additive);
    }
}

void RenderSystem::Impl::DrawParticles(const Mat4& vp, Vec3 camPos, Vec3 right, Vec3 up, Camera& cam,
                                       RenderStats& stats) {
    auto& list = detail::RenderRegistry<ParticleSystem>::List();
    if (list.empty()) return;
    particle.Use();
    SetCommon(particle, vp, camPos, true);
    particle.Set("uCamRight", right);
    particle.Set("uCamUp", up);
    particle.Set("uTex", 0);
    // Every visible system's particles go into one buffer with one upload; each system is
    // then one instanced draw from its own offset.
    drawnSystems.clear();
    particleData.clear();
    for (ParticleSystem* ps : list) {
        if (ps->particles().empty() || !ps->isActiveAndEnabled() || !cam.cullingMask.Contains(ps->gameObject()->layer()))
            continue;
        const auto& parts = ps->particles();
        size_t base = particleData.size();
        drawnSystems.push_back({ps, base / 9, parts.size()});
        particleData.resize(base + parts.size() * 9);
        float fade = std::max(ps->fadeOut, 1e-4f);
        for (size_t i = 0; i < parts.size(); ++i) {
            const Particle& p = parts[i];
            float t = p.age / p.lifetime;
            float k = ps->sizeOverLifetime ? 1.f - t : 1.f;
            float a = ps->fadeOut > 0.f ? math::Clamp01((1.f - t) / fade) : 1.f;
            float* d = &particleData[base + i * 9];
            d[0] = p.position.x, d[1] = p.position.y, d[2] = p.position.z, d[3] = p.size.x * k;
            d[4] = p.color.r, d[5] = p.color.g, d[6] = p.color.b, d[7] = p.color.a * a;
            d[8] = p.size.y * k;
        }
    }
    if (drawnSystems.empty()) return;
    glBindVertexArray(particleVao);
    glBindBuffer(GL_ARRAY_BUFFER, particleVbo);
    size_t bytes = particleData.size() * sizeof(float);
    if (bytes > particleCapacity) {
        particleCapacity = bytes + bytes / 2;
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(particleCapacity), nullptr, GL_DYNAMIC_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), particleData.data());
    const GLsizei stride = 9 * sizeof(float);
    for (const DrawnSystem& ds : drawnSystems) {
        ParticleSystem* ps = ds.system;
        size_t offset = ds.first * stride;
        glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offset));
        glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offset + 4 * sizeof(float)));
        glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offset + 8 * sizeof(float)));
        Mat4 model = ps->main.simulationSpace == ParticleSimulationSpace::Local ? ps->simulationMatrix() : Mat4(1.f);
        particle.Set("uModel", model);
        bool additive = ps->blend == ParticleBlend::Additive;
        const Material* m = ps->material.get();
        particle.Set("_BaseColor", m ? m->color().ToVec4() : Vec4(1.f));
        particle.Set("uHasTex", m && m->mainTexture ? 1.f : 0.f);
        if (m && m->mainTexture) Bind(m->mainTexture, 0);
        particle.Set("uAdditive", additive ? 1.f : 0.f);
        glBlendFunc(additive ? GL_ONE : GL_SRC_ALPHA, additive ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
        glDrawArraysInstanced(GL_TRIANGLES, 0, 6, static_cast<GLsizei>(ds.count));
        stats.drawCalls++;
        stats.particles += static_cast<int>(ds.count);
    }
    glBindVertexArray(0);
}

void RenderSystem::Impl::DrawCamera(Camera& cam, RenderStats& stats, bool isMain) {
    Vec4 r = cam.pixelRect();
    GLint x = static_cast<GLint>(std::lround(r.x)), y = static_cast<GLint>(std::lround(r.y));
    GLsizei w = std::max(1, static_cast<int>(std::lround(r.z))), h = std::max(1, static_cast<int>(std::lround(r.w)));
    glViewport(x, y, w, h);
    glEnable(GL_SCISSOR_TEST);
    glScissor(x, y, w, h);
    glDepthMask(GL_TRUE);
    Mat4 view = cam.worldToCameraMatrix();
    Mat4 proj = cam.projectionMatrix();
    Mat4 vp = proj * view;
    Vec3 camPos = cam.transform().position();
    Quat camRot = cam.transform().rotation();
    const RenderSettings& rs = RenderSettings::Get();
    switch (cam.clearFlags) {
        case CameraClearFlags::Skybox:
            glClear(GL_DEPTH_BUFFER_BIT);
            glDisable(GL_DEPTH_TEST);
            glDisable(GL_BLEND);
            sky.Use();
            sky.Set("uInvViewProj", glm::inverse(vp));
            sky.Set("uCamPos", camPos);
            sky.Set("uTop", rs.skyTopColor.ToVec4());
            sky.Set("uHorizon", rs.skyHorizonColor.ToVec4());
            sky.Set("uBottom", rs.skyBottomColor.ToVec4());
            glBindVertexArray(emptyVao);
            glDrawArrays(GL_TRIANGLES, 0, 3);
            stats.drawCalls++;
            break;
        case CameraClearFlags::SolidColor:
            glClearColor(cam.backgroundColor.r, cam.backgroundColor.g, cam.backgroundColor.b, 1.f);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            break;
        case CameraClearFlags::Depth:
            glClear(GL_DEPTH_BUFFER_BIT);
            break;
        case CameraClearFlags::Nothing:
            break;
    }

    double prepareStart = NowMs();
    // Bent geometry leaves the unbent frustum, so cull against one twice as wide and high.
    static const int bendId = Shader::PropertyToID("_V_CW_Bend");
    bool bent = glm::length(Vec3(Shader::GetGlobalVector(bendId))) > 1e-6f;
    Mat4 cullMatrix = bent ? glm::scale(Mat4(1.f), Vec3(0.5f, 0.5f, 1.f)) * vp : vp;
    Frustum frustum(cullMatrix);
    opaque.clear();
    blended.clear();
    Vec3 fwd = camRot * math::kForward;
    for (MeshRenderer* mr : detail::RenderRegistry<MeshRenderer>::List()) {
        if (!mr->mesh || mr->IsDestroying()) continue;
        GameObject* go = mr->gameObject();
        if (!cam.cullingMask.Contains(go->layer())) continue;
        uint64_t stamp = mr->transform().HierarchyStamp();
        if (stamp != mr->cachedStamp) {
            mr->cachedWorld = mr->transform().localToWorldMatrix();
            mr->cachedBounds = TransformBounds(mr->mesh->bounds(), mr->cachedWorld);
            mr->cachedStamp = stamp;
        } else if (mr->mesh->dynamic) {
            mr->cachedBounds = TransformBounds(mr->mesh->bounds(), mr->cachedWorld);
        }
        if (!frustum.Visible(mr->cachedBounds)) {
            stats.culled++;
            continue;
        }
        Material* mat = mr->sharedMaterial ? mr->sharedMaterial.get() : Material::Default().get();
        DrawItem item{mr, mr->mesh.get(), mat, glm::dot(mr->cachedBounds.center - camPos, fwd)};
        (mat->IsBlended() ? blended : opaque).push_back(item);
    }
    stats.prepareMs += NowMs() - prepareStart;

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CCW);
    glDisable(GL_BLEND);
    DrawMeshes(opaque, vp, camPos, false, stats);

    // Blended passes: no depth writes, back to front where it matters.
    glEnable(GL_BLEND);
    glDepthMask(GL_FALSE);
    DrawShadows(vp, camPos, cam);
    DrawMeshes(blended, vp, camPos, true, stats);
    glDisable(GL_CULL_FACE);
    DrawTrails(vp, camPos, cam);
    DrawParticles(vp, camPos, camRot * math::kRight, camRot * math::kUp, cam, stats);

    auto& q = detail::Queue();
    if (isMain && !q.worldBatches.empty()) {
        color3.Use();
        SetCommon(color3, vp, camPos, true);
        color3.Set("uBendOn", 1.f);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        for (auto& b : q.worldBatches) {
            if (b.depthTest)
                glEnable(GL_DEPTH_TEST);
            else
                glDisable(GL_DEPTH_TEST);
            scratch3.assign(q.worldVertices.begin() + b.first, q.worldVertices.begin() + b.first + b.count);
            DrawStream3(scratch3, GL_TRIANGLES, b.texture, false);
            stats.drawCalls++;
        }
        glEnable(GL_DEPTH_TEST);
    }
    if (isMain && !q.lines.empty()) {
        color3.Use();
        SetCommon(color3, vp, camPos, false);
        color3.Set("uBendOn", 0.f);
        glDisable(GL_DEPTH_TEST);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        scratch3.clear();
        for (auto& l : q.lines) scratch3.push_back({l.position, {0.f, 0.f}, l.color});
        DrawStream3(scratch3, GL_LINES, nullptr, false);
        stats.drawCalls++;
    }
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);
    stats.cameras++;
}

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

void RenderSystem::OnFrameBegin() {
    if (Input::GetKeyDown(KeyCode::F3)) showFrameTimes = !showFrameTimes;
    if (Input::GetKeyDown(KeyCode::F4)) showColliders = !showColliders;
}

void RenderSystem::OnRender() {
    Impl& d = *impl_;
    if (!d.ready) return;
    double t0 = NowMs();
    auto& q = detail::Queue();
    if (showColliders && q.colliderSource) q.colliderSource();
    RenderStats stats;
    MotionBlur* mb = MotionBlur::Active();
    d.renderedDirect = !(mb && mb->intensity() * mb->strength > 1e-4f);
    glBindFramebuffer(GL_FRAMEBUFFER, d.renderedDirect ? d.directFbo : d.sceneFbo);
    glViewport(0, 0, d.width, d.height);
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
    stats.finishMs = stats_.finishMs;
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
        glBlitFramebuffer(0, 0, d.width, d.height, 0, 0, d.width, d.height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, d.outFbo);
    }

    auto& q = detail::Queue();
    if (showFrameTimes && Engine::HasCurrent()) {
        const FramePhaseTimes& t = Engine::Current().lastFrameTimes;
        char text[256];
        std::snprintf(text, sizeof(text), "fixed  %6.2f ms\nupdate %6.2f ms\nrender %6.2f ms\nsubmit %6.2f ms\ndraws %d  inst %d",
                      t.fixedMs, t.updateMs, t.renderMs, stats_.submitMs, stats_.drawCalls, stats_.instances);
        float top = static_cast<float>(d.height) - 8.f;
        Draw2D::Rect({4.f, top - 5 * 26.f - 8.f, 300.f, 5 * 26.f + 8.f}, Color(0, 0, 0, 0.55f));
        Draw2D::DebugText({10.f, top}, text, Color(1, 1, 0.4f, 1), 2.f);
    }
    if (!q.batches2d.empty()) {
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        d.color2.Use();
        d.color2.Set("uScreen", Vec2(static_cast<float>(d.width), static_cast<float>(d.height)));
        d.color2.Set("uTex", 0);
        d.color2.Set("uAdditive", 0.f);
        glBindVertexArray(d.vao2);
        glBindBuffer(GL_ARRAY_BUFFER, d.vbo2);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(q.vertices2d.size() * sizeof(Vertex2D)), q.vertices2d.data(),
                     GL_STREAM_DRAW);
        for (auto& b : q.batches2d) {
            if (b.clipped) {
                glEnable(GL_SCISSOR_TEST);
                glScissor(static_cast<GLint>(std::floor(b.clip.x)), static_cast<GLint>(std::floor(b.clip.y)),
                          static_cast<GLsizei>(std::ceil(b.clip.width)), static_cast<GLsizei>(std::ceil(b.clip.height)));
            } else {
                glDisable(GL_SCISSOR_TEST);
            }
            d.Bind(b.texture, 0);
            d.color2.Set("uAlphaTex", b.texture && b.texture->format() == TextureFormat::R8 ? 1.f : 0.f);
            glDrawArrays(GL_TRIANGLES, static_cast<GLint>(b.first), static_cast<GLsizei>(b.count));
        }
        glBindVertexArray(0);
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_BLEND);
    }
    q.Clear();
    d.renderedDirect = false;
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
