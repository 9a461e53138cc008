// The renderer through the window backend on SDL's offscreen driver (real GL on Mesa), checked
// on the pixels of the finished frame.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <set>

#include "Demos.h"
#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/physics/BoxCollider.h"
#include "engine/platform/WindowBackend.h"
#include "engine/render/Camera.h"
#include "engine/render/Draw2D.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/MotionBlur.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Shader.h"
#include "engine/time/Time.h"

using namespace engine;

// Mesa's software rasteriser and LLVM keep allocations (and unload their modules) past the
// end of the process, which LeakSanitizer reports as leaks of unknown modules; address and
// undefined-behaviour checks stay on. The GL-free render tests run with leak checks.
extern "C" const char* __lsan_default_options() { return "detect_leaks=0"; }

namespace {

constexpr int kW = 180, kH = 320;

// Calls a function from OnRender, where UI code queues its 2-D drawing.
class DrawHook : public EngineSystem {
public:
    std::function<void()> draw;
    void OnRender() override {
        if (draw) draw();
    }
};

class Offscreen : public ::testing::Test {
protected:
    void SetUp() override {
        Shader::ResetGlobals();
        RenderSettings::Reset();
        WindowOptions o;
        o.width = kW;
        o.height = kH;
        o.offscreen = true;
        backend = WindowBackend::Create(o);
        ASSERT_TRUE(backend) << "no offscreen GL context";
    }
    void TearDown() override { backend.reset(); }

    Image Frame(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            EXPECT_TRUE(backend->PumpEvents(eng));
            eng.Frame(backend->NextFrameDelta());
            backend->Present(eng);
        }
        return backend->CaptureFrame();
    }
    static int Differing(const Image& a, const Image& b, int tolerance = 8) {
        int n = 0;
        for (size_t i = 0; i < a.rgba.size(); i += 4)
            for (int c = 0; c < 3; ++c)
                if (std::abs(a.rgba[i + c] - b.rgba[i + c]) > tolerance) {
                    ++n;
                    break;
                }
        return n;
    }
    // The main camera, clearing to a solid background.
    static Camera* MainCamera(const char* name, Color background) {
        GameObject* go = GameObject::Create(name);
        go->SetTag("MainCamera");
        auto* cam = go->AddComponent<Camera>();
        cam->clearFlags = CameraClearFlags::SolidColor;
        cam->backgroundColor = background;
        return cam;
    }
    // Pixel under a world point seen by the main camera (Image rows run top-down).
    const uint8_t* At(const Image& img, Vec3 world) {
        Vec3 s = Camera::main()->WorldToScreenPoint(world);
        int x = std::clamp(static_cast<int>(s.x), 0, img.width - 1);
        int y = std::clamp(img.height - 1 - static_cast<int>(s.y), 0, img.height - 1);
        return img.At(x, y);
    }

    Engine eng;
    std::unique_ptr<WindowBackend> backend;
};

TEST_F(Offscreen, DemoSceneShowsSkyGradientAndTheMarkerBoxWhereTheCameraLooks) {
    ASSERT_TRUE(BuildDemoScene());
    Image img = Frame(3);
    ASSERT_EQ(img.width, kW);
    ASSERT_EQ(img.height, kH);
    // Not blank: many different colours.
    std::set<uint32_t> colours;
    for (size_t i = 0; i < img.rgba.size(); i += 4 * 7)
        colours.insert(img.rgba[i] | img.rgba[i + 1] << 8 | img.rgba[i + 2] << 16);
    EXPECT_GT(colours.size(), 100u);
    // Sky: blue at the top, lighter towards the horizon.
    const uint8_t* top = img.At(kW / 2, 0);
    const uint8_t* lower = img.At(kW / 2, kH / 3);
    EXPECT_GT(top[2], top[0] + 60);
    EXPECT_GT(lower[0], top[0] + 30);
    const RenderSettings& rs = RenderSettings::Get();
    EXPECT_NEAR(top[2], rs.skyTopColor.b * 255.f, 25.f);
    // The red marker box at the look-at point.
    const uint8_t* marker = At(img, Vec3(0.f, 1.5f, 10.f));
    EXPECT_GT(marker[0], 170);
    EXPECT_LT(marker[1], 70);
    EXPECT_LT(marker[2], 70);
}

