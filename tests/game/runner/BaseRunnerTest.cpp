/*
 * Drives the base runner through a small physics world and checks ground snapping, forward growth,
 * the change between ground and air, the fall timer, death and the ground probe. Tests with a
 * world build a fresh one for each case, so nothing carries over, and the start snap is over once
 * Settle returns. Where an exact vertical speed matters, gravity is switched off and the velocity
 * is set by hand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "../race/RaceTestWorld.h"

using namespace racetest;
using game::BaseRunner;

namespace {

TEST(BaseRunner, StartSnapsToGroundAtHeightSixPointThree) {
    RaceWorld w;
    w.Ground(0.f, -50.f, 50.f);
    auto* r = w.Runner<TestRunner>({0.f, 100.f, 0.f});
    w.Settle();
    EXPECT_NEAR(r->transform().position().y, BaseRunner::kGroundSnapHeight, 1e-4f);
}

TEST(BaseRunner, NoSnapWithoutGroundOrWhenSwitchedOff) {
    RaceWorld w;
    auto* r = w.Runner<TestRunner>({0.f, 100.f, 0.f});
    w.Ground(0.f, -50.f, 50.f);
    auto* off = w.Runner<TestRunner>({3.f, 40.f, 0.f});
    // Has to be off before Settle, which is when the snap takes place. This runner keeps its
    // height because of the switch, the other one because it is moved to z 200, past the ground's
    // end at 50.
    off->isSetOnGround = false;
    r->transform().SetPosition({0.f, 100.f, 200.f});  // nothing below this one
    w.Settle();
    EXPECT_FLOAT_EQ(r->transform().position().y, 100.f);
    EXPECT_FLOAT_EQ(off->transform().position().y, 40.f);
}

TEST(BaseRunner, ForwardGrowthStopsOneIncrementAboveTheLimit) {
    RaceWorld w;
    w.Ground(0.f, -50.f, 50.f);
    auto* r = w.Runner<TestRunner>({0.f, 1.f, 0.f});
    w.Settle();
    r->isRun = true;
    int grownSteps = 0;
    float last = r->velocityForward;
    // The loop runs 183 steps beyond the last growth expected below, so the count also shows that
    // growth has stopped for good.
    for (int i = 0; i < 1100; ++i) {
        w.Steps(1);
        if (r->velocityForward != last) ++grownSteps;
        last = r->velocityForward;
    }
    // +300 × 0.02 / 1000 = 0.006 per step from 0.5; the step that starts at or below 6 still adds.
    EXPECT_EQ(grownSteps, 917);
    // After 916 additions the factor is 5.996, still under 6, so one more is made and it ends at
    // 6.002.
    EXPECT_NEAR(r->velocityForward, 0.5f + 917 * 0.006f, 1e-3f);
    EXPECT_GT(r->velocityForward, r->limitVelocityForward);
    EXPECT_NEAR(grownSteps * 0.02f, 18.3f, 0.05f);
}

TEST(BaseRunner, NothingGrowsBeforeTheRunStarts) {
    RaceWorld w;
    w.Ground(0.f, -50.f, 50.f);
    auto* r = w.Runner<TestRunner>({0.f, 1.f, 0.f});
    w.Steps(50);
    EXPECT_FLOAT_EQ(r->velocityForward, 0.5f);
}

struct LandingCase {
    float riseSpeed;
    bool lands;
};

TEST(BaseRunner, GroundTriggerEntryLandsOnlyWhenNotRisingFasterThanGravity) {
    // 9 and 15 lie on either side of the threshold while rising, and -3 covers an entry from
    // above.
    for (LandingCase c : {LandingCase{15.f, false}, LandingCase{9.f, true}, LandingCase{-3.f, true}}) {
        RaceWorld w;
        // A ground slab above the runner: its trigger meets the slab while moving up.
        w.Ground(4.f, -10.f, 10.f);
        auto* r = w.Runner<TestRunner>({0.f, 0.f, 0.f});
        r->isSetOnGround = false;
        w.triggerOf[r->gameObject()]->SetHeight(4.f);  // meets the slab well before the body does
        w.Settle();
        // Without gravity the runner meets the slab at the speed set below, not at one already
        // reduced on the way up.
        r->rigidbody->SetUseGravity(false);
        // The slab is above and nothing is below, so this puts the runner in the air; a landing
        // needs that state to end.
        r->checkStack();
        ASSERT_TRUE(r->inAir);
        if (c.riseSpeed < 0.f) r->transform().SetPosition({0.f, 6.5f, 0.f});  // falling onto the slab's top
        r->rigidbody->SetVelocity({0.f, c.riseSpeed, 0.f});
        // Stops at the first landing, so that later contacts cannot change inAir before it is
        // checked. Thirty steps are 0.6 s, in which a rise at 9 covers 5.4 units, more than the 4
        // up to the slab.
        for (int i = 0; i < 30 && r->landings == 0; ++i) w.Steps(1);
        EXPECT_EQ(r->landings > 0, c.lands) << "vertical speed " << c.riseSpeed;
        EXPECT_EQ(r->inAir, !c.lands) << "vertical speed " << c.riseSpeed;
    }
}

struct LeaveCase {
    float groundBelow;  // distance of the ground top below the runner (0: none)
    float verticalSpeed;
    bool airborne;
};

TEST(BaseRunner, LeavingGroundTriggerChecksGroundBelowAndVerticalSpeed) {
    // With ground 5 below, a speed of 1 keeps the runner grounded and 1.5 does not, so the limit
    // lies between them. Ground 12 below is too far down and counts like none.
    const LeaveCase cases[] = {
        {5.f, 1.f, false}, {5.f, -1.f, false}, {5.f, 1.5f, true}, {12.f, 0.f, true}, {0.f, 0.f, true},
    };
    for (const LeaveCase& c : cases) {
        RaceWorld w;
        GameObject* left = w.Ground(0.f, -30.f, -20.f);  // the piece the runner just left
        // The runner is at y 20, so a distance of 5 puts the ground's top at 15 and 12 puts it at
        // 8.
        if (c.groundBelow > 0.f) w.Ground(20.f - c.groundBelow, -5.f, 5.f);
        auto* r = w.Runner<TestRunner>({0.f, 20.f, 0.f});
        r->isSetOnGround = false;
        w.Settle();
        r->rigidbody->SetUseGravity(false);
        r->rigidbody->SetVelocity({0.f, c.verticalSpeed, 0.f});
        w.Steps(1);
        // Set again because the step may have altered it, and the exit below is judged by the
        // speed at that moment.
        r->rigidbody->SetVelocity({0.f, c.verticalSpeed, 0.f});
        // Called by hand with a piece the runner never touched, so the result does not hang on
        // when the physics would report an exit.
        r->OnTriggerExit(*left->GetComponent<Collider>());
        EXPECT_EQ(r->inAir, c.airborne) << "ground " << c.groundBelow << " below, vy " << c.verticalSpeed;
        EXPECT_EQ(r->jumps, c.airborne ? 1 : 0);
    }
}

TEST(BaseRunner, FallTimerKillsAfterFiveSecondsOfFastFall) {
    RaceWorld w;
    auto* r = w.Runner<TestRunner>({0.f, 5000.f, 0.f});
    w.Settle();
    r->rigidbody->SetUseGravity(false);
    // Fast enough to run the timer down; the next test shows that -100 is not.
    r->rigidbody->SetVelocity({0.f, -120.f, 0.f});
    r->isRun = true;
    w.Steps(245);
    EXPECT_FALSE(r->isDead) << "4.9 s of fall";
    w.Steps(10);
    EXPECT_TRUE(r->isDead) << "5.1 s of fall";
}

TEST(BaseRunner, SlowerFallResetsTheTimer) {
    RaceWorld w;
    auto* r = w.Runner<TestRunner>({0.f, 5000.f, 0.f});
    w.Settle();
    r->rigidbody->SetUseGravity(false);
    r->isRun = true;
    // Three rounds make 12 s of fast fall, but no stretch is longer than 4 s. A timer that added
    // the stretches up would kill in the second round, at 5 s.
    for (int round = 0; round < 3; ++round) {
        r->rigidbody->SetVelocity({0.f, -120.f, 0.f});
        w.Steps(200);  // 4 s fast
        r->rigidbody->SetVelocity({0.f, -100.f, 0.f});
        w.Steps(1);  // one slower step resets it
        // The timer holds the time left, so a reset puts it back at its full limit.
        EXPECT_FLOAT_EQ(r->timerFall, r->limitTimerFall);
    }
    EXPECT_FALSE(r->isDead);
}

TEST(BaseRunner, DieIsRefusedWhileInvincibleDeadOrFinished) {
    RaceWorld w;
    w.Ground(0.f, -50.f, 50.f);
    auto* r = w.Runner<TestRunner>({0.f, 1.f, 0.f});
    w.Settle();
    // The flags are raised one at a time, so each refusal can be put down to a single cause.
    r->_isInvincible = true;
    EXPECT_FALSE(r->Die());
    EXPECT_FALSE(r->isDead);
    r->_isInvincible = false;
    r->isFinished = true;
    EXPECT_FALSE(r->Die());
    r->isFinished = false;
    // Fetched while the runner is alive, because death takes the model off its parent and the
    // check below looks at that parent.
    Transform* model = r->_model.Get();
    EXPECT_TRUE(r->Die());
    EXPECT_TRUE(r->isDead);
    EXPECT_EQ(model->parent(), nullptr) << "the model stays where the runner died";
    EXPECT_FALSE(r->Die()) << "a dead runner dies once";
}

// A running runner on the ground takes the normal of the nearest walkable ground straight below
// it, however far down that is, and keeps the last one where there is none.
TEST(BaseRunner, GroundProbeTakesTheNearestWalkableGroundBelowAtAnyDepth) {
    struct Piece {
        float top;
        float pitch;
    };
    struct Case {
        const char* what;
        std::vector<Piece> pieces;
        float expectedPitch;  // of the normal taken; NAN: the old one is kept
    };
    const Case cases[] = {
        {"a slope just below", {{-1.2f, -12.f}}, -12.f},
        {"a slope far below", {{-40.f, -12.f}}, -12.f},
        {"a slope very far below", {{-900.f, 16.f}}, 16.f},
        {"a flat piece over a slope", {{-2.f, 0.f}, {-30.f, -12.f}}, 0.f},
        {"a slope over a flat piece", {{-9.f, 10.f}, {-20.f, 0.f}}, 10.f},
        {"too steep to stand on", {{-4.f, -70.f}}, NAN},
        {"nothing below", {}, NAN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RaceWorld w;
        for (const Piece& p : c.pieces) {
            GameObject* g = w.Ground(0.f, -3.f, 3.f);
            g->transform().SetPosition({0.f, p.top - 0.5f, 0.f});
            g->transform().SetEulerAngles({p.pitch, 0.f, 0.f});
        }
        auto* r = w.Runner<TestRunner>({0.f, 0.f, 0.f});
        r->isSetOnGround = false;
        r->rigidbody->SetUseGravity(false);
        w.Settle();
        const Vec3 old = glm::normalize(Vec3(0.3f, 1.f, 0.f));
        // Leans along x, which no piece pitched about the x axis can produce, so a kept normal
        // cannot be mistaken for a newly taken one.
        r->_lastHitNormal = old;
        r->isRun = true;
        r->inAir = false;
        w.Steps(1);
        if (std::isnan(c.expectedPitch)) {
            EXPECT_EQ(r->_lastHitNormal, old);
        } else {
            // The expected normal is the up axis turned by the piece's pitch: for 12 degrees
            // either way, y is about 0.978 and x stays 0.
            const Vec3 n = math::Euler(c.expectedPitch, 0.f, 0.f) * math::kUp;
            EXPECT_NEAR(r->_lastHitNormal.x, n.x, 1e-4f);
            EXPECT_NEAR(r->_lastHitNormal.y, n.y, 1e-4f);
            EXPECT_NEAR(r->_lastHitNormal.z, n.z, 1e-4f);
        }
    }
}

TEST(BaseRunner, ModelUpFollowsTheHeadingAlignedNormal) {
    // The shared rotation: (n.x, n.z) turned counter-clockwise by the heading.
    Vec3 n = glm::normalize(Vec3(0.f, 1.f, -0.5f));
    // A quarter turn takes (x, z) to (-z, x). Here n is about (0, 0.894, -0.447), so the result is
    // about (0.447, 0.894, 0), with the height unchanged.
    Vec3 r = BaseRunner::HeadingAlignedNormal(n, 90.f);
    EXPECT_NEAR(r.x, -n.z, 1e-5f);
    EXPECT_NEAR(r.y, n.y, 1e-6f);
    EXPECT_NEAR(r.z, 0.f, 1e-5f);
}

}  // namespace
