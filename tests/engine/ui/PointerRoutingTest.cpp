// Pointer routing: a full-screen panel under a button, drags, releases outside, opacity groups.
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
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
    std::vector<Vec2> dragPositions;
    void OnPointerDown(PointerEventData&) override { log.push_back("down"); }
    void OnPointerUp(PointerEventData&) override { log.push_back("up"); }
    void OnBeginDrag(PointerEventData& e) override {
        log.push_back("begin");
        beginAt = e.pointerCurrentRaycast.screenPosition;
    }
    void OnDrag(PointerEventData& e) override {
        log.push_back("drag");
        dragPositions.push_back(e.pointerCurrentRaycast.screenPosition);
    }
    Vec2 beginAt{0.f};
};

class PointerRouting : public ::testing::Test {
protected:
    void SetUp() override {
        ui = &UiSystem::Get();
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
    ui->DispatchPointer(UiPointerAction::Up, center);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(panel->log, (std::vector<std::string>{"down", "up"}));
}

TEST_F(PointerRouting, NonInteractableButtonStillBlocksThePanel) {
    button->interactable = false;
    ui->DispatchPointer(UiPointerAction::Down, center);
    ui->DispatchPointer(UiPointerAction::Up, center);
    EXPECT_EQ(clicks, 0);
    EXPECT_TRUE(panel->log.empty());
    button->interactable = true;
    group->interactable = false;  // a group above turns it off too
    ui->DispatchPointer(UiPointerAction::Down, center);
    ui->DispatchPointer(UiPointerAction::Up, center);
    EXPECT_EQ(clicks, 0);
}

TEST_F(PointerRouting, GroupThatDoesNotBlockLetsPressesThrough) {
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
    EXPECT_EQ(panel->log, (std::vector<std::string>{"down", "begin", "drag", "drag", "up"}));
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
    EXPECT_EQ(panel->dragPositions[1], Vec2(0.f));
}

TEST_F(PointerRouting, InactiveButtonIsNotHit) {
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
    c2->GetComponent<Canvas>()->sortingOrder = -5;
    EXPECT_EQ(ui->Raycast(center).gameObject.Get(), button->gameObject());
}

}  // namespace