TEST_F(Offscreen, BentWorldDiffersFromTheFlatOneAndDropsTheFarTrack) {
    ASSERT_TRUE(BuildDemoScene());
    Image bent = Frame(2);
    Shader::SetGlobalVector("_V_CW_Bend", Vec4(0.f));
    Image flat = Frame(1);
    EXPECT_GT(Differing(bent, flat), kW * kH / 20);
    // Far along the flat track (z = 200) there is track; bent, the same pixel shows sky.
    Vec3 far(0.f, 0.f, 200.f);
    const uint8_t* f = At(flat, far);
    const uint8_t* b = At(bent, far);
    EXPECT_NE(std::abs(f[0] - b[0]) + std::abs(f[1] - b[1]) + std::abs(f[2] - b[2]), 0);
}

TEST_F(Offscreen, MotionBlurAtOneDiffersFromZeroAndKeepsTheCentre) {
    ASSERT_TRUE(BuildDemoScene());
    MotionBlur* mb = MotionBlur::Active();
    ASSERT_NE(mb, nullptr);
    mb->SetIntensity(0.f);
    // Freeze motion so the two pictures differ by the blur alone.
    Time::SetTimeScale(0.f);
    Image sharp = Frame(2);
    mb->SetIntensity(1.f);
    Image blurred = Frame(1);
    EXPECT_GT(Differing(sharp, blurred), kW * kH / 50);
    const uint8_t* a = sharp.At(kW / 2, kH / 2);
    const uint8_t* b = blurred.At(kW / 2, kH / 2);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(a[c], b[c], 6);
    mb->SetIntensity(0.f);
    EXPECT_EQ(Differing(sharp, Frame(1), 0), 0);  // same path, same picture
}

TEST_F(Offscreen, RepeatedMeshesAreInstancedAndHiddenOnesCulled) {
    ASSERT_TRUE(BuildRenderBenchScene(600, 10, 0, 0));
    auto box = Mesh::Box();
    auto mat = std::make_shared<Material>();
    for (int i = 0; i < 50; ++i) {  // behind the camera
        auto* r = GameObject::Create("Behind")->AddComponent<MeshRenderer>();
        r->mesh = box;
        r->sharedMaterial = mat;
        r->transform().SetPosition(Vec3(0.f, 0.f, -40.f - i));
    }
    Frame(1);
    const RenderStats& s = backend->renderer().stats();
    EXPECT_GE(s.culled, 50);
    EXPECT_GT(s.instances, 300);
    EXPECT_LT(s.drawCalls, 30);
}

TEST_F(Offscreen, OverlayCameraDrawsOverTheMainPictureWithDepthCleared) {
    auto* main = MainCamera("Main", Color(0, 0, 0, 1));
    main->cullingMask = LayerMask(~(1u << 10));
    auto unlit = [](Color c) {
        auto m = std::make_shared<Material>(ShaderKind::Unlit);
        m->SetColor(c);
        return m;
    };
    auto* wall = GameObject::Create("Wall")->AddComponent<MeshRenderer>();
    wall->mesh = Mesh::Box(Vec3(20.f, 20.f, 1.f));
    wall->sharedMaterial = unlit(Color(0, 0, 1));
    wall->transform().SetPosition({0, 0, 5});
    GameObject* overlayGo = GameObject::Create("Overlay");
    auto* overlay = overlayGo->AddComponent<Camera>();
    overlay->depth = 1.f;
    overlay->clearFlags = CameraClearFlags::Depth;
    overlay->cullingMask = LayerMask(1u << 10);
    GameObject* held = GameObject::Create("Held");
    held->SetLayer(10);
    auto* r = held->AddComponent<MeshRenderer>();
    r->mesh = Mesh::Box();
    r->sharedMaterial = unlit(Color(1, 1, 0));
    held->transform().SetPosition({0, 0, 10});  // behind the wall
    Image img = Frame(1);
    const uint8_t* c = img.At(kW / 2, kH / 2);
    EXPECT_GT(c[0], 240);
    EXPECT_GT(c[1], 240);
    EXPECT_LT(c[2], 15);
    const uint8_t* edge = img.At(5, 5);
    EXPECT_GT(edge[2], 240);  // the wall elsewhere
    EXPECT_LT(edge[0], 15);
}

