// Runners over a ramp as the levels place them (a 15° box whose high end meets a gap), under the
// race's gravity: they leave the ramp forward and land beyond the gap.
#include <gtest/gtest.h>

#include <algorithm>

#include "../race/RaceTestWorld.h"
#include "game/bots/BotRunner.h"

using namespace racetest;
using game::BaseRunner;
using game::BotRunner;
using game::PlayerRunner;

namespace {

struct Flight {
    float minForward = 1e9f;  // lowest z velocity from the ramp's foot on
    bool wasInAir = false;
    Vec3 end{0.f};
    bool endInAir = true;
    bool dead = false;
};

// Ground up to the ramp's end at z = 200, a 6 unit gap, ground again from 206.
template <class R, class Setup>
Flight RunOverTheRamp(float startZ, Setup setup) {
    RaceWorld w;
    w.RaceGravity();
    w.Ground(0.f, -50.f, 200.f);
    w.Ramp(200.f);
    w.Ground(0.f, 206.f, 900.f);
    w.FinishMarker(850.f);
    R* r = w.template Runner<R>({0.f, 1.f, startZ}, std::is_same_v<R, BotRunner> ? "Bot" : "MainPlayer");
    w.Settle();
    w.Steps(30);  // down from the start snap
    setup(*r);
    r->rigidbody->SetVelocity({0.f, 0.f, 40.f});
    Flight f;
    for (int i = 0; i < 400 && r->transform().position().z < 320.f && !r->isDead; ++i) {
        w.Steps(1);
        if (r->transform().position().z > 190.f) {
            f.minForward = std::min(f.minForward, r->rigidbody->velocity().z);
            f.wasInAir = f.wasInAir || r->inAir;
        }
    }
    w.Steps(30);
    f.end = r->transform().position();
    f.endInAir = r->inAir;
    f.dead = r->isDead;
    return f;
}

TEST(Ramp, PlayerAndBotLeaveTheRampsEndForwardAndLandBeyondTheGap) {
    // A runner covers about a unit per step, so where its steps fall on the ramp's end differs
    // with where it starts: starts spread over a step's length meet every case, among them a
    // step whose ground probe passes just beyond the top edge onto the steep end face.
    for (int k = 0; k < 8; ++k) {
        const float startZ = 100.f + 0.125f * static_cast<float>(k);
        auto player = RunOverTheRamp<PlayerRunner>(startZ, [](PlayerRunner& r) {
            r.startRun();
            r.velocityForward = r.limitVelocityForward;
            r._slowdown = 1.f;  // full speed: the cap is limitSpeedEnd
        });
        auto bot = RunOverTheRamp<BotRunner>(startZ, [](BotRunner& r) {
            // The shipped bot's drive, paced to the player's top speed.
            r.speed = 400.f;
            r.velocityForward = r.limitVelocityForward = 3.f;
            r.speedCurve = engine::Curve::Constant(46.f / 400.f);
            r.startRun(false);
        });
        for (const auto& [name, f] : {std::pair{"player", player}, std::pair{"bot", bot}}) {
            SCOPED_TRACE(std::string(name) + " from z " + std::to_string(startZ));
            EXPECT_TRUE(f.wasInAir) << "the ramp throws the runner into the air";
            // Never thrown back: the steep end face of the ramp is not ground to press along,
            // and in the air nothing presses at all.
            EXPECT_GT(f.minForward, 20.f);
            EXPECT_FALSE(f.dead);
            EXPECT_GT(f.end.z, 230.f);
            EXPECT_NEAR(f.end.y, 1.f, 0.5f) << "on the ground beyond the gap";
            EXPECT_FALSE(f.endInAir);
        }
    }
}

TEST(Ramp, ProbesTakeNoNormalFromAFaceTooSteepToStandOn) {
    struct Case {
        Vec3 normal;
        bool walkable;
    };
    const float c15 = std::cos(15.f * engine::math::kDeg2Rad), s15 = std::sin(15.f * engine::math::kDeg2Rad);
    for (const Case& c : {Case{{0.f, 1.f, 0.f}, true}, Case{{0.f, c15, -s15}, true}, Case{{0.f, s15, c15}, false},
                          Case{{1.f, 0.f, 0.f}, false}, Case{{0.f, -1.f, 0.f}, false}})
        EXPECT_EQ(BaseRunner::IsWalkable(c.normal), c.walkable) << c.normal.y;
}

}  // namespace
