#include <gtest/gtest.h>

#include "../race/RaceTestWorld.h"
#include "engine/render/ParticleSystem.h"
#include "game/runner/PlayerParticlesController.h"

using namespace racetest;
using game::PlayerRunner;

namespace {

struct HeadingCase {
    float angle;
    float offX, offZ;  // as shares of velocityForward
};

TEST(PlayerRunner, HeadingSplitsTheForwardFactor) {
    const HeadingCase cases[] = {{0.f, 0.f, 1.f}, {45.f, 0.5f, 0.75f}, {-45.f, -0.5f, 0.75f}, {90.f, 1.f, 0.5f}};
    for (const HeadingCase& c : cases) {
        PlayerOnTrack t;
        t.r->startRun();
        t.r->velocityForward = 2.f;
        t.r->globalAngle = c.angle;
        t.w.Steps(1);
        EXPECT_NEAR(t.r->offX, c.offX * 2.f, 1e-5f) << c.angle;
        EXPECT_NEAR(t.r->offZ, c.offZ * 2.f, 1e-5f) << c.angle;
    }
}

TEST(PlayerRunner, CapRunsFromBeginToEndWithTheForwardFactor) {
    PlayerOnTrack t;
    PlayerRunner* r = t.r;
    r->velocityForward = 0.5f;
    EXPECT_FLOAT_EQ(r->SpeedCap(), r->limitSpeedBegin);
    r->velocityForward = r->limitVelocityForward;
    EXPECT_FLOAT_EQ(r->SpeedCap(), r->limitSpeedEnd);
    r->velocityForward = 0.5f * (0.5f + r->limitVelocityForward);
    EXPECT_FLOAT_EQ(r->SpeedCap(), 0.5f * (r->limitSpeedBegin + r->limitSpeedEnd));
}

TEST(PlayerRunner, FreshRunnerRampsUpFromAQuarter) {
    PlayerOnTrack t;
    auto& [w, r] = t;
    r->startRun();
    float cap = r->SpeedCap();
    w.Steps(1);
    EXPECT_NEAR(r->_slowdown, 0.27f, 1e-6f);
    EXPECT_NEAR(r->limitSpeed, 0.27f * cap, 1e-4f);
    w.Steps(36);
    EXPECT_LT(r->_slowdown, 1.f);
    w.Steps(1);
    EXPECT_GE(r->_slowdown, 1.f) << "0.25 + 38 × 0.02";
    w.Steps(10);
    EXPECT_LT(r->_slowdown, 1.f + 0.02f + 1e-5f) << "at most one step above 1";
}

TEST(PlayerRunner, SpeedBonusesWidenTheCap) {
    PlayerOnTrack t;
    auto& [w, r] = t;
    r->startRun();
    r->_slowdown = 1.f;
    r->innerZVelocityModifiers[engine::Guid::NewGuid()] = 0.25f;
    r->innerZVelocityModifiers[engine::Guid::NewGuid()] = 0.25f;
    float cap = r->SpeedCap();
    w.Steps(1);
    EXPECT_NEAR(r->limitSpeed, 1.5f * cap, 1e-3f);
}

TEST(PlayerRunner, RunsForwardOnFlatGroundAtItsCapPlusOneStepsDrive) {
    PlayerOnTrack t(1000.f, 900.f, true);
    auto& [w, r] = t;
    t.LandAndRun();
    w.Steps(150);
    Vec3 v = r->rigidbody->velocity();
    EXPECT_GT(r->transform().position().z, 20.f);
    EXPECT_FALSE(r->inAir);
    EXPECT_GT(r->_wayCompleteness, 0.f);
    // The limited target is queued on top of the step's drive, which the body has not taken yet
    // when the velocity is read: the runner holds its cap plus one step's drive, no more, no less.
    const float drive = std::sqrt(r->direction.x * r->direction.x + r->direction.z * r->direction.z);
    ASSERT_GT(drive, 1.f);
    // Ground friction takes a little of it back within the step: 2% of the speed, well under the
    // drive itself, so "cap alone" and "cap plus two drives" both fail.
    const float expected = r->limitSpeed + drive;
    EXPECT_NEAR(std::sqrt(v.x * v.x + v.z * v.z), expected, 0.02f * expected);
    EXPECT_LT(0.02f * expected, 0.5f * drive);
}

TEST(PlayerRunner, BotsSeeAForwardSpeedHoweverManyBoostsStack) {
    // One ring (0.45), a ring and a pad, two rings and a pad: the speed the bots pace against
    // stays forward and below the player's own, and falls as the boosts grow.
    const float boosts[][3] = {{0.f, 0.f, 0.f}, {0.45f, 0.f, 0.f}, {0.45f, 0.5f, 0.f}, {0.45f, 0.5f, 0.45f}};
    float previous = 1e9f;
    for (const auto& b : boosts) {
        RaceWorld w;
        w.RaceGravity();
        w.Ground(0.f, -50.f, 3000.f);
        w.FinishMarker(2900.f);
        auto* r = w.Runner<PlayerRunner>({0.f, 1.f, 0.f});
        w.Settle();
        w.Steps(60);
        r->startRun();
        r->botSlowdown = 0.1f;
        for (float x : b)
            if (x > 0.f) r->innerZVelocityModifiers[engine::Guid::NewGuid()] = x;
        w.Steps(150);
        // Faster than the cap, as when a ring's push has just been added.
        r->rigidbody->SetVelocity({0.f, 0.f, 3.f * r->limitSpeed});
        w.Steps(1);
        const float sigma = b[0] + b[1] + b[2];
        EXPECT_GT(r->resultSpeed, 0.f) << "boosts " << sigma;
        EXPECT_LT(r->resultSpeed, r->LastVelocity.z) << "boosts " << sigma;
        const float share = r->resultSpeed / r->LastVelocity.z;
        EXPECT_LT(share, previous) << "boosts " << sigma;
        previous = share;
    }
}

// The wind behind a running player eases its rate from where it stands (1) toward 0.25 (less
// with speed bonuses) and never past it, whatever the runner's acceleration: the shipped quick
// start steps the ease by more than one whole step per fixed step.
TEST(PlayerRunner, WindRateEasesToItsTargetAndStaysThere) {
    for (float speedUpvel : {1800.f, 3000.f}) {  // the shipped player's and bots' starts
        RaceWorld w;
        w.Ground(0.f, -50.f, 1000.f);
        w.FinishMarker(900.f);
        auto* r = w.Runner<PlayerRunner>({0.f, 1.f, 0.f});
        GameObject* fxObject = GameObject::Create("Effects", &r->transform());
        auto* fx = fxObject->AddComponent<game::PlayerParticlesController>();
        fx->windTop = GameObject::Create("WindTop", &fxObject->transform())->AddComponent<ParticleSystem>();
        fx->windBottom = GameObject::Create("WindBottom", &fxObject->transform())->AddComponent<ParticleSystem>();
        r->particlesController = fx;
        r->speedUpvel = speedUpvel;
        w.Settle();
        r->startRun();
        r->velocityForward = r->limitVelocityForward;
        for (int i = 0; i < 100; ++i) {
            w.Steps(1);
            for (auto* m : {&fx->TopWindEmission(), &fx->BottomWindEmission()}) {
                ASSERT_GE(m->rateOverDistanceMultiplier, 0.1f) << speedUpvel << " step " << i;
                ASSERT_LE(m->rateOverDistanceMultiplier, 1.f) << speedUpvel << " step " << i;
            }
        }
        EXPECT_NEAR(fx->TopWindEmission().rateOverDistanceMultiplier, 0.25f, 0.01f) << speedUpvel;
        EXPECT_NEAR(fx->BottomWindEmission().rateOverDistanceMultiplier, 0.25f, 0.01f) << speedUpvel;
    }
}

TEST(PlayerRunner, ProgressIsSignedAndFallsPastTheFinish) {
    PlayerOnTrack t(300.f, 100.f);
    auto& [w, r] = t;
    EXPECT_FLOAT_EQ(r->_startDistance, 100.f);
    r->rigidbody->SetUseGravity(false);
    struct Case {
        float z, progress;
    };
    for (Case c : {Case{-10.f, -0.1f}, Case{0.f, 0.f}, Case{50.f, 0.5f}, Case{100.f, 1.f}, Case{110.f, 0.9f}}) {
        r->transform().SetPosition({3.f, 8.f, c.z});  // x and y do not enter
        w.Steps(1);
        EXPECT_NEAR(r->_wayCompleteness, c.progress, 1e-3f) << c.z;
    }
    r->isFinished = true;
    r->transform().SetPosition({0.f, 8.f, 20.f});
    w.Steps(1);
    EXPECT_NEAR(r->_wayCompleteness, 0.9f, 1e-3f) << "frozen once finished";
}

TEST(PlayerRunner, ObstacleCollisionKillsAndAsksForARespawn) {
    PlayerOnTrack t;
    auto& [w, r] = t;
    GameObject* wall = GameObject::Create("Wall");
    wall->SetTag("Obsticle");
    wall->transform().SetPosition({0.f, 1.5f, 15.f});
    wall->AddComponent<BoxCollider>()->SetSize({20.f, 3.f, 1.f});
    t.LandAndRun();
    for (int i = 0; i < 200 && !r->isDead; ++i) w.Steps(1);
    EXPECT_TRUE(r->isDead);
    EXPECT_TRUE(r->_playerCharModelmodel.Get() == nullptr || r->_playerCharModelmodel->enabledRig);
}

TEST(PlayerRunner, FinishSlowsToAStopOverOneSecond) {
    PlayerOnTrack t(1000.f, 900.f);
    auto& [w, r] = t;
    t.LandAndRun();
    w.Steps(100);
    float f = r->velocityForward;
    r->StopOnFinish();
    EXPECT_TRUE(r->isFinished);
    EXPECT_FALSE(r->isRun);
    w.eng.RunFrames(30, 1.f / 60.f);
    EXPECT_NEAR(r->velocityForward, 0.5f * f, 0.05f * f);
    w.eng.RunFrames(40, 1.f / 60.f);
    EXPECT_FLOAT_EQ(r->velocityForward, 0.f);
    w.Steps(5);
    Vec3 v = r->rigidbody->velocity();
    EXPECT_NEAR(v.x, 0.f, 1e-3f);
    EXPECT_NEAR(v.z, 0.f, 1e-3f);
    float z = r->transform().position().z;
    w.Steps(20);
    EXPECT_NEAR(r->transform().position().z, z, 1e-3f) << "frozen in x and z after the slow-down";
}

TEST(PlayerRunner, VehicleCapChangesUndoEachOther) {
    PlayerOnTrack t;
    PlayerRunner* r = t.r;
    r->maxVirtualSpeed = 120.f;
    r->botSlowdown = 0.1f;
    float end = r->limitSpeedEnd, fwd = r->limitVelocityForward;
    r->IncreaseMaxSpeedLimit(50.f);
    EXPECT_FLOAT_EQ(r->maxVirtualSpeed, 170.f);
    EXPECT_FLOAT_EQ(r->limitVelocityForward, fwd + 0.5f);
    EXPECT_FLOAT_EQ(r->limitSpeedEnd, end + 50.f);
    EXPECT_FLOAT_EQ(r->botSlowdown, 0.12f);
    r->DecreaseMaxSpeedLimit(50.f);
    EXPECT_FLOAT_EQ(r->maxVirtualSpeed, 120.f);
    EXPECT_FLOAT_EQ(r->limitSpeedEnd, end);
    EXPECT_NEAR(r->botSlowdown, 0.1f, 1e-6f);
}

}  // namespace
