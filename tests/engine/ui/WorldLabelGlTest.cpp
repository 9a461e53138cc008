// World-space canvases (labels above the runners) drawn by the real renderer on SDL's offscreen
// driver: the label shows where its world point projects, faces the camera and hides behind
// nearer geometry.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/platform/WindowBackend.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/Shader.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/UiText.h"

using namespace engine;

// Mesa keeps allocations past the end of the process (see the renderer's GL tests).
extern "C" const char* __lsan_default_options() { return "detect_leaks=0"; }

namespace {

constexpr int kW = 180, kH = 320;

class WorldLabel : public ::testing::Test {
protected:
    void SetUp() override {
        Shader::ResetGlobals();
        Shader::SetGlobalVector("_V_CW_Bend", Vec4(0.f));  // straight world: projection is exact
        RenderSettings::Reset();
        WindowOptions o;
        o.width = kW;
        o.height = kH;
        o.offscreen = true;
        backend = WindowBackend::Create(o);
        ASSERT_TRUE(backend) << "no offscreen GL context";
        GameObject* camGo = GameObject::Create("Main Camera");
        camGo->SetTag("MainCamera");
        cam = camGo->AddComponent<Camera>();
        cam->clearFlags = CameraClearFlags::SolidColor;
        cam->backgroundColor = Color(0, 0, 0, 1);
        camGo->transform().SetPosition({0.f, 2.f, -6.f});
        camGo->transform().SetRotation(math::Euler(10.f, 15.f, 0.f));
    }
    void TearDown() override { backend.reset(); }

    Image Frame(int frames = 2) {
        for (int i = 0; i < frames; ++i) {
            EXPECT_TRUE(backend->PumpEvents(eng));
            eng.Frame(backend->NextFrameDelta());
            backend->Present(eng);
        }
        return backend->CaptureFrame();
    }
    // Pixel under a world point (Image rows run top-down).
    static const uint8_t* At(const Image& img, Vec3 s) {
        int x = std::clamp(static_cast<int>(s.x), 0, img.width - 1);
        int y = std::clamp(img.height - 1 - static_cast<int>(s.y), 0, img.height - 1);
        return img.At(x, y);
    }
    // A world-space canvas of 100 x 40 units at `scale` world units per unit, with a solid image.
    Canvas* Label(Vec3 position, Color color, Transform* parent = nullptr, float scale = 0.01f) {
        GameObject* go = GameObject::Create("Label", parent);
        go->transform().SetPosition(position);
        go->transform().SetLocalScale(Vec3(scale));
        auto* c = go->AddComponent<Canvas>();
        c->renderMode = CanvasRenderMode::WorldSpace;
        go->GetComponent<RectTransform>()->SetSizeDelta({100.f, 40.f});
        GameObject* imgGo = GameObject::Create("Bg", &go->transform());
        auto* img = imgGo->AddComponent<UiImage>();
        RectTransform* rt = imgGo->GetComponent<RectTransform>();
        rt->SetAnchorMin({0.f, 0.f});
        rt->SetAnchorMax({1.f, 1.f});
        rt->SetSizeDelta({0.f, 0.f});
        img->color = color;
        return c;
    }