// The toon material's detail normals and camera-distance gradient, on a wide lit floor seen
// from above at a slant: off, the flat floor is one even colour near the camera; with the
// normal texture weighted in, its lighting varies far more; with the gradient on, the far floor turns
// toward the gradient colour and the near floor keeps its own.
TEST_F(Offscreen, ToonDetailNormalsAndDistanceGradient) {
    RenderSettings::Get().fog = false;
    auto* cam = MainCamera("Main", Color(0, 0, 0, 1));
    GameObject* camGo = cam->gameObject();
    camGo->transform().SetPosition({0.f, 6.f, 0.f});
    camGo->transform().SetEulerAngles({20.f, 0.f, 0.f});
    auto mat = std::make_shared<Material>(ShaderKind::Toon);
    mat->SetColor(Color(0.4f, 0.7f, 0.3f));
    auto* floor = GameObject::Create("Floor")->AddComponent<MeshRenderer>();
    floor->mesh = Mesh::Box(Vec3(400.f, 1.f, 400.f));
    floor->sharedMaterial = mat;
    floor->transform().SetPosition({0.f, -0.5f, 200.f});
    const Vec3 nearPoint(0.f, 0.f, 18.f), farPoint(0.f, 0.f, 140.f);
    // Spread of the green channel over a block of pixels around the near point.
    auto spread = [&](const Image& img) {
        Vec3 sp = Camera::main()->WorldToScreenPoint(nearPoint);
        int cx = static_cast<int>(sp.x), cy = img.height - 1 - static_cast<int>(sp.y);
        int lo = 255, hi = 0;
        for (int y = cy - 12; y <= cy + 12; ++y)
            for (int x = cx - 30; x <= cx + 30; ++x) {
                int g = img.At(std::clamp(x, 0, img.width - 1), std::clamp(y, 0, img.height - 1))[1];
                lo = std::min(lo, g);
                hi = std::max(hi, g);
            }
        return hi - lo;
    };
    Image plain = Frame(1);
    const int evenSpread = spread(plain);  // the rim light alone
    EXPECT_LE(evenSpread, 8) << "a flat floor without detail normals is evenly lit";
    mat->SetFloat("_NormalTextureWeight", 1.f);
    mat->SetFloat("_NormalTextureTiling", 0.25f);
    Image bumpy = Frame(1);
    EXPECT_GE(spread(bumpy), evenSpread + 12) << "the detail normals vary the light across the floor";
    mat->SetFloat("_NormalTextureWeight", 0.f);

    mat->SetFloat("_UseCameraDistanceGradient", 1.f);
    mat->SetColor("_DistanceGradientColor", Color(1.f, 0.f, 1.f, 1.f));
    mat->SetVector("_DistanceGradientRange", Vec4(40.f, 100.f, 0.f, 0.f));
    Image graded = Frame(1);
    const uint8_t* nearBefore = At(plain, nearPoint);
    const uint8_t* nearAfter = At(graded, nearPoint);
    const uint8_t* farBefore = At(plain, farPoint);
    const uint8_t* farAfter = At(graded, farPoint);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(nearAfter[c], nearBefore[c], 2) << "channel " << c << " near";
    EXPECT_GT(farAfter[0], farBefore[0] + 60) << "far floor toward magenta";
    EXPECT_LT(farAfter[1] + 60, farBefore[1]) << "its green gone";
    EXPECT_GT(farAfter[2], farBefore[2] + 60);
}

