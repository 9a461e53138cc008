// Graphics: text metrics from the TTF, alignment and wrapping, image fills, opacity groups in
// the draw list, and cached meshes for unchanged labels.
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RadialSegmentedBar.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/UiText.h"

using namespace engine;

namespace {

// Gives every test a running engine and one canvas to hang graphics on. The engine is a member, so
// it is built before SetUp creates objects and torn down only after the test body.
class Graphics : public ::testing::Test {
protected:
    void SetUp() override {
        UiSystem::Get().SetScreenSize({1080.f, 1920.f});
        canvasGo = GameObject::Create("Canvas");
        canvasGo->AddComponent<Canvas>();
        // A fatal failure in SetUp makes gtest skip the test body, so no test measures text
        // without a font.
        ASSERT_TRUE(Font::Default()) << "DejaVu Sans is needed (fonts-dejavu-core)";
    }
    // Builds an object with one graphic of the given size and returns the graphic. Without a
    // parent it goes directly under the canvas; T has to offer rectTransform().
    template <class T>
    T* Add(const char* name, Vec2 size, Transform* parent = nullptr) {
        GameObject* go = GameObject::Create(name, parent ? parent : &canvasGo->transform());
        T* g = go->AddComponent<T>();
        g->rectTransform()->SetSizeDelta(size);
        return g;
    }
    Engine eng;
    GameObject* canvasGo = nullptr;
};

TEST_F(Graphics, TextMetricsScaleWithSizeAndMarkupShrinksTheSuffix) {
    UiText* a = Add<UiText>("A", {1000.f, 400.f});
    a->fontSize = 100.f;
    a->SetText("1ST");
    a->Measure();
    float big = a->preferredSize().x;
    // The digit keeps size 100 and only the suffix drops to 50, so the width must fall between the
    // all-50 and the all-100 text.
    a->SetText("1<size=50>ST</size>");
    a->Measure();
    float mixed = a->preferredSize().x;
    a->fontSize = 50.f;
    a->SetText("1ST");
    a->Measure();
    float small = a->preferredSize().x;
    EXPECT_NEAR(small * 2.f, big, 1.f);  // widths scale with the em size
    EXPECT_GT(mixed, small);
    EXPECT_LT(mixed, big);
    // One quad for each character of the last text set, "1ST".
    EXPECT_EQ(a->layout().quads.size(), 3u);
}

TEST_F(Graphics, WrapBreaksAtSpacesAndNewlines) {
    UiText* t = Add<UiText>("T", {300.f, 800.f});
    t->fontSize = 40.f;
    t->SetText("POSITION\n3/6");
    t->Measure();
    // Exactly two lines means that the newline breaks the text and that neither part wraps again
    // within 300.
    EXPECT_EQ(t->layout().lineCount, 2);
    t->SetText("one two three four five six");
    t->Measure();
    int lines = t->layout().lineCount;
    EXPECT_GE(lines, 2);
    EXPECT_LE(t->preferredSize().x, 300.f);
    // Without wrapping the same text stays on one line and its preferred width may exceed the
    // rectangle.
    t->wrap = false;
    t->Measure();
    EXPECT_EQ(t->layout().lineCount, 1);
    EXPECT_GT(t->preferredSize().x, 300.f);
}

TEST_F(Graphics, AlignmentPlacesTheBlockInTheRectangle) {
    UiText* t = Add<UiText>("T", {600.f, 200.f});
    t->fontSize = 40.f;
    t->SetText("Hi");
    // Lays the text out again for the current alignment and returns the left edge of the block.
    // The huge start value loses to any real quad.
    auto minX = [&] {
        t->Measure();
        float m = 1e9f;
        for (auto& q : t->layout().quads) m = std::min(m, q.min.x);
        return m;
    };
    t->alignment = TextAnchor::MiddleLeft;
    float left = minX();
    t->alignment = TextAnchor::MiddleRight;
    float right = minX();
    t->alignment = TextAnchor::MiddleCenter;
    float centre = minX();
    EXPECT_LT(left, 10.f);
    // Alignment shares out the free width: none of it lies to the left of the block, half of it,
    // or all of it. So the centred block sits midway between the other two.
    EXPECT_NEAR(centre - left, (right - left) * 0.5f, 1.f);
    EXPECT_GT(right, 600.f - t->preferredSize().x - 10.f);
}

// Adds up triangle areas, taking three vertices at a time as one triangle. The absolute value
// makes the winding irrelevant, but overlapping triangles would count twice. Writing the bound as
// i + 2 < size keeps an empty mesh from wrapping the unsigned size.
float FilledArea(const UiMesh& m) {
    float a = 0.f;
    for (size_t i = 0; i + 2 < m.vertices.size(); i += 3) {
        Vec2 p = m.vertices[i].position, q = m.vertices[i + 1].position, r = m.vertices[i + 2].position;
        a += std::fabs((q.x - p.x) * (r.y - p.y) - (r.x - p.x) * (q.y - p.y)) * 0.5f;
    }
    return a;
}

TEST_F(Graphics, FillAmountCoversTheRightShareForEveryMethod) {
    UiImage* img = Add<UiImage>("Bar", {200.f, 100.f});
    img->type = ImageType::Filled;
    for (FillMethod m : {FillMethod::Horizontal, FillMethod::Vertical, FillMethod::Radial360}) {
        img->fillMethod = m;
        for (float f : {0.f, 0.25f, 0.375f, 1.f}) {  // radial sweeps are exact at eighths
            img->SetFillAmount(f);
            // The full image is 200 x 100 = 20000, so a fill of 0.375 should cover 7500, give or
            // take 200.
            EXPECT_NEAR(FilledArea(img->Mesh(1.f)), 20000.f * f, 20000.f * 0.01f)
                << "method " << static_cast<int>(m) << " fill " << f;
        }
    }
    // Amounts outside 0 to 1 are clamped: 1.7 becomes 1 and -1 becomes 0.
    img->SetFillAmount(1.7f);
    EXPECT_FLOAT_EQ(img->fillAmount(), 1.f);
    img->SetFillAmount(-1.f);
    EXPECT_FLOAT_EQ(img->fillAmount(), 0.f);
}

TEST_F(Graphics, HorizontalFillFromTheRightKeepsTheRightEdge) {
    UiImage* img = Add<UiImage>("Bar", {200.f, 100.f});
    img->type = ImageType::Filled;
    img->fillOrigin = 1;
    img->SetFillAmount(0.25f);
    float minX = 1e9f, maxX = -1e9f;
    for (auto& v : img->Mesh(1.f).vertices) {
        minX = std::min(minX, v.position.x);
        maxX = std::max(maxX, v.position.x);
    }
    // Vertices are relative to the centre, so the bar spans -100 to 100, and a quarter of 200 kept
    // at the right runs from 50 to 100.
    EXPECT_NEAR(maxX, 100.f, 1e-3f);
    EXPECT_NEAR(minX, 50.f, 1e-3f);
}

TEST_F(Graphics, GroupsMultiplyAlphaDownTheTree) {
    GameObject* outer = GameObject::Create("Outer", &canvasGo->transform());
    outer->AddComponent<RectTransform>();
    outer->AddComponent<CanvasGroup>()->alpha = 0.5f;
    GameObject* inner = GameObject::Create("Inner", &outer->transform());
    inner->AddComponent<RectTransform>();
    auto* innerGroup = inner->AddComponent<CanvasGroup>();
    innerGroup->alpha = 0.5f;
    UiImage* img = Add<UiImage>("Img", {10.f, 10.f}, &inner->transform());
    img->color = Color(1, 0, 0, 0.8f);
    UiDrawList list;
    UiSystem::Get().BuildDrawList(list);
    ASSERT_FALSE(list.vertices.empty());
    // Both groups apply: 0.8 * 0.5 * 0.5 = 0.2.
    EXPECT_NEAR(list.vertices[0].color.a, 0.8f * 0.25f, 1e-5f);
    innerGroup->ignoreParentGroups = true;
    // The same list is passed again without clearing it; each build replaces the old contents, so
    // vertex 0 is from this build.
    UiSystem::Get().BuildDrawList(list);
    EXPECT_NEAR(list.vertices[0].color.a, 0.8f * 0.5f, 1e-5f);
    // A group at zero alpha produces no vertices at all, rather than transparent ones. The inner
    // group has to heed its parents again, or the image would still be drawn.
    outer->GetComponent<CanvasGroup>()->alpha = 0.f;
    innerGroup->ignoreParentGroups = false;
    UiSystem::Get().BuildDrawList(list);
    EXPECT_TRUE(list.vertices.empty());
}

TEST_F(Graphics, UnchangedTextKeepsItsMesh) {
    UiText* t = Add<UiText>("T", {400.f, 100.f});
    t->SetText("12<size=12><color=#FDDF40>KM/H</color></size>");
    const UiMesh& m = t->Mesh(1.f);
    // The buffer address stands for the identity of the mesh: if it is the same after setting
    // equal text, nothing was rebuilt into new storage. Address and size are copied out because m
    // refers to the live mesh.
    const UiVertex* data = m.vertices.data();
    size_t n = m.vertices.size();
    ASSERT_GT(n, 0u);
    t->SetText("12<size=12><color=#FDDF40>KM/H</color></size>");
    EXPECT_EQ(t->Mesh(1.f).vertices.data(), data);
    EXPECT_EQ(t->Mesh(1.f).vertices.size(), n);
    t->SetText("13<size=12><color=#FDDF40>KM/H</color></size>");
    // 13 has as many glyphs as 12, so the rebuilt mesh has the same vertex count.
    EXPECT_EQ(t->Mesh(1.f).vertices.size(), n);
    // The suffix keeps its colour; the digits take the label's.
    t->color = Color(0, 0, 1, 1);
    const UiMesh& m2 = t->Mesh(1.f);
    // The first vertex belongs to the leading digit and the last to the end of the tagged suffix.
    EXPECT_EQ(m2.vertices.front().color, Color(0, 0, 1, 1));
    EXPECT_NEAR(m2.vertices.back().color.r, 0xFD / 255.f, 1e-3f);
}

TEST_F(Graphics, RadialBarDrawsNothingAtZeroLineWidth) {
    auto* bar = Add<RadialSegmentedBar>("Ring", {100.f, 100.f});
    EXPECT_FALSE(bar->Mesh(1.f).vertices.empty());
    bar->SetLineWidth(0.f);
    EXPECT_TRUE(bar->Mesh(1.f).vertices.empty());
    bar->SetLineWidth(10.f);
    // Without gaps the segments form an unbroken ring, so the area can be checked against the
    // plain ring formula.
    bar->gapDegrees = 0.f;
    bar->SetFillAmount(0.5f);
    // Ring area pi(50^2 - 40^2); the lit half carries the bar colour.
    float lit = 0.f;
    const UiMesh& m = bar->Mesh(1.f);
    // Picks out the lit triangles by the colour of their first vertex and sums their areas as
    // FilledArea does.
    for (size_t i = 0; i + 2 < m.vertices.size(); i += 3)
        if (m.vertices[i].color == bar->color) {
            Vec2 p = m.vertices[i].position, q = m.vertices[i + 1].position, r = m.vertices[i + 2].position;
            lit += std::fabs((q.x - p.x) * (r.y - p.y) - (r.x - p.x) * (q.y - p.y)) * 0.5f;
        }
    // Half of pi * 900 is about 1414. The tolerance leaves room for arcs that are drawn with
    // straight edges.
    EXPECT_NEAR(lit, 0.5f * math::kPi * (2500.f - 1600.f), 20.f);
}

}  // namespace
