// A fall off the track's edge as the player sees it: the camera stops at the edge, no lower than
// the track, and turns to watch the body fall; the speed gauge is gone while the runner is dead;
// the respawned runner is on screen at once (a cut, not a sweep back from the fall).
#include <gtest/gtest.h>

#include <cmath>

#include "ShippedGame.h"
#include "engine/anim/Ragdoll.h"
#include "engine/camera/CameraBrain.h"
#include "engine/camera/VirtualCamera.h"
#include "engine/physics/Rigidbody.h"
#include "game/runner/PlayerRunner.h"
#include "game/ui/SpeedBarController.h"

namespace {

using shipped::ShippedGame;
using namespace engine;

// Degrees between the camera's view direction and the direction to a point.
float OffAxis(const CameraState& cam, Vec3 point) {
    Vec3 fwd = cam.finalOrientation() * Vec3(0.f, 0.f, 1.f);
    return math::Angle(fwd, math::Normalized(point - cam.finalPosition()));
}

Vec3 BodyOf(const game::PlayerRunner& r) {
    if (Transform* model = r._model.Get())
        if (auto* ragdoll = model->gameObject()->GetComponentInChildren<Ragdoll>(); ragdoll && ragdoll->active())
            return ragdoll->body(HumanBone::Chest)->transform().position();
    return r.transform().position();
}

TEST(DeathCamera, HoldsAtTheEdgeWatchingTheFallThenCutsToTheNewRunner) {
    ShippedGame game(1);
    ASSERT_TRUE(game.up());
    ASSERT_TRUE(game.RunUntil([] { return ShippedGame::Player()->isRun; }, 120));
    game.Run(150);
    Ref<game::PlayerRunner> first(ShippedGame::Player());
    ASSERT_FALSE(first->inAir);
    const float ground = first->transform().position().y;
    auto* bar = ShippedGame::Session()->speedBarController.Get();
    ASSERT_NE(bar, nullptr);
    EXPECT_GT(bar->_group->alpha, 0.99f) << "the gauge is not shown while running";
    // Off the side of the track: nothing under the runner, it falls until its fall timer kills it.
    first->transform().SetPosition(first->transform().position() + Vec3(40.f, 0.f, 0.f));

    CameraBrain* brain = CameraBrain::main();
    ASSERT_NE(brain, nullptr);
    float lowest = 1e9f, deadFor = 0.f, below = 0.f, worstWatch = 0.f;
    int deadFrames = 0, gaugeShownWhileDead = 0, watched = 0;
    bool respawned = false;
    for (int frame = 0; frame < 60 * 12 && !respawned; ++frame) {
        game.Frame();
        game::PlayerRunner* now = ShippedGame::Player();
        if (now != first.Get()) {
            respawned = true;
            break;
        }
        ASSERT_TRUE(first);
        const CameraState& cam = brain->outputState();
        Vec3 body = BodyOf(*first);
        if (body.y < ground - 1.f || first->isDead) {
            lowest = std::min(lowest, cam.finalPosition().y);
            below += 1.f / 60.f;
            // Once the view has had time to turn, the body stays near the middle of the view as
            // long as it is above the valley's floor (deeper down the ground hides it anyway).
            if (below > 0.25f && body.y > ground - 20.f) {
                worstWatch = std::max(worstWatch, OffAxis(cam, body));
                ++watched;
            }
        }
        if (!first->isDead) continue;
        ++deadFrames;
        deadFor += 1.f / 60.f;
        if (deadFor > 0.3f && bar->_group->alpha > 0.01f) ++gaugeShownWhileDead;
    }
    ASSERT_TRUE(respawned) << "the player was not replaced after the fall";
    EXPECT_GT(deadFrames, 60) << "the runner was dead for too short a time to see the camera";
    EXPECT_GE(lowest, ground) << "the camera went below the track while the runner fell";
    EXPECT_EQ(gaugeShownWhileDead, 0) << "the speed gauge showed while the runner was dead";
    EXPECT_GT(watched, 10);
    EXPECT_LT(worstWatch, 25.f) << "the camera did not watch the fall";

    // The frame the new runner stands in, the camera films it from its own rig: no sweep back.
    game::PlayerRunner* fresh = ShippedGame::Player();
    ASSERT_NE(fresh, nullptr);
    VirtualCamera* rig = fresh->GetComponentInChildren<VirtualCamera>();
    ASSERT_NE(rig, nullptr);
    EXPECT_EQ(brain->activeVirtualCamera(), rig);
    EXPECT_FALSE(brain->isBlending());
    EXPECT_LT(glm::length(brain->outputState().finalPosition() - rig->state().finalPosition()), 0.01f);
    EXPECT_LT(OffAxis(brain->outputState(), fresh->transform().position()), 25.f) << "the new runner is not in view";
    EXPECT_GT(bar->_group->alpha, 0.99f) << "the gauge did not come back with the new runner";
    // And it follows the new runner from there on.
    game.Run(30);
    EXPECT_LT(OffAxis(brain->outputState(), fresh->transform().position()), 25.f);
}

}  // namespace