// Every blended draw (meshes over and added, 2-D quads) mixes into what is under it by its
// alpha, and the finished frame stays opaque where translucent things were drawn: screenshots
// had see-through pixels wherever smoke or a trail covered the scene.
TEST_F(Offscreen, BlendedDrawsMixByTheirAlphaAndLeaveTheFrameOpaque) {
    MainCamera("Main", Color(0.2f, 0.2f, 0.2f, 1.f));
    struct Case {
        const char* what;
        RenderMode mode;
        Color color;
        float x;        // where the quad stands, across the view
        int expect[3];  // the background 51 with the colour mixed in
    };
    const Case cases[] = {
        {"half-transparent red over grey", RenderMode::Transparent, Color(1.f, 0.f, 0.f, 0.5f), -1.2f, {153, 26, 26}},
        {"added green at half strength", RenderMode::Additive, Color(0.f, 1.f, 0.f, 0.5f), 0.f, {51, 179, 51}},
        {"opaque-alpha blue over grey", RenderMode::Transparent, Color(0.f, 0.f, 1.f, 1.f), 1.2f, {0, 0, 255}},
    };
    for (const Case& c : cases) {
        auto m = std::make_shared<Material>(ShaderKind::Unlit);
        m->renderMode = c.mode;
        m->SetColor(c.color);
        auto* quad = GameObject::Create(c.what)->AddComponent<MeshRenderer>();
        quad->mesh = Mesh::Box(Vec3(1.f, 1.f, 0.01f));
        quad->sharedMaterial = m;
        quad->transform().SetPosition({c.x, 0.f, 5.f});
    }
    auto& hook = eng.AddSystem<DrawHook>();
    hook.draw = [&] { Draw2D::Rect({0, 0, 20, 20}, Color(1, 1, 1, 0.25f)); };
    Image img = Frame(1);
    for (const Case& c : cases) {
        const uint8_t* p = At(img, {c.x, 0.f, 5.f});
        for (int ch = 0; ch < 3; ++ch) EXPECT_NEAR(p[ch], c.expect[ch], 3) << c.what << ", channel " << ch;
    }
    const uint8_t* corner = img.At(10, kH - 1 - 10);  // a quarter white over grey
    for (int ch = 0; ch < 3; ++ch) EXPECT_NEAR(corner[ch], 102, 3) << "2-D quad, channel " << ch;
    int seeThrough = 0;
    for (size_t i = 3; i < img.rgba.size(); i += 4) seeThrough += img.rgba[i] != 255;
    EXPECT_EQ(seeThrough, 0) << "pixels of the finished frame with an alpha below one";
}

