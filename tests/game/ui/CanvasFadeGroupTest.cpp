/*
 * Checks that a fade group blends its graphics toward a gray by a clamped power and can put the
 * original colours back. MakePanel builds an inactive panel with three images, wires the group and
 * activates it; the tests then call FadeIn and FadeOut and compare colours. Every scene is built
 * under an Engine made just before it.
 */
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/UiText.h"
#include "game/ui/CanvasFadeGroup.h"

namespace {

using engine::Color;
using engine::GameObject;

struct Panel {
    GameObject* root;
    engine::UiImage* a;
    engine::UiImage* b;
    engine::UiImage* skipped;
    game::CanvasFadeGroup* fade;
};

// The panel stays inactive until the fields are set, because the group works on them when it is
// activated: right after this call the list {a, b, a} already holds two entries.
Panel MakePanel(float power, bool fromChildren) {
    Panel p;
    p.root = GameObject::Create("Panel");
    p.root->SetActive(false);
    p.root->AddComponent<engine::Canvas>();
    auto add = [&](const char* name, Color c) {
        auto* img = GameObject::Create(name, &p.root->transform())->AddComponent<engine::UiImage>();
        img->color = c;
        return img;
    };
    p.a = add("A", {1.f, 0.f, 0.f, 1.f});
    p.b = add("B", {0.f, 1.f, 0.f, 0.5f});
    p.skipped = add("Skipped", {0.f, 0.f, 1.f, 1.f});
    p.fade = p.root->AddComponent<game::CanvasFadeGroup>();
    p.fade->getFromChildren = fromChildren;
    if (!fromChildren) p.fade->uiElements = {p.a, p.b, p.a};  // a duplicate is kept once
    p.fade->ignoreUIElements = {p.skipped};
    p.fade->grayColor = {0.2f, 0.2f, 0.2f, 1.f};
    p.fade->power = power;
    p.root->SetActive(true);
    return p;
}

void ExpectColor(Color c, Color e, const char* what) {
    EXPECT_NEAR(c.r, e.r, 1e-5f) << what;
    EXPECT_NEAR(c.g, e.g, 1e-5f) << what;
    EXPECT_NEAR(c.b, e.b, 1e-5f) << what;
    EXPECT_NEAR(c.a, e.a, 1e-5f) << what;
}

// The expected colours are original + (gray - original) * power, alpha included. At 0.5 the red of
// a goes from 1 to 0.6 and the alpha of b from 0.5 to 0.75; 1.5 gives the same as 1, and -1 the
// same as 0.
TEST(CanvasFadeGroup, PowerIsClampedToTheUnitRange) {
    const struct {
        float power;
        Color a, b;
    } cases[] = {
        {0.5f, {0.6f, 0.1f, 0.1f, 1.f}, {0.1f, 0.6f, 0.1f, 0.75f}},
        {1.f, {0.2f, 0.2f, 0.2f, 1.f}, {0.2f, 0.2f, 0.2f, 1.f}},
        {1.5f, {0.2f, 0.2f, 0.2f, 1.f}, {0.2f, 0.2f, 0.2f, 1.f}},
        {0.f, {1.f, 0.f, 0.f, 1.f}, {0.f, 1.f, 0.f, 0.5f}},
        {-1.f, {1.f, 0.f, 0.f, 1.f}, {0.f, 1.f, 0.f, 0.5f}},
    };
    for (const auto& c : cases) {
        engine::Engine eng;
        Panel p = MakePanel(c.power, false);
        ASSERT_EQ(p.fade->uiElements.size(), 2u);
        p.fade->FadeIn();
        ExpectColor(p.a->color, c.a, "a");
        ExpectColor(p.b->color, c.b, "b");
        ExpectColor(p.skipped->color, {0.f, 0.f, 1.f, 1.f}, "ignored");
        p.fade->FadeOut();
        ExpectColor(p.a->color, {1.f, 0.f, 0.f, 1.f}, "restored a");
        ExpectColor(p.b->color, {0.f, 1.f, 0.f, 0.5f}, "restored b");
    }
}

TEST(CanvasFadeGroup, ChildrenAreGatheredAndFadeOutFirstChangesNothing) {
    engine::Engine eng;
    Panel p = MakePanel(1.f, true);
    EXPECT_EQ(p.fade->uiElements.size(), 2u) << "every active graphic below, minus the ignored one";
    p.fade->FadeOut();
    ExpectColor(p.a->color, {1.f, 0.f, 0.f, 1.f}, "a");
    // Set after activation and still honoured, since the flag is read when the first frame runs.
    p.fade->fadeInOnstart = true;
    eng.RunFrames(1);
    ExpectColor(p.a->color, {0.2f, 0.2f, 0.2f, 1.f}, "dimmed before the first frame");
}

}  // namespace
