// World, screen and viewport conversions of the camera on known points.
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"

using namespace engine;

namespace {

// The numbers are chosen for mental arithmetic: a 200 by 100 screen has aspect 2, and with a
// vertical field of view of 90 degrees half the view height equals the distance. The engine member
// is built before SetUp runs, so objects can be created there.
class CameraTest : public ::testing::Test {
protected:
    void SetUp() override {
        Screen::SetSize(200, 100);
        GameObject* go = GameObject::Create("Cam");
        cam = go->AddComponent<Camera>();
        cam->fieldOfView = 90.f;
        cam->nearClipPlane = 0.5f;
    }
    // The screen size is static state, so it is set back for tests that run later in the same
    // process.
    void TearDown() override { Screen::SetSize(540, 960); }
    Engine eng;
    Camera* cam = nullptr;
};

void ExpectNear(Vec3 a, Vec3 b, float tol = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

TEST_F(CameraTest, PointAheadIsAtTheScreenCentreWithItsDistance) {
    ExpectNear(cam->WorldToScreenPoint({0, 0, 10}), {100, 50, 10});
    ExpectNear(cam->WorldToViewportPoint({0, 0, 10}), {0.5f, 0.5f, 10});
}

TEST_F(CameraTest, PlusXIsOnTheRightAndPlusYAtTheTopWhenLookingAlongZ) {
    // fov 90 vertical: at distance 10 the view is 20 high and 40 wide (aspect 2).
    ExpectNear(cam->WorldToViewportPoint({10, 5, 10}), {0.75f, 0.75f, 10});
    // At distance 10 the view reaches 20 to each side and 10 up and down, so this point is the
    // lower left corner, where screen coordinates start.
    ExpectNear(cam->WorldToScreenPoint({-20, -10, 10}), {0, 0, 10});
}

TEST_F(CameraTest, ConversionsRoundTripFromAMovedAndTurnedCamera) {
    cam->transform().SetPosition({3, 2, -5});
    cam->transform().SetRotation(math::Euler(15.f, 40.f, 0.f));
    for (Vec3 p : {Vec3(1, 1, 8), Vec3(-4, 0, 3), Vec3(10, 5, 30)}) {
        Vec3 s = cam->WorldToScreenPoint(p);
        // The way back depends on the third component: without the distance, a screen position
        // only fixes a line through the world.
        ExpectNear(cam->ScreenToWorldPoint(s), p, 2e-3f);
        Vec3 v = cam->WorldToViewportPoint(p);
        ExpectNear(cam->ViewportToWorldPoint(v), p, 2e-3f);
        ExpectNear(cam->ScreenToViewportPoint(s), v, 1e-4f);
        ExpectNear(cam->ViewportToScreenPoint(v), s, 1e-2f);
    }
}

TEST_F(CameraTest, ViewportRectangleOffsetsScreenPoints) {
    cam->rect = {0.5f, 0.f, 0.5f, 1.f};  // right half of the screen
    // The rectangle covers pixels 100 to 200 across, so its centre is 150, and its 100 by 100
    // pixels give aspect 1. Results stay in pixels of the whole screen.
    ExpectNear(cam->WorldToScreenPoint({0, 0, 10}), {150, 50, 10});
    EXPECT_NEAR(cam->aspect(), 1.f, 1e-6f);
}

TEST_F(CameraTest, ScreenPointRayGoesThroughThePoint) {
    cam->transform().SetPosition({0, 3, -4});
    cam->transform().LookAt({0, 0, 6});
    Vec3 target(2, 0.5f, 7);
    // The conversion to Vec2 drops the distance, so the ray is built from the pixel alone.
    // Measuring the target from the ray's own origin keeps the check valid wherever along the line
    // the ray starts.
    Ray r = cam->ScreenPointToRay(Vec2(cam->WorldToScreenPoint(target)));
    Vec3 toTarget = glm::normalize(target - r.origin);
    EXPECT_GT(glm::dot(toTarget, r.direction), 0.99999f);
}

TEST_F(CameraTest, OrthographicSizeIsHalfTheViewHeight) {
    cam->orthographic = true;
    cam->orthographicSize = 5.f;
    // Half the height is 5 and, at aspect 2, half the width is 10, so this point is the upper
    // right corner. Distance does not scale the view here and is only passed through.
    ExpectNear(cam->WorldToViewportPoint({10, 5, 3}), {1.f, 1.f, 3.f});
    ExpectNear(cam->ViewportToWorldPoint({0.f, 0.5f, 7.f}), {-10.f, 0.f, 7.f});
}

TEST_F(CameraTest, MainPrefersTheMainCameraTagThenLowestDepth) {
    GameObject* other = GameObject::Create("Other");
    auto* c2 = other->AddComponent<Camera>();
    c2->depth = -1.f;
    EXPECT_EQ(Camera::main(), c2);
    cam->gameObject()->SetTag("MainCamera");
    EXPECT_EQ(Camera::main(), cam);
    // A disabled camera is out of the running even with the tag, and is also left out of
    // allCameras.
    cam->SetEnabled(false);
    EXPECT_EQ(Camera::main(), c2);
    auto all = Camera::allCameras();
    ASSERT_EQ(all.size(), 1u);
}

}  // namespace