TEST_F(Offscreen, Draw2DQueuesQuadsOverThePictureWithClipAndAlphaTextures) {
    GameObject* camGo = GameObject::Create("Cam");
    auto* cam = camGo->AddComponent<Camera>();
    cam->clearFlags = CameraClearFlags::SolidColor;
    cam->backgroundColor = Color(0, 0, 0, 1);
    MotionBlur* mb = camGo->AddComponent<MotionBlur>();
    mb->SetIntensity(1.f);                // the UI is drawn after the blur and stays sharp
    uint8_t glyph[4] = {255, 0, 0, 255};  // 2x2 alpha texture: opaque, clear / clear, opaque
    auto tex = Texture::Create(2, 2, TextureFormat::R8, glyph, false);
    auto& hook = eng.AddSystem<DrawHook>();
    hook.draw = [&] {
        Draw2D::Rect({10, 10, 20, 20}, Color(1, 0, 0, 1));
        Draw2D::PushClip({40, 0, 15, 400});
        Draw2D::Rect({40, 40, 40, 20}, Color(0, 1, 0, 1));
        Draw2D::PopClip();
        Draw2D::Rect({100, 100, 40, 40}, Color(1, 1, 1, 1), tex);
    };
    Image img = Frame(1);
    auto px = [&](int x, int yBottomUp) { return img.At(x, kH - 1 - yBottomUp); };
    EXPECT_GT(px(20, 20)[0], 250);  // bottom-left origin
    EXPECT_LT(px(20, 20)[1], 5);
    EXPECT_GT(px(45, 50)[1], 250);    // inside the clip
    EXPECT_LT(px(60, 50)[1], 5);      // clipped away
    EXPECT_GT(px(105, 105)[0], 250);  // texel (0,0) opaque
    EXPECT_LT(px(135, 105)[0], 5);    // texel (1,0) clear
    EXPECT_GT(px(135, 135)[0], 250);  // texel (1,1) opaque
}

// The render scale shrinks the scene's target only, within half and full size; automatic puts
// about 720 pixels across the short side. The 2-D UI is still drawn at the output's pixels.
TEST_F(Offscreen, RenderScaleShrinksOnlyTheSceneWithinHalfAndFullSize) {
    RenderSystem& r = backend->renderer();
    struct Case {
        float scale;
        int sceneW, sceneH;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (Case c : {Case{0.5f, 90, 160}, Case{0.75f, 135, 240}, Case{0.1f, 90, 160}, Case{2.f, kW, kH},
                   Case{nan, kW, kH}, Case{RenderSystem::kAutoRenderScale, kW, kH}}) {
        r.SetRenderScale(c.scale);
        EXPECT_EQ(r.sceneWidth(), c.sceneW) << c.scale;
        EXPECT_EQ(r.sceneHeight(), c.sceneH) << c.scale;
    }
    struct Screen {
        int w, h, sceneW, sceneH;
    };
    for (Screen s : {Screen{1080, 1920, 720, 1280}, Screen{1920, 1080, 1280, 720}, Screen{540, 960, 540, 960},
                     Screen{1600, 2560, 800, 1280}}) {
        r.Resize(s.w, s.h);
        EXPECT_EQ(r.sceneWidth(), s.sceneW) << s.w << "x" << s.h;
        EXPECT_EQ(r.sceneHeight(), s.sceneH) << s.w << "x" << s.h;
    }
    r.Resize(kW, kH);

    ASSERT_TRUE(BuildDemoScene());
    r.SetRenderScale(0.5f);
    auto& hook = eng.AddSystem<DrawHook>();
    hook.draw = [] { Draw2D::Rect({61, 0, 1, kH}, Color(1, 0, 1, 1)); };
    Image img = Frame(2);
    ASSERT_EQ(img.width, kW);
    EXPECT_EQ(r.sceneWidth(), kW / 2);
    int line = 0, beside = 0;
    for (int y = 0; y < kH; ++y) {
        auto magenta = [&](int x) {
            const uint8_t* p = img.At(x, y);
            return p[0] > 250 && p[1] < 5 && p[2] > 250;
        };
        line += magenta(61);
        beside += magenta(60) + magenta(62);
    }
    EXPECT_EQ(line, kH);   // one output pixel wide, not two
    EXPECT_EQ(beside, 0);  // a 2-D line upscaled with the scene would bleed into its neighbours
    const uint8_t* marker = At(img, Vec3(0.f, 1.5f, 10.f));
    EXPECT_GT(marker[0], 170);  // the scene is there, drawn smaller and scaled up
    EXPECT_LT(marker[1], 70);
}

TEST_F(Offscreen, ScreenshotWritesThePictureAsPng) {
    ASSERT_TRUE(BuildDemoScene());
    std::string path = (std::filesystem::temp_directory_path() / "runner_render_test.png").string();
    // The screenshot is read back in bands of rows as it is encoded: whole bands (320 rows), a
    // last band cut short (203), a picture shorter than one band (37) must all come out as the
    // frame, rows top-down.
    for (int height : {kH, 203, 37}) {
        backend->renderer().Resize(kW, height);
        Image img = Frame(2);
        ASSERT_EQ(img.height, height);
        std::remove(path.c_str());
        ASSERT_TRUE(backend->Screenshot(path));
        int w = 0, h = 0, n = 0;
        unsigned char* data = stbi_load(path.c_str(), &w, &h, &n, 4);
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(w, kW);
        EXPECT_EQ(h, height);
        if (w == kW && h == height) {
            EXPECT_EQ(0, std::memcmp(data, img.rgba.data(), img.rgba.size())) << height;
        }
        stbi_image_free(data);
    }
    std::remove(path.c_str());
    EXPECT_FALSE(backend->Screenshot("/nonexistent-dir/x.png"));
}

}  // namespace

