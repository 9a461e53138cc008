#include <gtest/gtest.h>

#include "RaceTestWorld.h"
#include "engine/physics/SphereCollider.h"
#include "game/race/RaceAutopilot.h"
#include "game/track/Coin.h"
#include "game/track/PickupStats.h"

using namespace racetest;
using game::PlayerRunner;
using game::RaceAutopilot;

namespace {

// Steers `runner` as the autopilot turns the heading (at most 240° a second, one fixed step at a
// time) until it dies, passes `untilZ` or `maxSteps` have run.
void SteerAsThePilot(RaceWorld& w, PlayerRunner& runner, const RaceAutopilot& pilot, float untilZ, int maxSteps) {
    float heading = runner.globalAngle;
    for (int i = 0; i < maxSteps && !runner.isDead && runner.transform().position().z < untilZ; ++i) {
        heading = engine::math::MoveTowards(heading, pilot.ChooseHeading(runner), 240.f * 0.02f);
        runner.globalAngle = heading;
        w.Steps(1);
    }
}

// A ramp at z = 40, a gap, and an obstacle row 48 past the end of the gap with its only opening
// on the left: the row comes into the look-ahead while the runner is in the air off the ramp, and
// it comes down too close to the row to get across after touching down.
struct RampThenRow {
    RaceWorld w;
    PlayerRunner* runner = nullptr;
    RaceAutopilot* pilot = nullptr;

