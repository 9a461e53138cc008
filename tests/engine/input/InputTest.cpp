// Pointer and key state across frames as the platform feeds it.
#include <gtest/gtest.h>

#include "engine/input/Input.h"

using namespace engine;

namespace {

// Input is static state shared by the whole process, so it is reset on both sides of each test;
// BeginFrame then opens a frame for the test to feed.
class InputTest : public ::testing::Test {
protected:
    void SetUp() override {
        Input::Reset();
        Input::BeginFrame();
    }
    void TearDown() override { Input::Reset(); }
};

TEST_F(InputTest, KeyWentDownOnlyInTheFrameItWasPressed) {
    Input::FeedKey(KeyCode::Escape, true);
    // The press was fed as Escape, so this also checks that the back key is that same key.
    EXPECT_TRUE(Input::GetKeyDown(kBackKey));
    EXPECT_TRUE(Input::GetKey(KeyCode::Escape));
    // A new frame clears the went-down flag but keeps the key held.
    Input::BeginFrame();
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::Escape));
    EXPECT_TRUE(Input::GetKey(KeyCode::Escape));
    Input::FeedKey(KeyCode::Escape, true);  // auto-repeat is not a new press
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::Escape));
    Input::FeedKey(KeyCode::Escape, false);
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::Escape));
    EXPECT_FALSE(Input::GetKey(KeyCode::Escape));
    EXPECT_FALSE(Input::GetKey(KeyCode::None));
}

TEST_F(InputTest, ClickWithinOneFrameReportsDownAndUpInOrder) {
    Input::FeedPointerMove({10, 20});
    Input::FeedPointerDown({10, 20});
    Input::FeedPointerMove({15, 25});
    Input::FeedPointerUp({15, 25});
    // Down and up are remembered for the frame apart from the held state, so a click that begins
    // and ends between two BeginFrame calls is not lost although the button is no longer held.
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    EXPECT_FALSE(Input::GetMouseButton(0));
    EXPECT_EQ(Input::mousePosition(), Vec2(15, 25));
    const auto& ev = Input::pointerEvents();
    // Moves are kept as separate events rather than merged, so a reader can replay where the
    // pointer was at the press and at the release.
    ASSERT_EQ(ev.size(), 4u);
    EXPECT_EQ(ev[0].type, PointerEventType::Move);
    EXPECT_EQ(ev[1].type, PointerEventType::Down);
    EXPECT_EQ(ev[2].type, PointerEventType::Move);
    EXPECT_EQ(ev[3].type, PointerEventType::Up);
    EXPECT_EQ(ev[3].position, Vec2(15, 25));
    Input::BeginFrame();
    EXPECT_TRUE(Input::pointerEvents().empty());
    EXPECT_FALSE(Input::GetMouseButtonDown(0));
}

TEST_F(InputTest, HeldPointerCountsAsOneTouchAndExtraDownsAreIgnored) {
    Input::FeedPointerDown({1, 1});
    Input::BeginFrame();
    Input::FeedPointerDown({2, 2});  // no "up" in between: not a new press
    EXPECT_FALSE(Input::GetMouseButtonDown(0));
    EXPECT_EQ(Input::touchCount(), 1);
    // The first press was cleared by BeginFrame, and the ignored second one must not queue an
    // event either.
    EXPECT_TRUE(Input::pointerEvents().empty());
    Input::FeedPointerUp({2, 2});
    EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(InputTest, OtherMouseButtonsDoNotProducePointerEvents) {
    // The second argument is the button. Button 1 updates its own state, but the event queue stays
    // empty, unlike for the default button.
    Input::FeedPointerDown({5, 5}, 1);
    EXPECT_TRUE(Input::GetMouseButtonDown(1));
    EXPECT_FALSE(Input::GetMouseButton(0));
    EXPECT_TRUE(Input::pointerEvents().empty());
    // A button index that was never fed reads as not held.
    EXPECT_FALSE(Input::GetMouseButton(7));
}

TEST_F(InputTest, ResetReleasesEverything) {
    Input::FeedKey(KeyCode::A, true);
    Input::FeedPointerDown({3, 3});
    Input::Reset();
    EXPECT_FALSE(Input::GetKey(KeyCode::A));
    EXPECT_FALSE(Input::GetMouseButton(0));
    // Reset keeps the last pointer position, so it carries over into the next test; a test that
    // reads the position has to feed one first.
    EXPECT_EQ(Input::mousePosition(), Vec2(3, 3));
}

}  // namespace