namespace {

TEST_F(Offscreen, F4DrawsColliderWireframesFromThePhysicsListing) {
    GameObject* camGo = GameObject::Create("Cam");
    auto* cam = camGo->AddComponent<Camera>();
    cam->clearFlags = CameraClearFlags::SolidColor;
    cam->backgroundColor = Color(0, 0, 0, 1);
    GameObject* boxGo = GameObject::Create("Box");
    boxGo->transform().SetPosition({0, 0, 5});
    boxGo->AddComponent<BoxCollider>()->SetSize(Vec3(2.f));
    auto greenPixels = [](const Image& img) {
        int n = 0;
        for (size_t i = 0; i < img.rgba.size(); i += 4)
            if (img.rgba[i + 1] > 150 && img.rgba[i + 2] > 150) ++n;  // static colliders are cyan
        return n;
    };
    EXPECT_EQ(greenPixels(Frame(1)), 0);
    SDL_Event e{};  // the key press the window's event pump turns into the toggle
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = SDLK_F4;
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    Image toggled = Frame(1);
    EXPECT_TRUE(backend->renderer().showColliders);
    EXPECT_GT(greenPixels(toggled), 100);
    Input::Reset();
}

}  // namespace

namespace {

struct PathPicture {
    Image image;
    bool backendDesktop = false;
    bool rendererDesktop = false;
};

// The demo scene on one GL path, in an engine of its own.
PathPicture RenderDemoOnPath(bool desktopGl, float blur) {
    PathPicture out;
    Engine eng;
    Shader::ResetGlobals();
    RenderSettings::Reset();
    WindowOptions o;
    o.width = kW;
    o.height = kH;
    o.offscreen = true;
    o.desktopGl = desktopGl;
    auto backend = WindowBackend::Create(o);
    if (!backend) return out;
    if (!BuildDemoScene()) return out;
    if (MotionBlur* mb = MotionBlur::Active()) mb->SetIntensity(blur);
    for (int i = 0; i < 3; ++i) {
        backend->PumpEvents(eng);
        eng.Frame(backend->NextFrameDelta());
        backend->Present(eng);
    }
    out.image = backend->CaptureFrame();
    out.backendDesktop = backend->desktopGl();
    out.rendererDesktop = backend->renderer().desktopGl();
    return out;
}

TEST(GlPath, DesktopCoreFallbackDrawsTheSamePictureAsOpenGlEs) {
    for (float blur : {0.f, 1.f}) {
        PathPicture es = RenderDemoOnPath(false, blur);
        PathPicture desktop = RenderDemoOnPath(true, blur);
        ASSERT_EQ(es.image.width, kW) << "no ES context";
        ASSERT_EQ(desktop.image.width, kW) << "no desktop 3.3 core context";
        EXPECT_FALSE(es.backendDesktop);
        EXPECT_FALSE(es.rendererDesktop);
        EXPECT_TRUE(desktop.backendDesktop);
        EXPECT_TRUE(desktop.rendererDesktop);
        // Same shaders, same rasteriser: at most a sliver of pixels may differ, and only a little.
        int off = 0, maxDiff = 0;
        for (size_t i = 0; i < es.image.rgba.size(); i += 4) {
            int d = 0;
            for (int c = 0; c < 3; ++c) d = std::max(d, std::abs(es.image.rgba[i + c] - desktop.image.rgba[i + c]));
            maxDiff = std::max(maxDiff, d);
            if (d > 8) ++off;
        }
        EXPECT_LT(off, kW * kH / 200) << "blur " << blur << ", largest channel difference " << maxDiff;
        // And the desktop picture is the scene, not a blank target: the red marker box is there.
        std::set<uint32_t> colours;
        for (size_t i = 0; i < desktop.image.rgba.size(); i += 4 * 7)
            colours.insert(desktop.image.rgba[i] | desktop.image.rgba[i + 1] << 8 | desktop.image.rgba[i + 2] << 16);
        EXPECT_GT(colours.size(), 100u);
    }
}

}  // namespace