    Engine eng;
    std::unique_ptr<WindowBackend> backend;
    Camera* cam = nullptr;
};

TEST_F(WorldLabel, DrawsWhereItsWorldPointProjectsAndNowhereElse) {
    const Vec3 p{1.f, 2.5f, 4.f};
    Canvas* label = Label(p, Color(1.f, 0.f, 0.f));
    Image img = Frame();
    Vec3 s = cam->WorldToScreenPoint(p);
    ASSERT_GT(s.z, 0.f);
    const uint8_t* c = At(img, s);
    EXPECT_GT(c[0], 240);
    EXPECT_LT(c[1], 15);
    // The label is 1 x 0.4 units: its edge is about 0.5 units to the side; beyond that, background.
    float pxPerUnit = glm::length(Vec2(cam->WorldToScreenPoint(p + cam->transform().right()) - s));
    const uint8_t* left = At(img, s - Vec3(pxPerUnit * 0.35f, 0.f, 0.f));
    EXPECT_GT(left[0], 240);
    const uint8_t* out = At(img, s - Vec3(pxPerUnit * 0.8f, 0.f, 0.f));
    EXPECT_LT(out[0], 15);
    const uint8_t* above = At(img, s + Vec3(0.f, pxPerUnit * 0.35f, 0.f));
    EXPECT_LT(above[0], 15);
    // Moving the point moves the label.
    const Vec3 q{2.5f, 1.5f, 8.f};
    Vec3 sq = cam->WorldToScreenPoint(q);
    ASSERT_TRUE(sq.x > 10.f && sq.x < kW - 10.f && sq.y > 10.f && sq.y < kH - 10.f);
    ASSERT_GT(glm::length(Vec2(sq - s)), pxPerUnit);
    label->transform().SetPosition(q);
    img = Frame(1);
    EXPECT_LT(At(img, s)[0], 15);
    EXPECT_GT(At(img, sq)[0], 240);
}

TEST_F(WorldLabel, BillboardFacesTheCameraWhateverItsParentsTurn) {
    // Turned 90 degrees by its parent, a flat quad would be seen edge-on (invisible).
    GameObject* runner = GameObject::Create("Runner");
    runner->transform().SetRotation(math::Euler(0.f, 90.f, 0.f));
    const Vec3 p{0.f, 2.f, 3.f};
    Canvas* c = Label(p, Color(0.f, 1.f, 0.f), &runner->transform());
    Image img = Frame();
    Vec3 s = cam->WorldToScreenPoint(p);
    float pxPerUnit = glm::length(Vec2(cam->WorldToScreenPoint(p + cam->transform().right()) - s));
    EXPECT_GT(At(img, s + Vec3(pxPerUnit * 0.35f, 0.f, 0.f))[1], 240);
    c->billboard = false;
    img = Frame(1);
    EXPECT_LT(At(img, s + Vec3(pxPerUnit * 0.35f, 0.f, 0.f))[1], 15);
}

TEST_F(WorldLabel, NearerGeometryHidesTheLabel) {
    const Vec3 p{0.f, 2.f, 6.f};
    Label(p, Color(1.f, 0.f, 0.f));
    auto* wall = GameObject::Create("Wall")->AddComponent<MeshRenderer>();
    wall->mesh = Mesh::Box(Vec3(0.3f, 0.3f, 0.3f));
    auto m = std::make_shared<Material>(ShaderKind::Unlit);
    m->SetColor(Color(0.f, 0.f, 1.f));
    wall->sharedMaterial = m;
    Vec3 camPos = cam->transform().position();
    Vec3 mid = camPos + (p - camPos) * 0.5f;
    wall->transform().SetPosition(mid);
    Image img = Frame();
    Vec3 s = cam->WorldToScreenPoint(p);
    const uint8_t* c = At(img, s);
    EXPECT_GT(c[2], 240);
    EXPECT_LT(c[0], 15);
    // Beside the small box the label still shows.
    float pxPerUnit = glm::length(Vec2(cam->WorldToScreenPoint(p + cam->transform().right()) - s));
    EXPECT_GT(At(img, s + Vec3(pxPerUnit * 0.4f, 0.f, 0.f))[0], 240);
}

TEST_F(WorldLabel, TextLabelShowsItsGlyphsInTheLabelRectangle) {
    const Vec3 p{0.f, 2.f, 2.f};
    GameObject* go = GameObject::Create("Place");
    go->transform().SetPosition(p);
    go->transform().SetLocalScale(Vec3(0.01f));
    auto* canvas = go->AddComponent<Canvas>();
    canvas->renderMode = CanvasRenderMode::WorldSpace;
    go->GetComponent<RectTransform>()->SetSizeDelta({200.f, 80.f});
    GameObject* textGo = GameObject::Create("Text", &go->transform());
    auto* text = textGo->AddComponent<UiText>();
    textGo->GetComponent<RectTransform>()->SetSizeDelta({200.f, 80.f});
    text->SetText("2ND");
    text->fontSize = 70.f;
    text->bold = true;
    text->color = Color(1.f, 1.f, 0.f);
    Image img = Frame();
    Vec3 s = cam->WorldToScreenPoint(p);
    float pxPerUnit = glm::length(Vec2(cam->WorldToScreenPoint(p + cam->transform().right()) - s));
    // Count yellow pixels inside the label's 2 x 0.8 unit rectangle and outside it.
    int inside = 0, outside = 0;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            const uint8_t* c = img.At(x, y);
            if (c[0] < 180 || c[1] < 180 || c[2] > 80) continue;
            float dx = std::abs(x + 0.5f - s.x) / pxPerUnit, dy = std::abs(img.height - 1 - y + 0.5f - s.y) / pxPerUnit;
            (dx < 1.05f && dy < 0.45f ? inside : outside)++;
        }
    EXPECT_GT(inside, 40);
    EXPECT_EQ(outside, 0);
}

}  // namespace

namespace {

struct Box {
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
    int height() const { return y1 - y0 + 1; }
    int width() const { return x1 - x0 + 1; }
};
// Bounding box of the red pixels.
Box RedBox(const Image& img) {
    Box b;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            const uint8_t* p = img.At(x, y);
            if (p[0] > 200 && p[1] < 60 && p[2] < 60) {
                b.x0 = std::min(b.x0, x), b.x1 = std::max(b.x1, x);
                b.y0 = std::min(b.y0, y), b.y1 = std::max(b.y1, y);
            }
        }
    return b;
}

}  // namespace

