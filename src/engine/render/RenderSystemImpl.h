// Internal: the renderer's GL state (programs, targets, streaming buffers, per-frame lists),
// shared by the files that make up the render system: RenderSystem.cpp (the frame hooks and the
// output target), RenderTargets.cpp (GPU resources and offscreen targets) and RenderPasses.cpp
// (the per-camera passes).
#pragma once
#include <GLES3/gl3.h>

#include <chrono>
#include <memory>
#include <vector>

#include "engine/render/Camera.h"
#include "engine/render/Draw2D.h"
#include "engine/render/GlProgram.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/ShaderDialect.h"
#include "engine/render/Texture.h"

namespace engine {
namespace render_detail {

inline double NowMs() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

struct DrawItem {
    MeshRenderer* renderer;
    Mesh* mesh;
    Material* material;
    float distance;
};

// A run of opaque items drawn as one instanced draw, [first, last) in the sorted list.
struct DrawGroup {
    size_t first, last;
    float nearest;
};

// The first of the four attribute slots that carry a mesh instance's matrix.
constexpr GLuint kInstanceLocation = 4;

}  // namespace render_detail

struct RenderSystem::Impl {
    bool ready = false;
    int width = 0, height = 0;
    // The share of the output's size the scene is drawn at; 0 picks it from the output's size
    // (RenderSystem::kAutoRenderScale). `scale` is the one in force.
    float renderScaleSetting = 0.f;
    float scale = 1.f;
    int sceneWidth = 0, sceneHeight = 0;  // the scene target: the output's size times `scale`
    uint32_t generation = 0;
    gl::ShaderDialect dialect = gl::ShaderDialect::Es300;
    // The scene's depth is a texture: the world-space UI, drawn after the scene reached the
    // output, tests itself against it.
    GLuint sceneFbo = 0, sceneColor = 0, sceneDepth = 0;
    // The motion blur's target: half the scene's size.
    GLuint blurFbo = 0, blurColor = 0;
    int blurWidth = 0, blurHeight = 0;
    std::vector<Vertex2D> overlay;  // the blur's weighted cells over the copied scene
    // The output: the window's own framebuffer when the frame is composed straight into it,
    // else a target of the output's size that BlitToDefault copies to the window.
    bool composeToWindow = false;
    GLuint outFbo = 0, outColor = 0;
    GLuint OutputFbo() const { return composeToWindow ? 0 : outFbo; }
    // The main camera of the last OnRender, for the world-space UI drawn by FinishFrame.
    struct WorldView {
        bool valid = false;
        Mat4 viewProj{1.f};
        Vec3 camPos{0.f};
        Vec4 pixelRect{0.f};
    } worldView;
    gl::Program mesh, sky, particle, color3, color2, zoomBlur, worldUi;
    GLuint emptyVao = 0;
    GLuint instanceVbo = 0, blendedInstanceVbo = 0;
    size_t instanceCapacity = 0, blendedCapacity = 0;
    std::vector<Mat4> uploadedBlended;
    GLuint particleVao = 0, cornerVbo = 0, particleVbo = 0;
    size_t particleCapacity = 0;
    GLuint vao3 = 0, vbo3 = 0, vao2 = 0, vbo2 = 0;
    std::shared_ptr<Texture> white, whiteAlpha, blob, detailNormals;

    std::vector<render_detail::DrawItem> opaque, blended;
    // Reused by the opaque sort (so a steady frame allocates nothing).
    std::vector<render_detail::DrawGroup> groups;
    std::vector<render_detail::DrawItem> sortedItems;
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

    // Draws and triangles of the streamed geometry (shadows, trails, world UI, lines) since
    // the last OnRender began.
    int streamDraws = 0, streamTriangles = 0;
    int worldUiDraws = 0, worldUiTriangles = 0;  // of the last FinishFrame
    // Frame rate: FinishFrame calls counted over a window of about half a second.
    double fpsWindowStartMs = -1.0;
    int fpsWindowFrames = 0;
    double fps = 0.0, frameIntervalMs = 0.0;

    bool Create(int w, int h);
    void Destroy();
    bool CreateTargets(int w, int h);
    void DestroyTargets();
    void Upload(Mesh& m);
    GLuint Bind(const std::shared_ptr<Texture>& t, int unit);
    // A colour program's texture on unit 0 (a white alpha texture without one) and its uAlphaTex.
    void BindColorTexture(gl::Program& p, const std::shared_ptr<Texture>& tex);
    static std::shared_ptr<Texture> MakeDetailNormals();
    void SetCommon(gl::Program& p, const Mat4& viewProj, Vec3 camPos, bool bendOn);
    void DrawCamera(Camera& cam, RenderStats& stats, bool isMain);
    void DrawMeshes(std::vector<render_detail::DrawItem>& items, const Mat4& vp, Vec3 camPos, bool blend,
                    RenderStats& stats);
    void SetMaterial(Material& m);
    void UploadInstances(GLuint vbo, std::vector<Mat4>& uploaded, size_t& capacity);
    void DrawStream3(const std::vector<Vertex3D>& verts, GLenum mode, const std::shared_ptr<Texture>& tex,
                     bool additive);
    void DrawParticles(const Mat4& vp, Vec3 camPos, Vec3 right, Vec3 up, Camera& cam, RenderStats& stats);
    void DrawTrails(const Mat4& vp, Vec3 camPos, Camera& cam);
    void DrawShadows(const Mat4& vp, Vec3 camPos, Camera& cam);
    void Composite(float blurAmount, int blurSamples);
    void DrawWorldUi();
};

}  // namespace engine