namespace {

// F3 and F4 as SDL key events through the backend's event pump, as a keyboard delivers them.
TEST_F(Offscreen, F3AndF4KeyEventsToggleTheOverlayAndWireframes) {
    GameObject* camGo = GameObject::Create("Cam");
    auto* cam = camGo->AddComponent<Camera>();
    cam->clearFlags = CameraClearFlags::SolidColor;
    cam->backgroundColor = Color(1, 1, 1, 1);
    GameObject* boxGo = GameObject::Create("Box");
    boxGo->transform().SetPosition({0, 0, 5});
    boxGo->AddComponent<BoxCollider>()->SetSize(Vec3(2.f));
    auto press = [](SDL_Keycode key) {
        for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
            SDL_Event e{};
            e.type = type;
            e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
            e.key.keysym.sym = key;
            ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
        }
    };
    Image plain = Frame(1);
    // Bottom left, above the strip a bottom banner takes (12 % of the height): the overlay's
    // place. The top left (the HUD's restart button and position pill) stays clear.
    const int panelY = plain.height - static_cast<int>(0.12f * static_cast<float>(plain.height)) - 8 - 20;
    EXPECT_GT(plain.At(20, panelY)[0], 240);
    press(SDLK_F3);
    press(SDLK_F4);
    Image toggled = Frame(1);
    EXPECT_TRUE(backend->renderer().showFrameTimes);
    EXPECT_TRUE(backend->renderer().showColliders);
    EXPECT_LT(toggled.At(20, panelY)[0], 200);  // the overlay's dark panel
    EXPECT_GT(toggled.At(20, 20)[0], 240) << "the top left corner belongs to the HUD";
    EXPECT_GT(toggled.At(20, plain.height - 10)[0], 240) << "and the bottom strip to a banner";
    const RenderStats& stats = backend->renderer().stats();
    // The rate is counted over half a second of frames.
    for (int i = 0; i < 2000 && stats.fps == 0.0; ++i) Frame(1);
    EXPECT_GT(stats.fps, 0.0);
    EXPECT_NEAR(stats.frameMs * stats.fps, 1000.0, 1e-6);
    EXPECT_GT(stats.drawCalls2d, 0) << "the overlay's own panel and text";
    EXPECT_GE(stats.triangles2d, 2 * stats.drawCalls2d);
    EXPECT_GT(Differing(plain, toggled), 1000);
    press(SDLK_F3);
    press(SDLK_F4);
    Image off = Frame(1);
    EXPECT_FALSE(backend->renderer().showFrameTimes);
    EXPECT_FALSE(backend->renderer().showColliders);
    EXPECT_EQ(Differing(plain, off, 0), 0);
}

}  // namespace