    RampThenRow() {
        w.RaceGravity();
        w.Ground(0.f, -50.f, 40.f, 14.f);
        w.Ramp(40.f);
        w.Ground(0.f, 52.f, 300.f, 14.f);
        for (float x : {-1.5f, 1.5f, 4.5f}) {
            GameObject* o = GameObject::Create("Obstacle");
            o->SetTag("Obsticle");
            o->transform().SetPosition({x, 1.25f, 100.f});
            o->AddComponent<BoxCollider>()->SetSize({2.5f, 2.5f, 1.2f});
        }
        w.FinishMarker(280.f);
        runner = w.Runner<PlayerRunner>({2.f, 1.f, 0.f});
        pilot = GameObject::Create("Autopilot")->AddComponent<RaceAutopilot>();
        w.Settle();
    }
};

TEST(RaceAutopilot, SteersForTheOpeningOfARowWhileFlyingOffARamp) {
    RampThenRow t;
    // Over the gap, 5 above the track, 55 before the row.
    t.runner->transform().SetPosition({2.f, 5.f, 45.f});
    t.runner->inAir = true;
    const float heading = t.pilot->ChooseHeading(*t.runner);
    // The opening is between the row's left end (x = −2.75) and the edge (x = −7).
    EXPECT_LE(heading, -t.pilot->headingStep) << "heading " << heading;
    // Followed straight, the chosen heading passes the row inside the opening.
    const float x = 2.f + std::tan(heading * engine::math::kDeg2Rad) * (100.f - 45.f);
    EXPECT_LT(x, -2.75f - 0.5f);
    EXPECT_GT(x, -7.f + 0.5f);
}

// A block met while invincible (after a wreck) holds the runner pressed against it: every sweep
// sees the block at once, and one whose box starts inside it sees open track. The steering takes
// the runner off past the block's nearer end before the invincibility runs out.
TEST(RaceAutopilot, SteersOffABlockTheRunnerIsPressedAgainstPastItsNearerEnd) {
    RaceWorld w;
    w.RaceGravity();
    w.Ground(0.f, -50.f, 300.f, 14.f);
    w.FinishMarker(280.f);
    // As on the level where it was seen: the runner meets the block 0.75 from its left end.
    GameObject* block = GameObject::Create("Obstacle");
    block->SetTag("Obsticle");
    block->transform().SetPosition({-1.5f, 1.25f, 60.f});
    block->AddComponent<BoxCollider>()->SetSize({2.5f, 2.5f, 1.2f});
    PlayerRunner* runner = w.Runner<PlayerRunner>({-2.f, 1.f, 0.f});
    RaceAutopilot* pilot = GameObject::Create("Autopilot")->AddComponent<RaceAutopilot>();
    w.Settle();
    w.Steps(60);
    runner->startRun();
    for (int i = 0; i < 600 && runner->transform().position().z < 50.f; ++i) w.Steps(1);
    runner->SetTemporaryInvincible(2.f);
    for (int i = 0; i < 60 && !runner->TouchesObstacle(); ++i) w.Steps(1);
    ASSERT_TRUE(runner->TouchesObstacle()) << "ran straight into the block";
    w.Steps(10);
    ASSERT_TRUE(runner->TouchesObstacle()) << "held by it";
    EXPECT_EQ(pilot->ChooseHeading(*runner), -pilot->maxHeading) << "off to the left, the nearer end";
    SteerAsThePilot(w, *runner, *pilot, 62.f, 90);
    EXPECT_FALSE(runner->isDead);
    EXPECT_TRUE(runner->_isInvincible) << "got clear in time";
    EXPECT_GT(runner->transform().position().z, 62.f) << "past the block";
    EXPECT_LT(runner->transform().position().x, -2.75f) << "by its left end";
}

// Two rows 35 apart with their openings on opposite sides, as on the level where the player died
// 38 times at the second row: past the first row's opening (right of centre) no straight line
// reaches the second's (far left). The line toward it runs off the track's edge before the row,
// the ones that stay on the track run into the row; the way through is a turn and then straight.
TEST(RaceAutopilot, TurnsTowardAnOpeningThatNoStraightLineReaches) {
    RaceWorld w;
    w.RaceGravity();
    w.Ground(0.f, -50.f, 300.f, 14.f);
    w.FinishMarker(280.f);
    auto row = [](float z, std::initializer_list<float> xs) {
        for (float x : xs) {
            GameObject* o = GameObject::Create("Obstacle");
            o->SetTag("Obsticle");
            o->transform().SetPosition({x, 1.25f, z});
            o->AddComponent<BoxCollider>()->SetSize({2.5f, 2.5f, 1.2f});
        }
    };
    row(60.f, {-4.5f, -1.5f, 4.5f});  // opening at x = 1.5
    row(95.f, {-1.5f, 1.5f, 4.5f});   // opening at x < -2.75
    PlayerRunner* runner = w.Runner<PlayerRunner>({1.5f, 1.f, 30.f});
    RaceAutopilot* pilot = GameObject::Create("Autopilot")->AddComponent<RaceAutopilot>();
    w.Settle();
    w.Steps(60);
    runner->startRun();
    for (int i = 0; i < 600 && runner->transform().position().z < 62.f; ++i) w.Steps(1);
    ASSERT_FALSE(runner->isDead) << "through the first opening";
    EXPECT_LE(pilot->ChooseHeading(*runner), -pilot->headingStep) << "left, toward the far opening";
    SteerAsThePilot(w, *runner, *pilot, 97.f, 600);
    EXPECT_FALSE(runner->isDead);
    EXPECT_GT(runner->transform().position().z, 97.f) << "past the second row";
    EXPECT_LT(runner->transform().position().x, -2.75f) << "through its opening";
}

// A coin off the runner's line on a flat 14-wide track: the steering leans toward it only when
// the way there and a stretch past it are clear, and the runner never pays for it with a death.
TEST(RaceAutopilot, MakesForACoinAheadOnlyWhenTheWayThereAndPastItIsClear) {
    struct Case {
        const char* what;
        Vec3 coin;
        bool blockPastCoin;
        float preference;
        bool collected;
    };
    const Case cases[] = {
        {"clear way", {4.5f, 1.f, 45.f}, false, 15.f, true},
        {"clear way, no preference", {4.5f, 1.f, 45.f}, false, 0.f, false},
        {"a block just past it", {4.5f, 1.f, 45.f}, true, 15.f, false},
        {"beyond the track's edge", {9.f, 1.f, 45.f}, false, 15.f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RaceWorld w;
        w.RaceGravity();
        w.Ground(0.f, -50.f, 300.f, 14.f);
        w.FinishMarker(280.f);
        if (c.blockPastCoin) {
            GameObject* block = GameObject::Create("Obstacle");
            block->SetTag("Obsticle");
            block->transform().SetPosition({c.coin.x, 1.25f, c.coin.z + 6.f});
            block->AddComponent<BoxCollider>()->SetSize({2.5f, 2.5f, 1.2f});
        }
        GameObject* coin = GameObject::Create("Coin");
        coin->SetLayer(engine::LayerMask::NameToLayer("Ignore Raycast"));
        coin->transform().SetPosition(c.coin);
        auto* sphere = coin->AddComponent<engine::SphereCollider>();
        sphere->SetRadius(0.8f);
        sphere->SetIsTrigger(true);
        coin->AddComponent<game::Coin>()->sphere = sphere;
        PlayerRunner* runner = w.Runner<PlayerRunner>({-2.f, 1.f, 0.f});
        RaceAutopilot* pilot = GameObject::Create("Autopilot")->AddComponent<RaceAutopilot>();
        pilot->pickupPreference = c.preference;
        w.Settle();
        w.Steps(60);
        game::PickupStats::Reset();
        pilot->CollectPickups();
        runner->startRun();
        float heading = runner->globalAngle;
        for (int i = 0; i < 600 && !runner->isDead && runner->transform().position().z < c.coin.z + 30.f; ++i) {
            heading = engine::math::MoveTowards(heading, pilot->ChooseHeading(*runner), 240.f * 0.02f);
            runner->globalAngle = heading;
            w.Steps(1);
        }
        EXPECT_FALSE(runner->isDead);
        EXPECT_GT(runner->transform().position().z, c.coin.z + 30.f) << "ran on past it";
        EXPECT_EQ(game::PickupStats::Get(game::PickupStats::Coin), c.collected ? 1 : 0);
    }
}

}  // namespace
