#include <gtest/gtest.h>

#include "RaceTestWorld.h"
#include "game/race/RaceAutopilot.h"

using namespace racetest;
using game::PlayerRunner;
using game::RaceAutopilot;

namespace {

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

}  // namespace