TEST_F(WorldLabel, ALabelBesideTheCameraIsDrawnSmallAndWholeWhenItsCanvasAsks) {
    // Right beside the camera and half off its right edge, as a bot running alongside the player.
    Transform& ct = cam->transform();
    const Vec3 p = ct.position() + ct.forward() * 1.5f + ct.right() * 0.9f;
    Canvas* label = Label(p, Color(1.f, 0.f, 0.f));
    Box plain = RedBox(Frame());
    ASSERT_GE(plain.x1, 0) << "the label is not drawn at all";
    EXPECT_GT(plain.height(), 0.2f * kH) << "the plain label is not big beside the camera";
    EXPECT_LT(float(plain.width()) / float(plain.height()), 2.f) << "the plain label is not cut by the screen's edge";

    label->maxViewportHeight = 0.08f;
    label->keepInView = true;
    Box fitted = RedBox(Frame(1));
    EXPECT_LE(fitted.height(), int(0.08f * kH) + 2) << "taller than its canvas allows";
    EXPECT_GT(fitted.height(), int(0.08f * kH) - 3);
    EXPECT_GT(fitted.x0, 0);
    // Whole: as wide as its 100 x 40 rectangle says for that height, not cut by the edge.
    EXPECT_NEAR(float(fitted.width()) / float(fitted.height()), 2.5f, 0.3f);
}

TEST_F(WorldLabel, ALabelKeptInViewIsDrawnClearOfAPillThatKeepsLabelsOut) {
    // A bot's label projects right under a HUD pill (drawn over the 3-D picture).
    Transform& ct = cam->transform();
    const Vec3 p = ct.position() + ct.forward() * 8.f + ct.up() * 1.f;
    Canvas* label = Label(p, Color(1.f, 0.f, 0.f));
    label->keepInView = true;
    const Vec3 s = cam->WorldToScreenPoint(p);
    ASSERT_TRUE(s.z > 0.f && s.x > 40.f && s.x < kW - 40.f && s.y > 40.f && s.y < kH - 40.f);
    GameObject* hud = GameObject::Create("Hud");
    auto* canvas = hud->AddComponent<Canvas>();
    canvas->scaleWithScreenSize = false;  // canvas units are screen pixels
    GameObject* pillGo = GameObject::Create("Pill", &hud->transform());
    auto* pill = pillGo->AddComponent<UiImage>();
    pill->color = Color(0.f, 0.f, 1.f);
    RectTransform* rt = pillGo->GetComponent<RectTransform>();
    rt->SetAnchorMin({0.f, 0.f});
    rt->SetAnchorMax({0.f, 0.f});
    rt->SetPivot({0.f, 0.f});
    // Narrower than the label and taller: the label's ends show on either side of it.
    const float pxPerUnit = glm::length(Vec2(cam->WorldToScreenPoint(p + ct.right()) - s));
    const Vec2 pillSize(0.6f * pxPerUnit, 0.6f * pxPerUnit);
    rt->SetSizeDelta(pillSize);
    rt->SetAnchoredPosition(Vec2(s) - 0.5f * pillSize);
    // Image rows run top-down: the pill's pixel rectangle.
    const int px0 = int(s.x - 0.5f * pillSize.x), px1 = int(s.x + 0.5f * pillSize.x);
    const int py0 = kH - int(s.y + 0.5f * pillSize.y), py1 = kH - int(s.y - 0.5f * pillSize.y);
    auto blueAt = [&](const Image& img) { return img.At(int(s.x), kH - 1 - int(s.y))[2] > 200; };

    // A pill that does not ask covers the label.
    Image covered = Frame();
    ASSERT_TRUE(blueAt(covered)) << "the pill is not drawn where its rectangle says";
    Box under = RedBox(covered);
    ASSERT_GE(under.x1, 0) << "no part of the label shows beside the pill";
    EXPECT_TRUE(under.x0 < px0 && under.x1 > px1) << "the label is not under the pill";

    pill->keepsLabelsOut = true;
    Image clear = Frame(1);
    EXPECT_TRUE(blueAt(clear));
    Box fitted = RedBox(clear);
    ASSERT_GE(fitted.x1, 0) << "the label is not drawn";
    EXPECT_TRUE(fitted.x1 < px0 || fitted.x0 > px1 || fitted.y1 < py0 || fitted.y0 > py1)
        << "the label overlaps the pill: label x " << fitted.x0 << ".." << fitted.x1 << " y " << fitted.y0 << ".."
        << fitted.y1 << ", pill x " << px0 << ".." << px1 << " y " << py0 << ".." << py1;
    // Whole and inside the view: as wide as its 100 x 40 rectangle says for its height.
    EXPECT_NEAR(float(fitted.width()) / float(fitted.height()), 2.5f, 0.3f);
    EXPECT_TRUE(fitted.x0 > 0 && fitted.y0 > 0 && fitted.x1 < kW - 1 && fitted.y1 < kH - 1);

    // A hidden pill keeps nothing out: the label goes back under where it projects.
    pillGo->SetActive(false);
    Image back = Frame(1);
    EXPECT_GT(back.At(int(s.x), kH - 1 - int(s.y))[0], 200);
}
