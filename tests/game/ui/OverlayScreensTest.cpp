/*
 * Drives overlay widgets through simulated time: skulls that fly to a counter, a countdown gauge
 * and a panel that moves between stored points. Frames run at 60 a second, so the tests pick frame
 * counts just before or after the moment they check. The skull tests share a scene builder and two
 * helpers that scan the screen's direct children, where flying and spare skulls both live. Their
 * central rule is that the arrival callback runs once per skull, however its flight ends.
 */
#include <gtest/gtest.h>

#include "engine/content/ComponentRegistry.h"
#include "engine/content/Content.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RegisterUi.h"
#include "engine/ui/UiImage.h"
#include "game/ui/FlyBarComtroll.h"
#include "game/ui/MainScreen.h"
#include "game/ui/SkullFlyScreen.h"
#include "game/ui/UIManager.h"
#include "game/ui/UIMoveAnimator.h"

namespace {

using engine::GameObject;
using engine::Vec3;

// The path is start, bend point, end. With m = (250, 650), which is start plus half of end and not
// the midpoint, a third argument of 0 puts the bend at (375, 325) and -1 puts it at (575, -125).
TEST(SkullFlyScreen, PathBendsToEitherSide) {
    const Vec3 start{100, 200, 0}, end{300, 900, 0};
    Vec3 m = start + 0.5f * end;  // (250, 650, 0)
    auto straight = game::SkullFlyScreen::SkullPath(start, end, 0);
    EXPECT_EQ(straight[0], start);
    EXPECT_EQ(straight[2], end);
    EXPECT_NEAR(straight[1].x, 1.5f * m.x, 1e-3f);
    EXPECT_NEAR(straight[1].y, 0.5f * m.y, 1e-3f);
    auto turned = game::SkullFlyScreen::SkullPath(start, end, -1);
    EXPECT_NEAR(turned[1].x, m.x + 0.5f * m.y, 1e-3f);
    EXPECT_NEAR(turned[1].y, -0.5f * m.x, 1e-3f);
    EXPECT_NEAR(turned[1].z, 0.5f * m.z, 1e-3f);
}

struct SkullScene {
    game::SkullFlyScreen* screen;
    GameObject* counter;
};

// Needs a live Engine. Component types are registered before the template that names
// RectTransform, and the screen is activated only once it has its template name and target. The
// counter's scale of 0.5 lets a test tell a skull's final scale from a plain 1.
SkullScene MakeSkullScene() {
    engine::RegisterUiComponents();
    auto errors = engine::Content::Get().AddTemplate(
        "TestSkull", nlohmann::json::parse(R"({"name": "Skull", "components": [{"type": "RectTransform"}]})"));
    EXPECT_TRUE(errors.ok()) << errors.Joined();
    GameObject::Create("UI")->AddComponent<game::UIManager>();
    GameObject* root = GameObject::Create("SkullScreen");
    root->SetActive(false);
    auto* canvas = root->AddComponent<engine::Canvas>();
    auto* screen = root->AddComponent<game::SkullFlyScreen>();
    screen->domainCanvas = canvas;
    screen->skullTemplate.name = "TestSkull";
    GameObject* counter = GameObject::Create("Counter", &root->transform());
    counter->transform().SetPosition({900, 1800, 0});
    counter->transform().SetLocalScale(Vec3(0.5f));
    screen->targetPosition = &counter->transform();
    root->SetActive(true);
    return {screen, counter};
}

// The overlay's children that are switched on (the counter and the skulls in the air).
int ShownChildren(const game::SkullFlyScreen& screen) {
    int n = 0;
    for (size_t i = 0; i < screen.transform().childCount(); ++i)
        if (screen.transform().GetChild(i)->gameObject()->activeSelf()) ++n;
    return n;
}

// Returns the first active child other than the counter, or null when nothing flies, so the result
// is unambiguous only while a single skull is in the air.
GameObject* FlyingSkull(const game::SkullFlyScreen& screen, const GameObject* counter) {
    for (size_t i = 0; i < screen.transform().childCount(); ++i) {
        GameObject* c = screen.transform().GetChild(i)->gameObject();
        if (c != counter && c->activeSelf()) return c;
    }
    return nullptr;
}

// A flight lasts about 1.5 s, or 90 frames. The first skull is due near frame 90 and the second,
// launched at frame 30, near frame 120, so the checks at frames 88, 92 and 122 see 0, 1 and 2
// arrivals.
TEST(SkullFlyScreen, EachSkullArrivesAfterItsFlightAndCallsBackOnce) {
    engine::Engine eng;
    SkullScene s = MakeSkullScene();
    EXPECT_EQ(game::UIManager::Instance->GetScreen<game::SkullFlyScreen>(), s.screen);
    int arrived = 0;
    s.screen->SpawnSkull({10, 20, 0}, [&] { ++arrived; });
    eng.RunFrames(30);  // 0.5 s
    s.screen->SpawnSkull({500, 300, 0}, [&] { ++arrived; });
    EXPECT_EQ(ShownChildren(*s.screen), 3) << "two skulls fly at once beside the counter";
    EXPECT_EQ(s.screen->skullsInFlight(), 2);
    eng.RunFrames(58);  // 1.467 s
    EXPECT_EQ(arrived, 0);
    eng.RunFrames(4);  // 1.533 s: the first has arrived
    EXPECT_EQ(arrived, 1);
    eng.RunFrames(30);
    EXPECT_EQ(arrived, 2) << "one call per skull, on its own arrival";
    eng.RunFrames(2);
    EXPECT_EQ(ShownChildren(*s.screen), 1) << "skulls are switched off on arrival";
    EXPECT_EQ(s.screen->skullsInFlight(), 0);
}

TEST(SkullFlyScreen, ALandedSkullFliesAgainFromTheNewPointGrowingFromNothing) {
    engine::Engine eng;
    SkullScene s = MakeSkullScene();
    eng.RunFrames(1);  // the screen has started and made its spare skulls
    const size_t children = s.screen->transform().childCount();
    EXPECT_EQ(children, 1u + game::SkullFlyScreen::kSpareSkulls) << "the spares wait under the screen";
    EXPECT_EQ(ShownChildren(*s.screen), 1) << "switched off until a knock-down";
    int arrived = 0;
    s.screen->SpawnSkull({10, 20, 0}, [&] { ++arrived; });
    // Held as a Ref so that the check after landing can tell whether the object still exists.
    engine::Ref<GameObject> first = FlyingSkull(*s.screen, s.counter);
    ASSERT_TRUE(first);
    // 95 frames are about 1.58 s, just past one flight.
    eng.RunFrames(95);
    ASSERT_EQ(arrived, 1);
    ASSERT_TRUE(first) << "kept after landing";
    EXPECT_FALSE(first->activeSelf());
    // Every later knock-down flies a kept skull: the overlay builds none.
    for (int i = 0; i < 2 * game::SkullFlyScreen::kSpareSkulls; ++i) {
        // The loop makes twice as many flights as there are spares, one at a time, so a skull that
        // did not come back for reuse would change the child count checked at the end.
        s.screen->SpawnSkull({500, 300, 0}, [&] { ++arrived; });
        GameObject* again = FlyingSkull(*s.screen, s.counter);
        ASSERT_NE(again, nullptr);
        // It starts small at the new point, not at the counter's size where the last one landed.
        EXPECT_EQ(again->transform().localScale(), Vec3(0.f));
        EXPECT_NEAR(again->transform().position().x, 500.f, 1e-3f);
        EXPECT_NEAR(again->transform().position().y, 300.f, 1e-3f);
        eng.RunFrames(95);
        EXPECT_EQ(arrived, 2 + i) << "one call for each flight";
    }
    EXPECT_EQ(s.screen->transform().childCount(), children);
}

TEST(SkullFlyScreen, ASkullEndsAtTheCounterAtTheCountersScale) {
    engine::Engine eng;
    SkullScene s = MakeSkullScene();
    eng.RunFrames(1);  // the canvas has fitted the screen
    engine::Vec3 scaleAtArrival{-1.f};
    engine::Ref<GameObject> skullRef;
    // The scale is captured at the moment of landing. skullRef is filled in only after SpawnSkull
    // returns, which works because the callback waits for the arrival; the initial -1 would show
    // that it never ran.
    s.screen->SpawnSkull({10, 20, 0}, [&] { scaleAtArrival = skullRef->transform().localScale(); });
    GameObject* skull = FlyingSkull(*s.screen, s.counter);
    ASSERT_NE(skull, nullptr);
    skullRef = skull;
    EXPECT_EQ(skull->transform().localScale(), Vec3(0.f));
    eng.RunFrames(30);
    EXPECT_NEAR(skull->transform().localScale().x, 0.75f, 1e-3f);
    // That makes 89 frames, one short of the landing, so the skull is still in flight but within 2
    // units of the counter.
    eng.RunFrames(59);
    Vec3 target = s.counter->transform().position();
    EXPECT_NEAR(skull->transform().position().x, target.x, 2.f);
    EXPECT_NEAR(skull->transform().position().y, target.y, 2.f);
    eng.RunFrames(3);
    // The flight ends at the counter's world scale, taken as the skull's own scale.
    EXPECT_NEAR(scaleAtArrival.x, s.counter->transform().lossyScale().x, 1e-3f);
    ASSERT_TRUE(skullRef);
    EXPECT_FALSE(skullRef->activeSelf()) << "switched off on arrival";
}

TEST(SkullFlyScreen, EndedFlightsLandAtOnceAndLaterKnockDownsFlyNoSkull) {
    // The HUD hides at the finish: the skulls in the air land that moment (counted once, gone),
    // and a knock-down after it is counted without a skull crossing the view.
    engine::Engine eng;
    SkullScene s = MakeSkullScene();
    int arrived = 0;
    s.screen->SpawnSkull({10, 20, 0}, [&] { ++arrived; });
    eng.RunFrames(30);
    s.screen->SpawnSkull({500, 300, 0}, [&] { ++arrived; });
    eng.RunFrames(10);
    ASSERT_EQ(ShownChildren(*s.screen), 3);
    ASSERT_EQ(arrived, 0);
    // This HUD is given no fields, not even the skull screen, so HideAllUI has to reach that
    // screen by itself.
    auto* hud = GameObject::Create("HUD")->AddComponent<game::MainScreen>();
    hud->HideAllUI();
    EXPECT_TRUE(s.screen->flightsEnded());
    EXPECT_EQ(arrived, 2);
    s.screen->SpawnSkull({200, 200, 0}, [&] { ++arrived; });
    EXPECT_EQ(arrived, 3) << "counted at once";
    eng.RunFrames(2);
    EXPECT_EQ(ShownChildren(*s.screen), 1) << "no skull left on the overlay";
    EXPECT_EQ(s.screen->skullsInFlight(), 0);
    // Two seconds outlast a whole flight, so one that was ended but kept running would show up
    // here as an extra arrival.
    eng.RunFrames(120);
    EXPECT_EQ(arrived, 3) << "no flight calls back a second time";
}

// currentValue climbs from 0 to 1 in 5 s and the fill is 1 minus it, so 1 s leaves 0.8. The fade
// out comes before the end: at 0.9 the group is already invisible while the countdown still runs.
TEST(FlyBarComtroll, CountdownEmptiesTheFillAndFadesInThenOut) {
    engine::Engine eng;
    GameObject* bar = GameObject::Create("FlyBar");
    bar->SetActive(false);
    auto* group = bar->AddComponent<engine::CanvasGroup>();
    auto* fill = GameObject::Create("Fill", &bar->transform())->AddComponent<engine::UiImage>();
    auto* ring = GameObject::Create("Ring", &bar->transform())->AddComponent<engine::RadialSegmentedBar>();
    auto* gauge = bar->AddComponent<game::FlyBarComtroll>();
    gauge->_group = group;
    gauge->_fillImage = fill;
    gauge->_circularHealthBar = ring;
    bar->SetActive(true);
    gauge->resetValue();
    EXPECT_EQ(group->alpha, 0.f);
    EXPECT_EQ(ring->lineWidth(), 0.f);
    gauge->startTimer();
    eng.RunFrames(60);  // 1 s = 50 fixed steps
    EXPECT_NEAR(fill->fillAmount(), 0.8f, 0.01f);
    EXPECT_TRUE(gauge->isShow);
    EXPECT_NEAR(group->alpha, 1.f, 1e-4f) << "faded in over 0.25 s";
    // Had this call restarted the countdown, the check at 3.5 s would find 0.5 instead of 0.7.
    gauge->startTimer();  // ignored while running
    eng.RunFrames(150);   // 3.5 s: currentValue 0.7
    EXPECT_NEAR(gauge->currentValue, 0.7f, 0.01f);
    eng.RunFrames(60);  // 4.5 s: currentValue 0.9 → faded out
    EXPECT_TRUE(gauge->isHide);
    EXPECT_EQ(group->alpha, 0.f);
    // 5.5 s in all, past the 5 s end, where the fill rests at 0.
    eng.RunFrames(60);
    EXPECT_NEAR(fill->fillAmount(), 0.f, 1e-4f);
}

// The local position must be set before activation, because the mover keeps it as the awake
// position that ResetToAwake returns to. The panel is a direct child of the canvas, so its local
// and canvas-space positions are the same and can be compared with each other.
TEST(UIMoveAnimator, PointsAreKeptInTheCanvasSpaceAndTweenedTo) {
    engine::Engine eng;
    GameObject* canvasObject = GameObject::Create("Canvas");
    auto* canvas = canvasObject->AddComponent<engine::Canvas>();
    GameObject* panel = GameObject::Create("Panel", &canvasObject->transform());
    panel->SetActive(false);
    panel->transform().SetLocalPosition({10, 20, 0});
    auto* mover = panel->AddComponent<game::UIMoveAnimator>();
    mover->parentCanvas = canvas;
    mover->StartPoint = {-100, 0, 0};
    mover->EndPoint = {0, 300, 0};
    mover->setStartPoint = true;
    mover->setEndPoint = true;
    panel->SetActive(true);
    eng.RunFrames(1);
    Vec3 start = mover->StartPosition();
    EXPECT_NEAR(start.x - canvasObject->transform().InverseTransformPoint(panel->transform().position()).x, 0.f, 1e-3f)
        << "both flags set: the element ends at the start point";
    EXPECT_EQ(mover->AwakePosition(), Vec3(10, 20, 0));
    mover->MoveToEnd(0.5f);
    // One frame more than 0.5 s takes, so the tween has finished.
    eng.RunFrames(31);
    EXPECT_NEAR(panel->transform().localPosition().y, mover->EndPosition().y, 1e-3f);
    mover->ResetToAwake();
    EXPECT_EQ(panel->transform().localPosition(), Vec3(10, 20, 0));
}

}  // namespace
