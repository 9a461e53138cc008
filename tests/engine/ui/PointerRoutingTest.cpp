// Pointer routing: a full-screen panel under a button, drags, releases outside, opacity groups.
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/UiSystem.h"

using namespace engine;

namespace {

// Records what a full-screen steering panel would see.
struct Panel : Component, IPointerDownHandler, IPointerUpHandler, IBeginDragHandler, IDragHandler {
    ENGINE_COMPONENT(Panel)
    std::vector<std::string> log;
    // Filled by OnDrag only; the position at the start of a drag goes to beginAt instead.
    std::vector<Vec2> dragPositions;
    void OnPointerDown(PointerEventData&) override { log.push_back("down"); }
    void OnPointerUp(PointerEventData&) override { log.push_back("up"); }
    void OnBeginDrag(PointerEventData& e) override {
        log.push_back("begin");
        // Takes the position from the current raycast and not from the pointer itself, so it
        // depends on the pointer being over something.
        beginAt = e.pointerCurrentRaycast.screenPosition;
    }
    void OnDrag(PointerEventData& e) override {
        log.push_back("drag");
        dragPositions.push_back(e.pointerCurrentRaycast.screenPosition);
    }
    Vec2 beginAt{0.f};
};

// Sets up two siblings under one canvas: a screen-filling panel and, created after it and
// therefore on top, a 200 x 200 button in the centre. Tests send pointer events and then read the
// panel's log and the click count to see who received them.
class PointerRouting : public ::testing::Test {
protected:
    void SetUp() override {
        ui = &UiSystem::Get();
        // The size fixes the coordinates used below: the middle is (270, 480) and the button
        // covers 170 to 370 by 380 to 580.
        ui->SetScreenSize({540.f, 960.f});
        GameObject* c = GameObject::Create("Canvas");
        c->AddComponent<Canvas>();
        GameObject* p = GameObject::Create("Panel", &c->transform());
        auto* img = p->AddComponent<UiImage>();
        img->color = Color(0, 0, 0, 0);  // invisible, still takes hits
        img->rectTransform()->Stretch();
        panel = p->AddComponent<Panel>();
        GameObject* b = GameObject::Create("Restart", &c->transform());
        b->AddComponent<UiImage>()->rectTransform()->SetSizeDelta({200.f, 200.f});  // centre of the screen
        group = b->AddComponent<CanvasGroup>();
        button = b->AddComponent<Button>();
        button->onClick.AddListener([this] { ++clicks; });
        eng.RunFrames(1);
    }
    Engine eng;
    UiSystem* ui = nullptr;
    Panel* panel = nullptr;
    Button* button = nullptr;
    CanvasGroup* group = nullptr;
    int clicks = 0;
    const Vec2 center{270.f, 480.f};
};

TEST_F(PointerRouting, ButtonOnTopTakesThePress) {
    ui->DispatchPointer(UiPointerAction::Down, center);
    // The release is slightly off the press point but still on the button, so it counts as a
    // click.
    ui->DispatchPointer(UiPointerAction::Up, center + Vec2(5.f));
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(panel->log.empty());
}

TEST_F(PointerRouting, ReleaseOutsideTheButtonDoesNotClick) {
    ui->DispatchPointer(UiPointerAction::Down, center);
    ui->DispatchPointer(UiPointerAction::Move, {20.f, 20.f});
    ui->DispatchPointer(UiPointerAction::Up, {20.f, 20.f});
    EXPECT_EQ(clicks, 0);
    EXPECT_TRUE(panel->log.empty());  // the press stays with the button
    // Press outside, release on the button: no click either.
    ui->DispatchPointer(UiPointerAction::Down, {20.f, 20.f});
    // The object that took the press also gets the release, wherever that happens. So the panel
    // logs both events, and the button sees no click because the press was not its own.
    ui->DispatchPointer(UiPointerAction::Up, center);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(panel->log, (std::vector<std::string>{"down", "up"}));
}

TEST_F(PointerRouting, NonInteractableButtonStillBlocksThePanel) {
    button->interactable = false;
    ui->DispatchPointer(UiPointerAction::Down, center);
    ui->DispatchPointer(UiPointerAction::Up, center);
    EXPECT_EQ(clicks, 0);
    // Switching off interaction stops the click but not the hit: the button still swallows the
    // press.
    EXPECT_TRUE(panel->log.empty());
    // The button's own flag goes back on so that the group's flag alone is what prevents the next
    // click.
    button->interactable = true;
    group->interactable = false;  // a group above turns it off too
    ui->DispatchPointer(UiPointerAction::Down, center);
    ui->DispatchPointer(UiPointerAction::Up, center);
    EXPECT_EQ(clicks, 0);
}

TEST_F(PointerRouting, GroupThatDoesNotBlockLetsPressesThrough) {
    // Here the button is left out of hit testing altogether, so the press lands on the panel
    // behind it, unlike in the non-interactable case.
    group->blocksRaycasts = false;
    ui->DispatchPointer(UiPointerAction::Down, center);
    ui->DispatchPointer(UiPointerAction::Up, center);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(panel->log, (std::vector<std::string>{"down", "up"}));
}

TEST_F(PointerRouting, DragBeginsAfterTheThresholdThenFollows) {
    Vec2 start{100.f, 100.f};
    ui->DispatchPointer(UiPointerAction::Down, start);
    ui->DispatchPointer(UiPointerAction::Move, start + Vec2(5.f, 0.f));  // under the threshold
    ui->DispatchPointer(UiPointerAction::Move, start + Vec2(30.f, 0.f));
    ui->DispatchPointer(UiPointerAction::Move, start + Vec2(60.f, 0.f));
    ui->DispatchPointer(UiPointerAction::Up, start + Vec2(60.f, 0.f));
    // Three moves give only two drags: the 5 unit move is ignored, the 30 unit move sends begin
    // and the first drag together, and the last move sends the second drag.
    EXPECT_EQ(panel->log, (std::vector<std::string>{"down", "begin", "drag", "drag", "up"}));
    // The drag begins at the point where the threshold was crossed, not at the press.
    EXPECT_EQ(panel->beginAt, start + Vec2(30.f, 0.f));
    ASSERT_EQ(panel->dragPositions.size(), 2u);
    EXPECT_EQ(panel->dragPositions[1], start + Vec2(60.f, 0.f));
}

TEST_F(PointerRouting, DragOverNothingReportsTheZeroVector) {
    ui->DispatchPointer(UiPointerAction::Down, {100.f, 100.f});
    ui->DispatchPointer(UiPointerAction::Move, {140.f, 100.f});
    ui->DispatchPointer(UiPointerAction::Move, {-50.f, 100.f});  // off the screen: over nothing
    ui->DispatchPointer(UiPointerAction::Up, {-50.f, 100.f});
    ASSERT_EQ(panel->dragPositions.size(), 2u);
    EXPECT_EQ(panel->dragPositions[0], Vec2(140.f, 100.f));
    // The panel still gets the drag after the pointer has left it, but with no hit the position
    // reads as zero. A handler can't take it for a real pointer position.
    EXPECT_EQ(panel->dragPositions[1], Vec2(0.f));
}

TEST_F(PointerRouting, InactiveButtonIsNotHit) {
    // With the button's object inactive, the same press goes to the panel behind it.
    button->gameObject()->SetActive(false);
    ui->DispatchPointer(UiPointerAction::Down, center);
    ui->DispatchPointer(UiPointerAction::Up, center);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(panel->log, (std::vector<std::string>{"down", "up"}));
}

TEST_F(PointerRouting, HigherSortingOrderCanvasIsHitFirst) {
    GameObject* c2 = GameObject::Create("Overlay");
    c2->AddComponent<Canvas>()->sortingOrder = 5;
    GameObject* cover = GameObject::Create("Cover", &c2->transform());
    cover->AddComponent<UiImage>()->rectTransform()->Stretch();
    eng.RunFrames(1);
    EXPECT_EQ(ui->Raycast(center).gameObject.Get(), cover);
    // No frame runs between this change and the next raycast, so the order of the canvases is read
    // at the time of the query.
    c2->GetComponent<Canvas>()->sortingOrder = -5;
    EXPECT_EQ(ui->Raycast(center).gameObject.Get(), button->gameObject());
}

// A click handler that throws is the game's fault, not the frame's: it is logged, the other
// listeners and the rest of the frame run, and the next frame runs as usual.
struct OrderProbe : EngineSystem {
    // Keeps a reference to the caller's vector, so that vector has to be alive in every frame in
    // which the system runs.
    OrderProbe(int order, std::vector<std::string>& log, std::string tag)
        : order_(order), log_(log), tag_(std::move(tag)) {}
    int Order() const override { return order_; }
    // Leaves one tag per frame, so the vector shows in which order the systems were called.
    void OnFrameBegin() override { log_.push_back(tag_); }
    int order_;
    std::vector<std::string>& log_;
    std::string tag_;
};

// Counts its Update calls, which shows whether a frame got past the click handling.
struct UpdateCounter : Component {
    ENGINE_COMPONENT(UpdateCounter)
    int updates = 0;
    void Update() override { ++updates; }
};

TEST_F(PointerRouting, ThrowingClickHandlerIsLoggedAndTheNextFrameRuns) {
    std::vector<std::string> exceptions;
    int hook = Log::AddHook([&](LogLevel level, std::string_view message) {
        if (level == LogLevel::Exception) exceptions.emplace_back(message);
    });
    int after = 0;
    // Listeners now stand in the order fixture counter, throwing one, after. The counter proves
    // that the click arrived, and the last one that the exception did not cut the list short.
    button->onClick.AddListener([] { throw std::runtime_error("restart failed"); });
    button->onClick.AddListener([&] { ++after; });
    auto* counter = GameObject::Create("Counter")->AddComponent<UpdateCounter>();
    // Plays one whole frame with a single pointer change. The input frame is opened before the
    // event is fed, and the engine frame runs last to deliver it. A click therefore takes two
    // calls, down and then up.
    auto frame = [&](bool down) {
        Input::BeginFrame();
        if (down)
            Input::FeedPointerDown(center);
        else
            Input::FeedPointerUp(center);
        eng.Frame(1.f / 60.f);
    };
    frame(true);
    frame(false);  // the click: through the engine's frame, as the window delivers it
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(after, 1) << "a listener after the throwing one still hears the click";
    ASSERT_EQ(exceptions.size(), 1u);
    EXPECT_NE(exceptions[0].find("restart failed"), std::string::npos) << exceptions[0];
    // Saved so that the two frames of the second click can be checked as exactly two more updates.
    const int updates = counter->updates;
    EXPECT_GE(updates, 1) << "the clicking frame went on to Update";

    // The next frame runs, and the engine is out of its hook pass: systems added now take their
    // place by order at once.
    std::vector<std::string> order;
    // Added in the opposite order to their numbers: the lower Order must run first even though it
    // was added second.
    eng.AddSystem<OrderProbe>(1000, order, "late");
    eng.AddSystem<OrderProbe>(-1000, order, "early");
    frame(true);
    frame(false);
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(counter->updates, updates + 2);
    // Two frames leave more than two tags; the first two are enough to show the order within a
    // frame.
    ASSERT_GE(order.size(), 2u);
    EXPECT_EQ(order[0], "early");
    EXPECT_EQ(order[1], "late");
    // The throwing listener stays subscribed, so the second click logs a second exception.
    EXPECT_EQ(exceptions.size(), 2u);
    // The hook writes into the local exceptions vector and must be gone before that vector is
    // destroyed.
    Log::RemoveHook(hook);
    // Input is fed through static calls rather than through the fixture, so its pointer state is
    // cleared here for whatever runs next.
    Input::Reset();
}

}  // namespace
