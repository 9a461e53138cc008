// Rockets, springs and the z-follower on real physics with the engine's clock.
#include <gtest/gtest.h>

#include "TrackTestWorld.h"
#include "game/track/RocketAnimate.h"
#include "game/track/RocketBonus.h"
#include "game/track/SpringJumper.h"
#include "game/track/ZSocket.h"

using namespace tracktest;
using game::BaseRunner;
using game::RocketBonus;
using game::SpringJumper;
using racetest::TestRunner;
using BarType = game::DurationIndicatorsScreen::BarType;

namespace {

// Shared scene for the rocket tests: one PlayerRunner on long ground, with the session and the
// indicator screen up. Settle comes last in the constructor, so a test takes the player's position
// at rest and can put a rocket exactly there.
struct RocketScene {
    TrackWorld w;
    game::PlayerRunner* player;
    game::DurationIndicatorsScreen* bars;
    RocketScene() {
        w.Ground(0.f, -50.f, 400.f);
        player = w.Runner<game::PlayerRunner>({0.f, 1.f, 0.f});
        w.Session();
        bars = w.Indicators();
        w.Settle();
    }
    // Builds a pickup with a trigger sphere of radius 1.5. Nothing steps in here, so collider and
    // both durations are set before the rocket can touch a runner on the caller's next step.
    RocketBonus* Rocket(Vec3 at, float fly, float fall) {
        auto* rocket = w.Trigger<RocketBonus>(at, 1.5f, "Rocket");
        rocket->collider = rocket->GetComponent<SphereCollider>();
        rocket->flyDuration = fly;
        rocket->fallDuration = fall;
        return rocket;
    }
    // Returns -1 when the player holds no lift entry, which keeps a removed entry apart from one
    // that is still there with a lift of 0. The climb test relies on this to see when the flight
    // ends.
    float Lift() const { return player->innerYVelocityApplicant.empty() ? -1.f : player->YApplicantSum(); }
};

struct FlightCase {
    float fly, fall;
};

TEST(RocketBonus, ClimbsFromAThirdToTheTopThenFadesAndIsRemovedAfterFlyPlusFall) {
    // Both cases last 1 s in total, one without a fall and one split 0.6 + 0.4, so the removal
    // time is the same while the way down differs.
    for (FlightCase c : {FlightCase{1.f, 0.f}, FlightCase{0.6f, 0.4f}}) {
        SCOPED_TRACE("fly " + std::to_string(c.fly) + " fall " + std::to_string(c.fall));
        RocketScene s;
        // Placed right on the player, so the trigger overlaps at once and a single step is enough
        // for the pickup.
        RocketBonus* rocket = s.Rocket(s.player->transform().position(), c.fly, c.fall);
        s.w.Steps(1);
        ASSERT_NEAR(s.Lift(), 10.f, 0.1f) << "starts at a third of maxHeight";
        EXPECT_TRUE(s.player->IgnoreYVelocityClamp);
        EXPECT_FALSE(rocket->gameObject()->activeSelf()) << "the pickup works once";
        EXPECT_TRUE(s.bars->HasIndicator(BarType::Rocket));
        const float dt = s.w.eng.time().fixedDeltaTime;
        // Rounded rather than cut off, since 1 / 0.02 in floats can land just under 50. The loop
        // below then runs up to 54 steps, a few more than the flight needs, so a late removal
        // shows up in lastStep.
        const int total = static_cast<int>(std::lround((c.fly + c.fall) / dt));
        float peak = 0.f, lastValue = 0.f;
        int lastStep = 0;
        for (int i = 1; i < total + 5; ++i) {
            s.w.Steps(1);
            float v = s.Lift();
            // A negative value is Lift's sign for no entry, so lastStep and lastValue keep the
            // last step on which the entry still existed.
            if (v < 0.f) break;
            lastStep = i;
            peak = std::max(peak, v);
            lastValue = v;
        }
        EXPECT_NEAR(peak, 30.f, 0.5f);
        if (c.fall > 0.f) {
            EXPECT_LT(lastValue, 5.f) << "the lift has faded out over the fall";
        }
        if (c.fall == 0.f) {
            // The last sample may fall on either side of the drop: still near the top of 30, or
            // already 0 with the entry not yet removed. Anything between would mean a fade that
            // this case must not have.
            EXPECT_TRUE(lastValue > 29.5f || lastValue == 0.f) << "no fall: from the top straight to 0, " << lastValue;
        }
        EXPECT_NEAR(lastStep * dt, c.fly + c.fall, 2.5f * dt) << "the entry is removed after fly + fall";
        EXPECT_TRUE(s.player->innerYVelocityApplicant.empty());
        // Ten more steps are 0.2 s beyond the removal, room for a leftover update to write the
        // entry again.
        s.w.Steps(10);
        EXPECT_TRUE(s.player->innerYVelocityApplicant.empty()) << "no late tween update brings the entry back";
    }
}

TEST(RocketBonus, OneRocketAtATimeAndNoneForBots) {
    RocketScene s;
    Vec3 at = s.player->transform().position();
    // A flight of 2 s far outlasts the few steps up to the second rocket's check, so the first is
    // sure to be still active then.
    s.Rocket(at, 2.f, 0.f);
    s.w.Steps(2);
    ASSERT_EQ(s.player->innerYVelocityApplicant.size(), 1u);
    // Only 0.5 ahead of the first, well inside its own radius of 1.5, so it is refused because of
    // the running flight and not for lack of contact.
    RocketBonus* second = s.Rocket(at + Vec3(0.f, 0.f, 0.5f), 2.f, 0.f);
    s.w.Steps(2);
    EXPECT_EQ(s.player->innerYVelocityApplicant.size(), 1u) << "ignored while the rocket bar shows";
    EXPECT_TRUE(second->gameObject()->activeSelf()) << "the second pickup stays available";
    EXPECT_TRUE(second->collider->enabled());

    auto* bot = s.w.Runner<TestRunner>({10.f, 20.f, 0.f}, "Bot");
    // Without gravity the bot stays inside the rocket's sphere, so an untouched pickup cannot be
    // explained by the bot having dropped out of it.
    bot->rigidbody->SetUseGravity(false);
    RocketBonus* forBot = s.Rocket({10.f, 20.f, 0.f}, 2.f, 0.f);
    s.w.Steps(2);
    EXPECT_TRUE(forBot->gameObject()->activeSelf()) << "a bot does not take a rocket";
    EXPECT_FALSE(bot->IgnoreYVelocityClamp);
}

TEST(RocketAnimate, StrapsOntoThePlayerAndFliesOffAfterTheFlight) {
    RocketScene s;
    RocketBonus* rocket = s.Rocket(s.player->transform().position(), 0.5f, 0.f);
    GameObject* holder = GameObject::Create("RocketVisual");
    auto* animate = holder->AddComponent<game::RocketAnimate>();
    GameObject* model = GameObject::Create("Model", &holder->transform());
    model->AddComponent<Rigidbody>()->SetUseGravity(false);
    animate->model = model;
    rocket->_rocketAnimate = animate;
    // The test outlives the model, so its end is checked through a Ref, which turns false on
    // destruction where the raw pointer would dangle.
    Ref<GameObject> modelRef(model);
    s.w.Steps(2);
    EXPECT_EQ(model->transform().parent(), &s.player->transform());
    EXPECT_EQ(model->layer(), LayerMask::NameToLayer("PlayerOnScreenParts"));
    EXPECT_TRUE(model->GetComponent<Rigidbody>()->isKinematic());
    EXPECT_TRUE(s.player->useDirectionalRotation);
    // With the two steps before, this makes 32 × 0.02 = 0.64 s, past the 0.5 s flight.
    s.w.Steps(30);
    EXPECT_EQ(model->transform().parent(), nullptr) << "dropped after the flight";
    EXPECT_EQ(model->layer(), 0);
    EXPECT_FALSE(s.player->useDirectionalRotation);
    s.w.Steps(30);
    EXPECT_GT(model->GetComponent<Rigidbody>()->velocity().y, 0.f) << "climbs away on its own";
    // 500 steps are 10 s by themselves, and the 30 before them also came after the drop, so the 10
    // s wait is over with some margin.
    s.w.Steps(500);
    EXPECT_FALSE(modelRef) << "gone 10 s after the drop";
}

// Shared scene for the spring tests: a single bot on long ground and no session. The bot is set
// running only after it has settled.
struct SpringScene {
    TrackWorld w;
    TestRunner* bot;
    SpringScene() {
        w.Ground(0.f, -50.f, 400.f);
        bot = w.Runner<TestRunner>({0.f, 1.f, 0.f}, "Bot");
        w.Settle();
        bot->isRun = true;
    }
    SpringJumper* Spring(Vec3 at, float power = 2.f) {
        auto* spring = w.Trigger<SpringJumper>(at, 1.5f, "Spring");
        spring->forcePower = power;
        return spring;
    }
};

TEST(SpringJumper, LaunchesABotByItsForwardSpeedOnce) {
    SpringScene s;
    s.w.Steps(2);
    Vec3 at = s.bot->transform().position();
    s.bot->rigidbody->SetVelocity({0.f, 0.f, 20.f});
    s.Spring(at + Vec3(0.f, 0.f, 1.f));
    s.Spring(at + Vec3(0.f, 0.f, 1.f));  // a second spring under the same runner
    float vyAtLaunch = 0.f;
    // The clamp flag marks the step of the launch. The vertical speed is read one step later, once
    // the launch has gone through the physics, which is why one step of gravity is taken off
    // below.
    for (int i = 0; i < 6 && vyAtLaunch <= 0.f; ++i) {
        s.w.Steps(1);
        if (s.bot->IgnoreYVelocityClamp) {
            s.w.Steps(1);
            vyAtLaunch = s.bot->rigidbody->velocity().y;
        }
    }
    // With a forward speed of 20 the expected rise is 20 / 5 + 10 × 2 - 0.6 = 23.4. A second
    // launch would add roughly another 24, far outside the tolerance of 1.5.
    float vz = s.bot->LastVelocity.z;
    ASSERT_TRUE(s.bot->IgnoreYVelocityClamp) << "launched within 0.05 s";
    // One launch: z / 5 + 10 × power (less one step of gravity), not two.
    EXPECT_NEAR(vyAtLaunch, vz / 5.f + 20.f - 30.f * s.w.eng.time().fixedDeltaTime, 1.5f);
    EXPECT_EQ(SpringJumper::LaunchLine("Runner", 20.5f), "Runner|LAST_VELOCITY_Z=20.5");
}

TEST(SpringJumper, FallsFastUntilLandingOnGround) {
    SpringScene s;
    s.w.Steps(2);
    // The two flags and the height are set by hand to stand for a runner already launched, so the
    // fall is tested without a spring.
    s.bot->IgnoreYVelocityClamp = true;
    s.bot->inAir = true;
    s.bot->transform().SetPosition(s.bot->transform().position() + Vec3(0.f, 30.f, 0.f));
    s.bot->rigidbody->SetVelocity(Vec3(0.f));
    SpringJumper::StartWaitForFall(*s.bot);
    s.w.Steps(6);  // past the 0.1 s wait
    float v0 = s.bot->rigidbody->velocity().y;
    s.w.Steps(5);
    float perStep = (s.bot->rigidbody->velocity().y - v0) / 5.f;
    // Gravity (30 × 0.02) and a tenth of gravity on top each step: about six times as fast.
    EXPECT_NEAR(perStep, -0.6f - 3.f, 0.2f);
    // Landing on "Ground" clears the flag; from the next check on only gravity pulls.
    for (int i = 0; i < 200 && s.bot->IgnoreYVelocityClamp; ++i) s.w.Steps(1);
    ASSERT_FALSE(s.bot->IgnoreYVelocityClamp) << "landed on the ground";
    s.bot->inAir = true;  // bounced off: still the extra gravity must not come back
    s.bot->rigidbody->SetVelocity(Vec3(0.f, 10.f, 0.f));
    s.bot->transform().SetPosition(s.bot->transform().position() + Vec3(0.f, 20.f, 0.f));
    // Two steps give the fall watch time to act again if it were still running. The single step
    // measured next would then show about -3.6 instead of -0.6.
    s.w.Steps(2);
    float a = s.bot->rigidbody->velocity().y;
    s.w.Steps(1);
    EXPECT_NEAR(s.bot->rigidbody->velocity().y - a, -0.6f, 0.05f);
}

TEST(ZSocket, FollowsTheCurrentPlayerAlongTheTrack) {
    TrackWorld w;
    w.Ground(0.f, -50.f, 400.f);
    auto* player = w.Runner<game::PlayerRunner>({3.f, 1.f, 12.f});
    GameObject* follower = GameObject::Create("Follower");
    follower->AddComponent<game::ZSocket>();
    game::PlayerRespawn* session = GameObject::Create("Session")->AddComponent<game::PlayerRespawn>();
    (void)session;
    w.Steps(1);
    EXPECT_EQ(follower->GetComponent<game::ZSocket>()->target.Get(), nullptr) << "no follower configured";
    // The first session is destroyed and a step run before the second is made, so the two are
    // never current together.
    Destroy(session->gameObject());
    w.Steps(1);
    GameObject* s2 = GameObject::Create("Session2");
    // Kept inactive while folowerZPlayer is filled in, so the session starts with the follower
    // already known. The first session had none, and its follower got no target.
    s2->SetActive(false);
    auto* second = s2->AddComponent<game::PlayerRespawn>();
    second->folowerZPlayer = follower;
    s2->SetActive(true);
    w.Steps(1);
    EXPECT_EQ(follower->GetComponent<game::ZSocket>()->target.Get(), &player->transform());
    // Moves the player in height as well as along the track, with x at 3 throughout, so a follower
    // that copied more than z would leave 0 on the other axes.
    player->transform().SetPosition({3.f, 8.f, 40.f});
    w.Steps(1);
    Vec3 p = follower->transform().position();
    EXPECT_FLOAT_EQ(p.x, 0.f);
    EXPECT_FLOAT_EQ(p.y, 0.f);
    EXPECT_NEAR(p.z, player->transform().position().z, 1.f);
}

}  // namespace
