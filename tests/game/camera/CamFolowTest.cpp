/*
 * Checks a follow-camera rig at two levels: its easing function on bare numbers, and complete rigs
 * that a helper builds from separate objects and enables once they are wired up. The rig tests
 * call the follow step by hand with 0.02 s instead of running frames, so the number of steps is
 * exact. Smoothed offsets carry over from one step to the next, which is why each rig test, and
 * each heading within one, starts with a new engine and rig.
 */
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "game/camera/CamFolow.h"

using game::CamFolow;

namespace {

TEST(CamFolow, ApproachMovesUpOnlyWhenItWouldNotPass) {
    // The arguments are goal, current value, rate and time step. A step is gap × rate × time: 10 ×
    // 9 × 0.02 = 1.8.
    EXPECT_FLOAT_EQ(CamFolow::approach(10, 0, 9, 0.02f), 1.8f);
    EXPECT_FLOAT_EQ(CamFolow::approach(-10, 0, 9, 0.02f), -1.8f);
    EXPECT_FLOAT_EQ(CamFolow::approach(5, 5, 9, 0.02f), 5.f);
    // A step that would overshoot upward is taken and then taken back: the value holds still.
    EXPECT_FLOAT_EQ(CamFolow::approach(1, 0, 100, 0.02f), 0.f);
    // Downward it may pass the target.
    EXPECT_FLOAT_EQ(CamFolow::approach(0, 1, 100, 0.02f), -1.f);
}

struct FollowRig {
    engine::GameObject* runner;
    engine::GameObject* follower;
    engine::GameObject* cam;
    CamFolow* rig;
};

FollowRig MakeRig() {
    FollowRig r;
    r.runner = engine::GameObject::Create("Runner");
    r.follower = engine::GameObject::Create("Folower");
    r.cam = engine::GameObject::Create("Cam");
    auto* holder = engine::GameObject::Create("Rig");
    // Enabling is what places the rig, so the links, the offsets and the runner's position must
    // all be set before the holder is activated below.
    holder->SetActive(false);
    r.rig = holder->AddComponent<CamFolow>();
    r.rig->target = &r.runner->transform();
    r.rig->folower = &r.follower->transform();
    r.rig->_cam = &r.cam->transform();
    r.rig->normal = {4.f, -7.f};
    r.rig->speedOffsetY = 2.f;
    r.rig->limitZ = 3.f;
    r.runner->transform().SetPosition({1.f, 2.f, 50.f});
    holder->SetActive(true);
    return r;
}

TEST(CamFolow, EnablePlacesTheRigAboveAndBehindTheTarget) {
    engine::Engine eng;
    FollowRig r = MakeRig();
    engine::Vec3 p = r.rig->transform().position();
    EXPECT_FLOAT_EQ(p.x, 1.f);
    EXPECT_FLOAT_EQ(p.y, 6.f);
    EXPECT_FLOAT_EQ(p.z, 43.f);
}

TEST(CamFolow, LeadSettlesAtPlusMinusElevenAtTheSteeringLimits) {
    const std::pair<float, float> cases[] = {{45.f, -11.f}, {-45.f, 11.f}, {0.f, 0.f}, {22.5f, -5.5f}};
    for (auto [heading, lead] : cases) {
        engine::Engine eng;
        FollowRig r = MakeRig();
        // At 18% per step the part of the lead still missing is 0.82^400, far below the 1e-3
        // tolerance.
        for (int i = 0; i < 400; ++i) r.rig->Follow(heading, 45.f, 0.02f);
        EXPECT_FLOAT_EQ(r.rig->offX, lead) << heading;
        EXPECT_NEAR(r.rig->smoothOffsetX, lead, 1e-3f) << heading;
        EXPECT_NEAR(r.follower->transform().position().x, 1.f + lead, 1e-3f) << heading;
        EXPECT_FLOAT_EQ(r.follower->transform().position().y, 6.f);
        EXPECT_FLOAT_EQ(r.follower->transform().position().z, 43.f);
        // The secondary lead runs from -limitZ straight ahead to 0 at the limit; it moves no object.
        EXPECT_NEAR(r.rig->smoothOffsetZ, -3.f + 3.f * std::fabs(heading) / 45.f, 1e-3f) << heading;
    }
}

TEST(CamFolow, LeadClosesEighteenPercentOfTheGapPerStep) {
    engine::Engine eng;
    FollowRig r = MakeRig();
    r.rig->Follow(45.f, 45.f, 0.02f);
    EXPECT_FLOAT_EQ(r.rig->smoothOffsetX, -11.f * 0.18f);
    r.rig->Follow(45.f, 45.f, 0.02f);
    // The second step works on what the first left: from -1.98 it covers 18% of the remaining 9.02
    // and reaches about -3.60.
    EXPECT_FLOAT_EQ(r.rig->smoothOffsetX, -11.f * 0.18f - (11.f - 11.f * 0.18f) * 0.18f);
}

TEST(CamFolow, CameraHeightIsDampedAndNeverPassesTheFollower) {
    engine::Engine eng;
    FollowRig r = MakeRig();
    r.cam->transform().SetPosition({0.f, 0.f, 0.f});
    r.rig->Follow(0.f, 45.f, 0.02f);
    // Gap of 6 closed by 6 × 2 × 0.02.
    EXPECT_FLOAT_EQ(r.cam->transform().position().y, 0.24f);
    // Sideways and in depth the camera is level with the follower after a single step; its height
    // alone lags.
    EXPECT_FLOAT_EQ(r.cam->transform().position().x, r.follower->transform().position().x);
    EXPECT_FLOAT_EQ(r.cam->transform().position().z, 43.f);
    // 1000 × 0.02 is twenty times the gap, so ending at exactly 6 shows that the step is cut off
    // at the follower.
    r.rig->speedOffsetY = 1000.f;
    r.rig->Follow(0.f, 45.f, 0.02f);
    EXPECT_FLOAT_EQ(r.cam->transform().position().y, 6.f);
}

}  // namespace
