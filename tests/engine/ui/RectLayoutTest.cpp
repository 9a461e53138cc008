// Rect transforms under a screen-space canvas at two window sizes: anchors, offsets, pivots, the
// canvas scale and screen <-> canvas conversions.
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"

using namespace engine;

namespace {

struct Fixture {
    Engine eng;
    Canvas* canvas = nullptr;
    RectTransform* topRight = nullptr;  // 200x100 box anchored top-right, 20 units in
    RectTransform* bar = nullptr;       // stretched along the bottom with 50-unit margins, 80 high
    explicit Fixture(Vec2 screen) {
        UiSystem::Get().SetScreenSize(screen);
        GameObject* c = GameObject::Create("Canvas");
        canvas = c->AddComponent<Canvas>();
        canvas->matchWidthOrHeight = 0.f;
        GameObject* a = GameObject::Create("TopRight", &c->transform());
        topRight = a->AddComponent<RectTransform>();
        topRight->SetAnchorMin({1.f, 1.f});
        topRight->SetAnchorMax({1.f, 1.f});
        topRight->SetPivot({1.f, 1.f});
        topRight->SetSizeDelta({200.f, 100.f});
        topRight->SetAnchoredPosition({-20.f, -20.f});
        GameObject* b = GameObject::Create("Bar", &c->transform());
        bar = b->AddComponent<RectTransform>();
        bar->SetAnchorMin({0.f, 0.f});
        bar->SetAnchorMax({1.f, 0.f});
        bar->SetPivot({0.5f, 0.f});
        bar->SetOffsetMin({50.f, 30.f});
        bar->SetOffsetMax({-50.f, 110.f});
        eng.RunFrames(1);
    }
    Vec3 Corner(RectTransform* r, int i) {
        std::array<Vec3, 4> c;
        r->GetWorldCorners(c);
        return c[i];
    }
};

TEST(RectLayout, ReferenceResolutionMapsOneToOne) {
    Fixture f({1080.f, 1920.f});
    EXPECT_FLOAT_EQ(f.canvas->scaleFactor(), 1.f);
    // Upper-right corner of the box is 20 px in from the screen's upper-right corner.
    Vec3 ur = f.Corner(f.topRight, 2);
    EXPECT_NEAR(ur.x, 1060.f, 1e-3f);
    EXPECT_NEAR(ur.y, 1900.f, 1e-3f);
    Vec3 ll = f.Corner(f.topRight, 0);
    EXPECT_NEAR(ll.x, 860.f, 1e-3f);
    EXPECT_NEAR(ll.y, 1800.f, 1e-3f);
    EXPECT_NEAR(f.bar->size().x, 980.f, 1e-3f);
    EXPECT_NEAR(f.bar->size().y, 80.f, 1e-3f);
    EXPECT_NEAR(f.Corner(f.bar, 0).x, 50.f, 1e-3f);
    EXPECT_NEAR(f.Corner(f.bar, 0).y, 30.f, 1e-3f);
}

TEST(RectLayout, HalfSizeWindowScalesEverything) {
    Fixture f({540.f, 960.f});
    EXPECT_FLOAT_EQ(f.canvas->scaleFactor(), 0.5f);
    Vec3 ur = f.Corner(f.topRight, 2);
    EXPECT_NEAR(ur.x, 530.f, 1e-3f);
    EXPECT_NEAR(ur.y, 950.f, 1e-3f);
    EXPECT_NEAR(f.Corner(f.bar, 3).x, 540.f - 25.f, 1e-3f);
    // The values the game reads and writes stay in canvas units.
    EXPECT_NEAR(f.topRight->anchoredPosition().x, -20.f, 1e-4f);
    EXPECT_NEAR(f.bar->offsetMax().x, -50.f, 1e-4f);
    EXPECT_NEAR(f.bar->offsetMin().y, 30.f, 1e-4f);
}

TEST(RectLayout, WiderWindowMatchingWidthKeepsAnchorsWhenResized) {
    Fixture f({1080.f, 1920.f});
    // A landscape window: matching width, the canvas is 1080 units wide and 607.5 high.
    UiSystem::Get().SetScreenSize({1920.f, 1080.f});
    f.eng.RunFrames(1);
    float s = f.canvas->scaleFactor();
    EXPECT_NEAR(s, 1920.f / 1080.f, 1e-5f);
    Vec3 ur = f.Corner(f.topRight, 2);
    EXPECT_NEAR(ur.x, 1920.f - 20.f * s, 1e-2f);
    EXPECT_NEAR(ur.y, 1080.f - 20.f * s, 1e-2f);
    EXPECT_NEAR(f.topRight->anchoredPosition().x, -20.f, 1e-3f);
    // Matching height instead blends the scale toward the height ratio.
    f.canvas->matchWidthOrHeight = 1.f;
    f.eng.RunFrames(1);
    EXPECT_NEAR(f.canvas->scaleFactor(), 1080.f / 1920.f, 1e-5f);
    EXPECT_NEAR(f.Corner(f.topRight, 2).x, 1920.f - 20.f * 1080.f / 1920.f, 1e-2f);
}

// Fitting inside takes the smaller ratio whichever way the screen is held, so the whole reference
// rectangle is on screen: the top-right box stays inside on a wide and on a very tall screen.
TEST(RectLayout, FitInsideKeepsTheWholeReferenceOnScreen) {
    struct Case {
        Vec2 screen;
        float scale;
    };
    for (const Case& c : {Case{{1920.f, 1080.f}, 1080.f / 1920.f}, Case{{1080.f, 2400.f}, 1.f},
                          Case{{540.f, 960.f}, 0.5f}, Case{{3000.f, 400.f}, 400.f / 1920.f}}) {
        Fixture f(c.screen);
        f.canvas->matchWidthOrHeight = 0.5f;
        f.canvas->fitInside = true;
        f.eng.RunFrames(1);
        EXPECT_NEAR(f.canvas->scaleFactor(), c.scale, 1e-5f) << c.screen.x << "x" << c.screen.y;
        EXPECT_NEAR(f.canvas->scaleFactor(), Canvas::ScaleFor(c.screen, {1080.f, 1920.f}, 0.5f, true), 1e-6f);
        // The reference rectangle fits: at most the screen in both directions.
        EXPECT_LE(1080.f * f.canvas->scaleFactor(), c.screen.x + 1e-3f);
        EXPECT_LE(1920.f * f.canvas->scaleFactor(), c.screen.y + 1e-3f);
        Vec3 ll = f.Corner(f.topRight, 0);
        EXPECT_GE(ll.x, 0.f);
        EXPECT_GE(ll.y, 0.f);
    }
}

TEST(RectLayout, OffsetsAndPivotRoundTrip) {
    Fixture f({1080.f, 1920.f});
    RectTransform* r = f.bar;
    r->SetOffsetMin({-70.f, 10.f});
    EXPECT_NEAR(r->offsetMin().x, -70.f, 1e-4f);
    EXPECT_NEAR(r->offsetMax().x, -50.f, 1e-4f);  // the other corner stays
    EXPECT_NEAR(r->offsetMax().y, 110.f, 1e-4f);
    Vec3 before = f.Corner(r, 0);
    r->SetPivot({0.f, 1.f});
    Vec3 after = f.Corner(r, 0);
    EXPECT_NEAR(before.x, after.x, 1e-3f);  // a pivot change does not move the rectangle
    EXPECT_NEAR(before.y, after.y, 1e-3f);
}

TEST(RectLayout, MovingTheTransformMovesTheAnchoredPosition) {
    Fixture f({1080.f, 1920.f});
    Vec3 p = f.topRight->transform().position();
    f.topRight->transform().SetPosition(p + Vec3(0.f, -150.f, 0.f));
    EXPECT_NEAR(f.topRight->anchoredPosition().y, -170.f, 1e-3f);
    f.eng.RunFrames(1);
    EXPECT_NEAR(f.topRight->anchoredPosition().y, -170.f, 1e-3f);
}

TEST(RectLayout, ScreenAndCanvasConversions) {
    Fixture f({540.f, 960.f});
    Vec2 local = f.canvas->ScreenToCanvasLocal({540.f, 960.f});
    EXPECT_NEAR(local.x, 540.f, 1e-3f);  // the canvas is 1080x1920 units centred on its pivot
    EXPECT_NEAR(local.y, 960.f, 1e-3f);
    Vec2 back = f.canvas->CanvasLocalToScreen({0.f, 0.f});
    EXPECT_NEAR(back.x, 270.f, 1e-3f);
    EXPECT_NEAR(back.y, 480.f, 1e-3f);
    EXPECT_TRUE(f.topRight->ContainsWorldPoint({520.f, 930.f, 0.f}));
    EXPECT_FALSE(f.topRight->ContainsWorldPoint({535.f, 955.f, 0.f}));
}

// Elements nested four deep (stretched and fixed anchors, pivots off the middle, a plain object
// without a rectangle in between, whose children have no parent rectangle to follow) keep their
// anchored positions through window changes and a parent resized by code, and each one's corner
// lands where its anchors put it within its parent.
TEST(RectLayout, NestedElementsFollowTheirParentsThroughResizes) {
    Fixture f({1080.f, 1920.f});
    GameObject* panelGo = GameObject::Create("Panel", &f.canvas->transform());
    auto* panel = panelGo->AddComponent<RectTransform>();
    panel->Stretch({100.f, 200.f}, {-60.f, -300.f});
    GameObject* rowGo = GameObject::Create("Row", &panelGo->transform());
    auto* row = rowGo->AddComponent<RectTransform>();
    row->SetAnchorMin({0.f, 0.75f});
    row->SetAnchorMax({1.f, 1.f});
    row->SetPivot({0.2f, 0.9f});
    row->SetOffsetMin({10.f, 5.f});
    row->SetOffsetMax({-30.f, -15.f});
    GameObject* iconGo = GameObject::Create("Icon", &rowGo->transform());
    auto* icon = iconGo->AddComponent<RectTransform>();
    icon->SetAnchorMin({1.f, 0.5f});
    icon->SetAnchorMax({1.f, 0.5f});
    icon->SetPivot({1.f, 0.f});
    icon->SetSizeDelta({40.f, 40.f});
    icon->SetAnchoredPosition({-8.f, 3.f});
    GameObject* plain = GameObject::Create("Plain", &iconGo->transform());
    plain->transform().SetLocalPosition({5.f, 6.f, 0.f});
    GameObject* badgeGo = GameObject::Create("Badge", &plain->transform());
    auto* badge = badgeGo->AddComponent<RectTransform>();
    badge->SetAnchoredPosition({2.f, 1.f});
    f.eng.RunFrames(1);
    RectTransform* all[] = {panel, row, icon, badge};
    Vec2 anchored[4];
    for (int i = 0; i < 4; ++i) anchored[i] = all[i]->anchoredPosition();
    // Where an element's lower-left corner has to be in its parent's space, from its anchors.
    auto expectOnAnchors = [&](const char* when) {
        SCOPED_TRACE(when);
        for (int i = 0; i < 3; ++i) {
            RectTransform* r = all[i];
            EXPECT_NEAR(r->anchoredPosition().x, anchored[i].x, 1e-3f) << i;
            EXPECT_NEAR(r->anchoredPosition().y, anchored[i].y, 1e-3f) << i;
            const Rect pr = r->parentRect()->rect();
            const Vec2 want = pr.min() + pr.size() * r->anchorMin() + r->offsetMin();
            const Vec3 lp = r->transform().localPosition();
            const Rect own = r->rect();
            EXPECT_NEAR(lp.x + own.x, want.x, 1e-2f) << i;
            EXPECT_NEAR(lp.y + own.y, want.y, 1e-2f) << i;
        }
        // Without a parent rectangle the badge stays where it was put.
        EXPECT_EQ(badge->transform().localPosition(), Vec3(2.f, 1.f, 0.f));
    };
    expectOnAnchors("first layout");
    UiSystem::Get().SetScreenSize({1920.f, 1080.f});
    f.eng.RunFrames(1);
    expectOnAnchors("landscape");
    panel->SetOffsetMax({-260.f, -100.f});
    f.eng.RunFrames(1);
    anchored[0] = panel->anchoredPosition();
    expectOnAnchors("panel resized");
    UiSystem::Get().SetScreenSize({720.f, 1280.f});
    f.eng.RunFrames(2);
    expectOnAnchors("smaller portrait");
}

// The layout pass runs only when something may have moved an anchor, so each way of changing a
// parent's rectangle has to reach it: after each change (one at a time, in a fresh scene) and
// one frame, the child sits where its anchors put it in the changed parent. A child switched off
// while its parent changes catches up when it comes back.
TEST(RectLayout, EveryKindOfChangeIsFollowedAtTheNextFrame) {
    struct Case {
        const char* what;
        void (*change)(Fixture&, RectTransform& parent, GameObject& child);
    };
    const Case cases[] = {
        {"size delta",
         [](Fixture&, RectTransform& p, GameObject&) {
             p.SetSizeDelta({300.f, 500.f});
         }},
        {"anchor max",
         [](Fixture&, RectTransform& p, GameObject&) {
             p.SetAnchorMax({0.9f, 0.8f});
         }},
        {"anchor min",
         [](Fixture&, RectTransform& p, GameObject&) {
             p.SetAnchorMin({0.3f, 0.1f});
         }},
        {"pivot",
         [](Fixture&, RectTransform& p, GameObject&) {
             p.SetPivot({0.f, 1.f});
         }},
        {"offsets",
         [](Fixture&, RectTransform& p, GameObject&) {
             p.SetOffsetMin({30.f, 40.f});
         }},
        {"stretched",
         [](Fixture&, RectTransform& p, GameObject&) {
             p.Stretch({5.f, 5.f}, {-5.f, -5.f});
         }},
        {"window",
         [](Fixture&, RectTransform&, GameObject&) {
             UiSystem::Get().SetScreenSize({1920.f, 1080.f});
         }},
        {"while switched off",
         [](Fixture& f, RectTransform& p, GameObject& child) {
             child.SetActive(false);
             f.eng.RunFrames(1);
             p.SetSizeDelta({-200.f, -700.f});
             f.eng.RunFrames(2);
             child.SetActive(true);
         }},
        {"canvas switched off and on",
         [](Fixture& f, RectTransform& p, GameObject&) {
             f.canvas->gameObject()->SetActive(false);
             UiSystem::Get().SetScreenSize({720.f, 1280.f});
             p.SetSizeDelta({-100.f, -100.f});
             f.eng.RunFrames(1);
             f.canvas->gameObject()->SetActive(true);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f({1080.f, 1920.f});
        GameObject* parentGo = GameObject::Create("Parent", &f.canvas->transform());
        auto* parent = parentGo->AddComponent<RectTransform>();
        parent->SetAnchorMin({0.2f, 0.3f});
        parent->SetAnchorMax({0.7f, 0.6f});
        parent->SetSizeDelta({-20.f, 40.f});
        GameObject* childGo = GameObject::Create("Child", &parentGo->transform());
        auto* child = childGo->AddComponent<RectTransform>();
        child->SetAnchorMin({1.f, 0.f});
        child->SetAnchorMax({1.f, 0.f});
        child->SetPivot({1.f, 0.f});
        child->SetSizeDelta({50.f, 30.f});
        child->SetAnchoredPosition({-12.f, 7.f});
        f.eng.RunFrames(2);
        const Vec3 before = childGo->transform().localPosition();
        c.change(f, *parent, *childGo);
        f.eng.RunFrames(1);
        // The child's lower-right corner is 12 in from its parent's right edge and 7 above its bottom.
        const Rect pr = parent->rect();
        const Vec3 lp = childGo->transform().localPosition();
        EXPECT_NEAR(lp.x, pr.x + pr.width - 12.f, 1e-3f);
        EXPECT_NEAR(lp.y, pr.y + 7.f, 1e-3f);
        EXPECT_NE(lp, before) << "the change moved the corner";
    }
}

}  // namespace
