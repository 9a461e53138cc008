/*
 * Feeds pointer events to the steering panel and checks the heading the runner gets. A press sets
 * an anchor and the first one starts the run; a drag takes its distance from the anchor as a share
 * of the panel width, multiplies it by a sensitivity and turns the result into degrees at 90 per
 * unit. The sensitivity falls as the forward factor rises. Once the finger is lifted, fixed steps
 * bring the heading back towards straight.
 */
#include <gtest/gtest.h>

#include "../race/RaceTestWorld.h"
#include "engine/render/Screen.h"
#include "game/runner/PlayerPanelControl.h"

using namespace racetest;
using game::PlayerPanelControl;
using game::PlayerRunner;

namespace {

// A player on a track with a panel wired to it. `runner` is a reference to the base's `r`, so both
// names always mean the same pointer.
struct Steering : PlayerOnTrack {
    PlayerRunner*& runner = r;
    PlayerPanelControl* panel = nullptr;
    float width = 0.f;

    Steering() {
        panel = GameObject::Create("Panel")->AddComponent<PlayerPanelControl>();
        panel->_CharacterControl = runner;
        w.Settle();
        // Read once here; a test that changes the pointer space must set it again, or its drags
        // would be scaled to the screen.
        width = PlayerPanelControl::ScreenWidth();
    }
    // Finger down in the middle of the screen, then a drag of `widths` screen widths.
    void DragFromCentre(float widths) {
        Vec2 c(0.5f * width, 300.f);
        // The press comes first because it sets the anchor that the drag is measured from.
        panel->OnPointerDown(c);
        panel->OnBeginDrag(c);
        panel->OnDrag({c.x + widths * width, c.y});
    }
};

TEST(PlayerPanelControl, QuarterWidthDragAtTheStartTurnsThirtyNineDegrees) {
    Steering s;
    s.DragFromCentre(0.25f);
    // This comes to about 1.733, and 0.25 × 1.733 × 90 gives the 39 degrees below.
    EXPECT_NEAR(s.panel->sens, 1.8f - 0.8f / 12.f, 1e-5f);
    EXPECT_NEAR(s.runner->globalAngle, 39.f, 1e-3f);
}

// The same share of the panel gives the same heading in portrait, landscape and a square
// window, and in a pointer space of the caller's own (the autopilot's finger).
TEST(PlayerPanelControl, SameShareOfThePanelGivesTheSameHeadingAtEverySize) {
    struct Case {
        int screenW, screenH;
        float space;  // 0: the screen's own pixels
    };
    const Case cases[] = {{540, 960, 0.f}, {1280, 720, 0.f}, {800, 800, 0.f}, {1280, 720, 1080.f}, {333, 777, 1080.f}};
    float reference = 0.f;
    for (const Case& c : cases) {
        // The screen size outlives the fixture, so it is set before each one is built and put back
        // after the loop for the tests that follow.
        engine::Screen::SetSize(c.screenW, c.screenH);
        Steering s;
        s.panel->pointerSpaceWidth = c.space;
        s.width = s.panel->PanelWidth();
        EXPECT_FLOAT_EQ(s.width, c.space > 0.f ? c.space : float(c.screenW));
        s.DragFromCentre(0.25f);
        EXPECT_NEAR(s.runner->globalAngle, 39.f, 1e-3f) << c.screenW << "x" << c.screenH << " space " << c.space;
        if (c.space > 0.f) {
            // In a fixed space the arithmetic is the same whatever the screen: bit for bit.
            if (reference == 0.f) reference = s.runner->globalAngle;
            EXPECT_EQ(s.runner->globalAngle, reference);
        }
    }
    engine::Screen::SetSize(540, 960);
}

TEST(PlayerPanelControl, HeadingOutsideTheLimitKeepsTheLastAcceptedOne) {
    Steering s;
    s.panel->LimitRiht = 1.f;  // wide bounds: the angle limit decides
    s.panel->LimitLeft = -1.f;
    s.DragFromCentre(0.25f);
    ASSERT_NEAR(s.runner->globalAngle, 39.f, 1e-3f);
    s.panel->OnDrag({0.5f * s.width + 0.3f * s.width, 300.f});  // 46.8° > 45°
    EXPECT_NEAR(s.runner->globalAngle, 39.f, 1e-3f);
    // The refused drag still updates this value, to 0.3 × 1.733 = 0.52; just the heading stays
    // behind.
    EXPECT_NEAR(s.panel->lastHorizontal, 0.3f * s.panel->sens, 1e-5f);
}

TEST(PlayerPanelControl, SameDragAtFullSpeedTurnsTwentyTwoAndAHalf) {
    Steering s;
    // At the limit the sensitivity is down to 1, so the turn is 0.25 × 1 × 90 = 22.5 degrees.
    s.runner->velocityForward = s.runner->limitVelocityForward;
    s.DragFromCentre(0.25f);
    EXPECT_NEAR(s.runner->globalAngle, 22.5f, 1e-3f);
}

TEST(PlayerPanelControl, LiftedFingerReturnsToStraightInSixteenSteps) {
    Steering s;
    // A drag of no width leaves the finger down without steering, so the heading set next is the
    // one to be held and then eased.
    s.DragFromCentre(0.f);
    s.runner->globalAngle = 40.f;
    s.w.Steps(5);
    EXPECT_FLOAT_EQ(s.runner->globalAngle, 40.f) << "a resting finger holds the heading";
    s.panel->OnPointerUp({});
    s.w.Steps(15);
    EXPECT_GT(s.runner->globalAngle, 1.f);
    s.w.Steps(1);
    EXPECT_LT(s.runner->globalAngle, 1.f);
    EXPECT_GT(s.runner->globalAngle, 0.f);
}

TEST(PlayerPanelControl, BoundReAnchorsSoMovingBackActsAtOnce) {
    Steering s;
    s.panel->LimitRiht = 0.5f;
    s.panel->LimitLeft = -0.5f;
    float c = 0.5f * s.width;
    s.DragFromCentre(0.4f);  // h = 0.69 > 0.5: clamped and re-anchored here
    EXPECT_FLOAT_EQ(s.panel->horizontal, 0.5f);
    EXPECT_FLOAT_EQ(s.panel->_beginHorizontal, 0.5f);
    EXPECT_FLOAT_EQ(s.panel->_startPosition.x, c + 0.4f * s.width);
    EXPECT_NEAR(s.runner->globalAngle, 45.f, 1e-3f);
    // From the new anchor this is 0.5 - 0.05 × 1.733 = 0.413, or 37.2 degrees. From the old one it
    // would be 0.35 × 1.733 = 0.61, still beyond the bound, and the runner would not react yet.
    s.panel->OnDrag({c + 0.35f * s.width, 300.f});  // back by 0.05 widths
    EXPECT_NEAR(s.runner->globalAngle, (0.5f - 0.05f * s.panel->sens) * 90.f, 1e-3f);
    s.panel->OnDrag({c - 0.6f * s.width, 300.f});  // far left: clamped at the left bound
    EXPECT_FLOAT_EQ(s.panel->horizontal, -0.5f);
    EXPECT_NEAR(s.runner->globalAngle, -45.f, 1e-3f);
}

TEST(PlayerPanelControl, ZeroPositionKeepsTheLastUsableOne) {
    Steering s;
    s.DragFromCentre(0.1f);
    float angle = s.runner->globalAngle;
    // The last usable position is the one at 0.6 widths, so the result is worked out from there
    // and does not change.
    s.panel->OnDrag({0.f, 0.f});
    EXPECT_FLOAT_EQ(s.runner->globalAngle, angle);
}

TEST(PlayerPanelControl, FirstTouchStartsTheRunnerOnce) {
    Steering s;
    EXPECT_FALSE(s.runner->isRun);
    s.panel->OnPointerDown({10.f, 10.f});
    EXPECT_TRUE(s.runner->isRun);
    EXPECT_TRUE(s.panel->_levelStarted);
    s.panel->OnPointerUp({});
    // Cleared by hand so that a restart by the second press would show.
    s.runner->isRun = false;
    s.panel->OnPointerDown({10.f, 10.f});
    EXPECT_FALSE(s.runner->isRun) << "a second touch starts nothing";
}

TEST(PlayerPanelControl, PausedControlIgnoresDragsThenReAnchors) {
    Steering s;
    s.DragFromCentre(0.1f);
    s.panel->setPausedControl(0.25f);
    float angle = s.runner->globalAngle;
    s.panel->OnDrag({0.5f * s.width + 0.2f * s.width, 300.f});
    EXPECT_FLOAT_EQ(s.runner->globalAngle, angle);
    // Twenty frames are 0.33 s, longer than the pause of 0.25 s. The anchor is then at the
    // finger's current place, so the distance dragged meanwhile does not make the heading jump.
    s.w.eng.RunFrames(20, 1.f / 60.f);
    EXPECT_TRUE(s.panel->isCanControl);
    EXPECT_FLOAT_EQ(s.panel->_startPosition.x, s.panel->_currentPostion.x);
}

TEST(PlayerPanelControl, FractionalPowerSteersLeftLikeRight) {
    Steering s;
    s.panel->pow = 0.5f;
    // The share 0.04 to the power 0.5 is 0.2. To the left the share is negative and has no real
    // square root, so the sign must be kept apart from the power for the result to stay finite.
    float right = s.panel->PercentConverter(0.5f * s.width + 0.04f * s.width, 0.5f * s.width, 0.f);
    float left = s.panel->PercentConverter(0.5f * s.width - 0.04f * s.width, 0.5f * s.width, 0.f);
    EXPECT_TRUE(std::isfinite(left));
    EXPECT_NEAR(left, -right, 1e-5f);
    EXPECT_NEAR(right, 0.2f * s.panel->sens, 1e-4f);
}

}  // namespace
