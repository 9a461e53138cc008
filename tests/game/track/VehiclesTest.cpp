// Vehicles, the mount's footfalls and the mount ride, with the shipped player runner on real
// physics at the race's gravity and the engine's clock.
#include <gtest/gtest.h>

#include "TrackTestWorld.h"
#include "engine/core/DrawnPose.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RegisterRender.h"
#include "game/track/MountGait.h"
#include "game/track/MountHelper.h"
#include "game/track/PickupStats.h"
#include "game/track/StompTRex.h"
#include "game/track/VehicleController.h"
#include "game/track/VehicleHelper.h"

using namespace tracktest;
using game::PickupStats;
using game::VehicleController;
using game::VehicleHelper;

namespace {

// Runs the player into vehicles, obstacles and a mount swap on stepped physics, and checks at each
// stage who takes the hit, which speed caps apply and which runner is current. DriveScene brings
// the player to a run on a long straight; its tests place a pickup ahead, step until it attaches,
// then often put an obstacle in the way to wreck it. MountRideStart does the like for the race
// session, which replaces the runner object itself, so those tests fetch currentPlayer again after
// a swap. The remaining tests need no run: they check content errors, the pose dictionary's save
// and load, and the stomp dust by direct calls.
struct DriveScene {
    TrackWorld w;
    game::PlayerRunner* player;
    VehicleHelper* helper;
    DriveScene() {
        w.RaceGravity();
        // The shipped layer matrix: runners pass through each other and through the vehicles
        // standing on the track (their bodies are on the runners' layer).
        const int runners = LayerMask::NameToLayer("Player"), invincible = LayerMask::NameToLayer("InvinciblePlayer");
        LayerSetup::Get().SetLayersCollide(runners, runners, false);
        LayerSetup::Get().SetLayersCollide(runners, invincible, false);
        racetest::RaceWorld::AddShippedTemplate("CarPickup", "templates/track/CarPickup.json");
        racetest::RaceWorld::AddShippedTemplate("KartPickup", "templates/track/KartPickup.json");
        w.Ground(0.f, -50.f, 600.f);
        w.FinishMarker(550.f);
        player = w.Runner<game::PlayerRunner>({0.f, 1.f, 0.f});
        helper = player->vehicleHelper.Get();
        w.Settle();
        w.Steps(60);  // down from the start snap
        player->startRun();
    }
    // Null means the template could not be instantiated or has no VehicleController on its root
    // object. The pickup stands at x 0, in the path of a runner that started at x 0 and is not
    // steered.
    VehicleController* Place(const char* name, float z) {
        GameObject* go = Instantiate(TemplateRef{name}, {0.f, 0.f, z}, Quat(1.f, 0.f, 0.f, 0.f));
        return go ? go->GetComponent<VehicleController>() : nullptr;
    }
    // Runs until `done` or the step budget is spent; true when done.
    template <class F>
    bool RunUntil(F done, int steps = 600) {
        // The condition is tested before each step and once more after the last, so one that
        // already holds costs no step and one met on the final step still counts. The default 600
        // steps are 12 s at 50 steps a second.
        for (int i = 0; i < steps; ++i) {
            if (done()) return true;
            w.Steps(1);
        }
        return done();
    }
    GameObject* Obstacle(float z) {
        GameObject* o = GameObject::Create("Obstacle");
        o->SetTag("Obsticle");
        // Centred on the runner's current x, so a 6 unit wide block cannot be missed unsteered.
        // Its centre at 1.25 is half its height of 2.5, which rests it on the ground at 0.
        o->transform().SetPosition({player->transform().position().x, 1.25f, z});
        o->AddComponent<BoxCollider>()->SetSize({6.f, 2.5f, 1.2f});
        return o;
    }
};

TEST(VehicleController, DrivingIntoACarPutsItOnTheRunnerInItsPoseAndRaisesTheCaps) {
    PickupStats::Reset();
    DriveScene s;
    ASSERT_NE(s.helper, nullptr) << "the shipped player drives";
    // Both caps are read before the pickup, since the raise is checked as a difference from the
    // runner's own values.
    const float capBefore = s.player->limitSpeedEnd;
    const float virtualBefore = s.player->maxVirtualSpeed;
    VehicleController* car = s.Place("CarPickup", s.player->transform().position().z + 20.f);
    ASSERT_NE(car, nullptr);
    ASSERT_TRUE(s.RunUntil([&] { return s.helper->IsVehicleActive; })) << "the runner drove into the car";
    // vehicleDomain is the part that changes parent and rides along; the controller and its
    // trigger are checked separately.
    Transform* vehicle = car->vehicleDomain.Get();
    EXPECT_EQ(vehicle->parent(), s.helper->domain.Get());
    // The pose is looked up by vehicle name, and the attached vehicle must take over its local
    // position exactly.
    Transform* pose = s.helper->vehiclesTransforms.Find("Car");
    ASSERT_NE(pose, nullptr);
    EXPECT_EQ(vehicle->localPosition(), pose->localPosition());
    EXPECT_FALSE(car->trigger->enabled()) << "used once";
    EXPECT_FALSE(s.player->collisionCollider->enabled()) << "the vehicle's collider takes the hits";
    EXPECT_EQ(s.player->limitSpeedEnd, capBefore + car->maxAdditionalSpeed);
    EXPECT_EQ(s.player->maxVirtualSpeed, virtualBefore + car->maxAdditionalSpeed);
    EXPECT_EQ(PickupStats::Get(PickupStats::VehicleController), 1);
    // The runner runs on past its former cap.
    s.w.Steps(240);
    EXPECT_GT(s.player->LastVelocity.z, capBefore) << "faster than the runner's own cap";
}

// At a 60 Hz frame clock over the 50 Hz step: the runner is drawn between steps through the
// pickup, and the vehicle it drives is carried by that blend, so the drawn car moves on every frame
// by about a sixtieth of a second of driving (no frame repeats the last, none jumps) and sits
// still on the drawn runner.
TEST(VehicleController, TheDrivenCarIsDrawnWithTheRunnerEvenlyEveryFrame) {
    DriveScene s;
    ASSERT_TRUE(DrawnPose::IsInterpolated(s.player->transform()));
    VehicleController* car = s.Place("KartPickup", s.player->transform().position().z + 30.f);
    ASSERT_NE(car, nullptr);
    Transform* vehicle = car->vehicleDomain.Get();
    Transform& runner = s.player->transform();
    Vec3 lastRunner = DrawnPose::Position(runner);
    int frames = 0, attachedAt = -1;
    Vec3 offset(0.f);
    // Up to 600 frames in total, normally ending 90 frames (1.5 s) after the vehicle attaches, so
    // the frames before, during and after the pickup are all measured.
    for (; frames < 600 && (attachedAt < 0 || frames < attachedAt + 90); ++frames) {
        // Whole frames are run here instead of physics steps. A 60 Hz frame covers 5/6 of a 50 Hz
        // step, so about one frame in six has no new step and would show no movement if the pose
        // were not blended.
        s.w.eng.RunFrames(1);
        const Vec3 drawn = DrawnPose::Position(runner);
        const float moved = drawn.z - lastRunner.z;
        const float expected = s.player->rigidbody->velocity().z / 60.f;
        // Below 3 units a second the expected move is too small to judge by ratio. At 12 units a
        // second a frame should move 0.2, and anything between 0.1 and 0.3 passes.
        if (expected > 3.f / 60.f) {
            EXPECT_GT(moved, 0.5f * expected) << "frame " << frames << " repeats the last";
            EXPECT_LT(moved, 1.5f * expected) << "frame " << frames << " jumps";
        }
        lastRunner = drawn;
        if (attachedAt < 0 && s.helper->IsVehicleActive) {
            attachedAt = frames;
            // The offset is taken from drawn positions on the attaching frame, and later frames
            // are compared with it. Stepped positions would mix in the blend between steps.
            offset = DrawnPose::Position(*vehicle) - drawn;
        } else if (attachedAt >= 0) {
            EXPECT_NEAR(glm::length(DrawnPose::Position(*vehicle) - drawn - offset), 0.f, 0.02f)
                << "frame " << frames << ": the car rides on the drawn runner";
        }
    }
    EXPECT_GE(attachedAt, 0) << "the runner drove into the kart";
}

TEST(VehicleController, ASecondVehicleIsIgnoredWhileOneIsDrivenAndStaysAvailable) {
    DriveScene s;
    float z = s.player->transform().position().z;
    VehicleController* car = s.Place("CarPickup", z + 20.f);
    // 40 units beyond the car, so the runner is already driving when it reaches the kart.
    VehicleController* kart = s.Place("KartPickup", z + 60.f);
    ASSERT_TRUE(s.RunUntil([&] { return s.helper->IsVehicleActive; }));
    // Read after the first raise, so any further raise by the kart would show as a difference.
    const float cap = s.player->limitSpeedEnd;
    // 15 units past the kart's place, so its trigger has certainly been crossed by then.
    ASSERT_TRUE(s.RunUntil([&] { return s.player->transform().position().z > z + 75.f; })) << "past the kart";
    EXPECT_TRUE(kart->trigger->enabled()) << "still available";
    EXPECT_NE(kart->vehicleDomain->parent(), s.helper->domain.Get());
    EXPECT_EQ(car->vehicleDomain->parent(), s.helper->domain.Get()) << "still driving the first";
    EXPECT_EQ(s.player->limitSpeedEnd, cap) << "no second raise";
}

TEST(VehicleHelper, AnObstacleWhileDrivingCostsTheVehicleNotTheLifeAndTheNextHitKills) {
    // The wreck count is checked as an absolute number below, so the static counters must start
    // from zero.
    PickupStats::Reset();
    DriveScene s;
    const float capBefore = s.player->limitSpeedEnd;
    float z = s.player->transform().position().z;
    VehicleController* car = s.Place("CarPickup", z + 20.f);
    ASSERT_TRUE(s.RunUntil([&] { return s.helper->IsVehicleActive; }));
    // Measured from where the runner is now, because it has already covered the way to the car.
    GameObject* first = s.Obstacle(s.player->transform().position().z + 30.f);
    // Death ends the wait too, so a runner killed by mistake fails on the next line and does not
    // use up the step budget.
    ASSERT_TRUE(s.RunUntil([&] { return !s.helper->IsVehicleActive || s.player->isDead; }));
    EXPECT_FALSE(s.player->isDead) << "the vehicle is lost instead";
    EXPECT_TRUE(s.player->_isInvincible);
    EXPECT_EQ(car->vehicleDomain->parent(), nullptr) << "the wreck is left behind";
    std::vector<Collider*> own;
    car->vehicleDomain->gameObject()->GetComponents(own);
    // An empty list would let the loop below pass without checking a single collider.
    ASSERT_FALSE(own.empty());
    for (Collider* c : own) EXPECT_FALSE(c->enabled());
    EXPECT_TRUE(s.player->collisionCollider->enabled());
    EXPECT_EQ(s.player->limitSpeedEnd, capBefore);
    EXPECT_EQ(PickupStats::Wrecks(), 1);
    // Steered past the obstacle (it is taken away), the runner runs on.
    const float zWreck = s.player->transform().position().z;
    engine::Destroy(first);
    ASSERT_TRUE(s.RunUntil([&] { return s.player->transform().position().z > zWreck + 10.f; }, 200)) << "runs on";
    EXPECT_FALSE(s.player->isDead);
    // The invincibility runs out; the next obstacle kills.
    ASSERT_TRUE(s.RunUntil([&] { return !s.player->_isInvincible; }, 400));
    EXPECT_FALSE(s.player->isDead) << "clear of obstacles when the invincibility ends";
    // Placed only after the invincibility has ended, so it cannot absorb this hit.
    s.Obstacle(s.player->transform().position().z + 25.f);
    ASSERT_TRUE(s.RunUntil([&] { return s.player->isDead; }, 300)) << "no vehicle: the hit kills";
    EXPECT_EQ(PickupStats::Wrecks(), 1);
}

// Wrecked against a block too wide to pass unsteered, the runner stays pressed against it. No new
// collision comes when the invincibility runs out, yet the block must not hold the runner for good.
TEST(VehicleHelper, ARunnerStillAgainstTheObstacleWhenItsInvincibilityEndsTakesTheHitThen) {
    DriveScene s;
    const float z = s.player->transform().position().z;
    ASSERT_NE(s.Place("KartPickup", z + 20.f), nullptr);
    ASSERT_TRUE(s.RunUntil([&] { return s.helper->IsVehicleActive; }));
    // Unlike in the test above, this obstacle is never removed, so the contact from the wreck
    // lasts.
    s.Obstacle(s.player->transform().position().z + 30.f);
    ASSERT_TRUE(s.RunUntil([&] { return !s.helper->IsVehicleActive || s.player->isDead; }));
    ASSERT_FALSE(s.player->isDead);
    ASSERT_TRUE(s.player->_isInvincible);
    const float zWreck = s.player->transform().position().z;
    // The wait stops on the very step that clears the flag, so the death expected below has to
    // come within that same step.
    ASSERT_TRUE(s.RunUntil([&] { return !s.player->_isInvincible; }, 400));
    EXPECT_LT(s.player->transform().position().z, zWreck + 1.f) << "held against the block all along";
    // Either state will do here, since the hit may already have been dealt when the wait returns.
    EXPECT_TRUE(s.player->TouchesObstacle() || s.player->isDead);
    EXPECT_TRUE(s.player->isDead) << "still touching the obstacle as the invincibility ends: the hit counts then";
    s.w.Steps(5);
    EXPECT_TRUE(s.player->isDead);
}

TEST(VehicleController, AVehicleNameWithNoPoseIsAContentErrorNamingTheFileAndPath) {
    TrackWorld w;
    racetest::RaceWorld::AddShippedTemplate("CarPickup", "templates/track/CarPickup.json");
    // The plain Track child comes first so that the faulty instance has index 1, which the
    // expected path /children/1 then proves is counted correctly.
    Json level = Json::parse(R"({"name": "L", "children": [{"name": "Track"},
        {"template": "CarPickup", "name": "Tank", "set": {"VehicleController": {"vehicleName": "Tank"}}}]})");
    ContentErrors e = Content::Get().AddTemplate("L", level, "levels/LevelT.json");
    ASSERT_EQ(e.messages.size(), 1u) << e.Joined();
    EXPECT_NE(e.messages[0].find("levels/LevelT.json"), std::string::npos) << e.messages[0];
    // rfind with start position 0 can match only at the beginning, so a result of 0 means the
    // message starts with the level's file and path.
    EXPECT_EQ(e.messages[0].rfind("levels/LevelT.json: /children/1 ", 0), 0u)
        << "the instance in the level: " << e.messages[0];
    EXPECT_NE(e.messages[0].find("CarPickup.json: /components/1"), std::string::npos)
        << "and the component in its template";
    EXPECT_NE(e.messages[0].find("'Tank'"), std::string::npos) << e.messages[0];
    // The shipped names are all posed.
    EXPECT_TRUE(Content::Get()
                    .AddTemplate("L2", Json::parse(R"({"name": "L2", "children": [{"template": "CarPickup"}]})"))
                    .ok());
}

TEST(VehicleHelperDictionary, ListsRefillTheDictionaryUpToTheShorterListLaterKeysWinAndSaveInOrder) {
    TrackWorld w;
    GameObject* a = GameObject::Create("A");
    GameObject* b = GameObject::Create("B");
    GameObject* c = GameObject::Create("C");
    game::VehicleHelperDictionary d;
    // Four keys against three values: the pairs are Car with A, Kart with B and Car with C, and
    // Bike has no partner.
    d.keyData = {"Car", "Kart", "Car", "Bike"};
    d.valueData = {&a->transform(), &b->transform(), &c->transform()};
    d.OnAfterDeserialize();
    EXPECT_EQ(d.size(), 2u) << "three pairs, one repeated key";
    EXPECT_EQ(d.Find("Car"), &c->transform()) << "the later duplicate replaces";
    EXPECT_EQ(d.Find("Kart"), &b->transform());
    EXPECT_FALSE(d.Contains("Bike")) << "beyond the shorter list";
    d.OnBeforeSerialize();
    // Saving rebuilds both lists from the dictionary, so the repeated Car and the unmatched Bike
    // are gone, and Car is stored with C, the value that replaced A.
    EXPECT_EQ(d.keyData, (std::vector<std::string>{"Car", "Kart"}));
    ASSERT_EQ(d.valueData.size(), 2u);
    EXPECT_EQ(d.valueData[0].Get(), &c->transform());
}

TEST(StompTRex, TheDustFadesInOverTheFirstFootfallsAndEachZoneLivesAQuarterSecond) {
    TrackWorld w;
    RegisterRenderComponents();
    GameObject* go = GameObject::Create("Mount");
    auto* stomp = go->AddComponent<game::StompTRex>();
    std::vector<ParticleSystem*> dust;
    for (int i = 0; i < 2; ++i) {
        auto* p = GameObject::Create("Dust", &go->transform())->AddComponent<ParticleSystem>();
        stomp->_allParticles.emplace_back(p);
        dust.push_back(p);
    }
    stomp->_particlesR = dust[0];
    stomp->_particlesL = dust[1];
    GameObject* zoneR = GameObject::Create("StompR", &go->transform());
    GameObject* zoneL = GameObject::Create("StompL", &go->transform());
    // The zones start at zero scale, the same state they must return to when their time is over.
    zoneR->transform().SetLocalScale(Vec3(0.f));
    zoneL->transform().SetLocalScale(Vec3(0.f));
    stomp->colliderR = zoneR;
    stomp->colliderL = zoneL;
    w.Settle();
    for (int k = 1; k <= 14; ++k) {
        // Odd footfalls call the right foot directly and even ones send the message for the left.
        // No time passes between them, and the 14th, being even, leaves the left zone as the last
        // one started.
        if (k % 2) {
            stomp->stompR();
        } else {
            EXPECT_TRUE(go->SendMessage("stompL", "")) << "the animation event reaches it";
        }
        // The alpha rises by 0.05 per footfall and stops at 0.5: footfall 3 gives 3 / 10 * 0.5 =
        // 0.15, and footfalls 10 to 14 all give 0.5. Both particle systems must follow, whichever
        // foot came down.
        const float expected = k <= 10 ? k / 10.f * 0.5f : 0.5f;
        for (ParticleSystem* p : dust) EXPECT_NEAR(p->main.startColor.a, expected, 1e-5f) << "footfall " << k;
    }
    EXPECT_EQ(stomp->curCount, 14);
    // The last footfall (left) grows its zone, then it goes.
    const float dt = w.eng.time().fixedDeltaTime;
    // About 6 steps at 50 a second, close to the middle of the zone's quarter second. The next 0.2
    // s bring the total to some 0.32 s, past its end.
    w.Steps(static_cast<int>(0.12f / dt));
    EXPECT_GT(zoneL->transform().localScale().x, 0.3f);
    w.Steps(static_cast<int>(0.2f / dt));
    EXPECT_EQ(zoneL->transform().localScale(), Vec3(0.f));
    EXPECT_EQ(zoneR->transform().localScale(), Vec3(0.f));
}

// Writes down the footfall events the mount's animator sends, with the step and where the hips
// point the feet at that moment.
class FootfallLog : public engine::Component {
    ENGINE_COMPONENT(FootfallLog)
public:
    struct Entry {
        std::string side;
        int step;
        float rightFootAhead, leftFootAhead;  // z of each foot in the mount's frame, from its hip
    };
    std::vector<Entry> entries;
    // Set by the test once the log is attached; while a hip is null, its foot is recorded as 0.
    Ref<Transform> hipL, hipR;
    bool OnMessage(std::string_view method, const std::string&) override {
        if (method != "stompR" && method != "stompL") return false;
        // Turns a leg hanging straight down by the hip's rotation and keeps the forward part: a
        // leg swung 30 degrees ahead gives 0.5, one hanging straight gives 0, one swung back is
        // negative.
        auto ahead = [](Transform* hip) { return hip ? (hip->localRotation() * Vec3(0.f, -1.f, 0.f)).z : 0.f; };
        entries.push_back({std::string(method), static_cast<int>(Time::State().fixedStepCount), ahead(hipR.Get()),
                           ahead(hipL.Get())});
        return false;  // StompTRex handles it
    }
};

// A runner half a second into its run on a long straight, with the race session that swaps
// mounts in and out (the mount template registered).
struct MountRideStart {
    TrackWorld w;
    game::PlayerRunner* foot = nullptr;
    game::PlayerRespawn* session = nullptr;
    explicit MountRideStart(bool renders = false) {
        w.RaceGravity();
        // Done before the mount template is added and any runner is created; the stomp test reads
        // the mount's particle systems.
        if (renders) RegisterRenderComponents();
        racetest::RaceWorld::AddShippedTemplate("PlayerWithMount", "templates/PlayerWithMount.json");
        w.Ground(0.f, -50.f, 2000.f);
        w.FinishMarker(1900.f);
        foot = w.Runner<game::PlayerRunner>({0.f, 1.f, 0.f});
        session = w.Session();
        session->playerTemplate = TemplateRef{"Player"};
        w.Settle();
        w.Steps(60);
        foot->startRun();
        w.Steps(30);
    }
};

TEST(MountRide, TheMountStompsFromItsRunClipsEventsOnlyWhileRunningOnTheGround) {
    MountRideStart ride(true);
    TrackWorld& w = ride.w;
    game::PlayerRunner* foot = ride.foot;
    game::PlayerRespawn* session = ride.session;
    // A 30 s ride outlasts the whole test, whose longest path is about 12 s, so no swap back can
    // interrupt the footfalls.
    session->timedReplaceCharacterWithMount(TemplateRef{"PlayerWithMount"}, foot, foot->transform().position(), 30.f,
                                            0.f);
    w.Settle();
    game::PlayerRunner* mount = session->currentPlayer.Get();
    ASSERT_NE(mount, nullptr);
    EXPECT_TRUE(DrawnPose::IsInterpolated(mount->transform())) << "drawn between steps like the runner on foot";
    auto* stomp = mount->GetComponentInChildren<game::StompTRex>(true);
    auto* gait = mount->GetComponentInChildren<game::MountGait>(true);
    ASSERT_TRUE(stomp && gait) << "the shipped mount carries both";
    // Attached to the same object as StompTRex so that it receives the same messages, and before
    // the mount has run, so that the two counts can be compared later.
    auto* log = stomp->gameObject()->AddComponent<FootfallLog>();
    log->hipL = gait->legL;
    log->hipR = gait->legR;
    const float dt = w.eng.time().fixedDeltaTime;
    // 4 s at roughly three footfalls a second give about 12, which leaves some room above the 10
    // required below.
    w.Steps(static_cast<int>(4.f / dt));
    for (int i = 0; i < 10 && mount->inAir; ++i) w.Steps(1);  // past a missed ground check
    ASSERT_TRUE(mount->isRun && !mount->inAir);
    // Footfalls through the real path: the run state's events, right and left in turn, each foot
    // down as its leg swings furthest forward.
    ASSERT_GE(log->entries.size(), 10u) << "a footfall about every third of a second";
    for (size_t i = 0; i < log->entries.size(); ++i) {
        const auto& e = log->entries[i];
        // The first footfall has nothing before it to compare with, and either foot may begin.
        if (i > 0) {
            EXPECT_NE(e.side, log->entries[i - 1].side) << "feet alternate, footfall " << i;
            EXPECT_GT(e.step, log->entries[i - 1].step) << "footfall " << i;
        }
        const float down = e.side == "stompR" ? e.rightFootAhead : e.leftFootAhead;
        const float other = e.side == "stompR" ? e.leftFootAhead : e.rightFootAhead;
        // 0.3 corresponds to a swing of about 17 degrees, so events sent while the legs pass each
        // other would fail.
        EXPECT_GT(down, 0.3f) << "the landing foot is ahead, footfall " << i;
        EXPECT_LT(other, -0.3f) << "the other foot is behind, footfall " << i;
    }
    EXPECT_EQ(stomp->curCount, static_cast<int>(log->entries.size())) << "each event is one footfall";
    // The dust reaches full strength only after offsetStart footfalls, so the alpha check below
    // needs at least that many.
    ASSERT_GE(stomp->curCount, stomp->offsetStart);
    for (auto& p : stomp->_allParticles) {
        ASSERT_TRUE(p);
        EXPECT_NEAR(p->main.startColor.a, 0.5f, 1e-5f) << "dust fully faded in";
    }
    // Thrown up by a spring: no footfall until it is on the ground again.
    mount->IgnoreYVelocityClamp = true;
    mount->rigidbody->AddForce({0.f, 40.f, 0.f}, ForceMode::VelocityChange);
    // The push shows in inAir only after some steps, so up to 30 are allowed for the change.
    for (int i = 0; i < 30 && !mount->inAir; ++i) w.Steps(1);
    ASSERT_TRUE(mount->inAir);
    size_t before = log->entries.size();
    int airSteps = 0;
    while (mount->inAir && airSteps < 300) {
        w.Steps(1);
        ++airSteps;
        // A footfall may still land within the grace a missed ground check gets, none after it.
        if (airSteps * dt <= game::MountGait::kAirGrace + dt) {
            before = log->entries.size();
        } else if (mount->inAir) {
            EXPECT_EQ(log->entries.size(), before) << "a footfall in the air, step " << airSteps;
        }
    }
    EXPECT_GT(airSteps, 20);
    w.Steps(static_cast<int>(1.f / dt));
    EXPECT_GT(log->entries.size(), before + 2) << "stomping again once landed";
}

TEST(MountRide, SwapsInRunsItsTimeWaitsForGroundThenSwapsBackAndHidesTheRider) {
    MountRideStart ride;
    TrackWorld& w = ride.w;
    game::PlayerRunner* foot = ride.foot;
    game::PlayerRespawn* session = ride.session;
    // A Ref turns false once its object is destroyed, which the raw pointer cannot tell.
    Ref<game::PlayerRunner> footRef(foot);
    // Nothing on the track offers a mount: the ride starts from the race session.
    session->timedReplaceCharacterWithMount(TemplateRef{"PlayerWithMount"}, foot, foot->transform().position(), 1.f,
                                            0.3f);
    w.Settle();
    game::PlayerRunner* mount = session->currentPlayer.Get();
    ASSERT_NE(mount, nullptr);
    ASSERT_NE(mount, foot);
    auto* helper = mount->GetComponentInChildren<game::MountHelper>(true);
    ASSERT_NE(helper, nullptr) << "the player rides the mount runner";
    GameObject* rider = helper->character.Get();
    ASSERT_NE(rider, nullptr);
    EXPECT_TRUE(rider->activeSelf());
    EXPECT_TRUE(mount->isRun);
    // Exactly one entry: a swap must neither leave the mount out of the list nor add it twice.
    EXPECT_EQ(std::count_if(session->ActiveCharacters.begin(), session->ActiveCharacters.end(),
                            [&](const Ref<game::BaseRunner>& r) { return r.Get() == mount; }),
              1);
    Ref<game::PlayerRunner> mountRef(mount);
    w.Steps(1);
    EXPECT_FALSE(footRef) << "the runner on foot is gone";
    // Thrown up just before the time runs out: the swap back waits for the ground.
    const float dt = w.eng.time().fixedDeltaTime;
    w.Steps(static_cast<int>(0.8f / dt));
    EXPECT_EQ(session->currentPlayer.Get(), mount) << "still riding";
    mount->IgnoreYVelocityClamp = true;  // as a spring throws it
    mount->rigidbody->AddForce({0.f, 40.f, 0.f}, ForceMode::VelocityChange);
    // Each value holds the first loop step at which its event was seen, and -1 means not yet.
    int swappedAt = -1, landedAt = -1, airborneAt = -1, timeUpAt = -1;
    for (int i = 0; i < 300 && swappedAt < 0; ++i) {
        w.Steps(1);
        if (airborneAt < 0 && mountRef && mountRef->inAir) airborneAt = i;
        // Two signs are accepted because the end of the ride can show as the CanReplace flag or as
        // the replacement tween already playing.
        if (timeUpAt < 0 && (session->CanReplace || session->timedReplaceTween.IsPlaying())) timeUpAt = i;
        // Landing counts only after both the takeoff and the end of the time were seen. Otherwise
        // the steps before takeoff, when inAir is still false, would pass for a landing.
        if (timeUpAt >= 0 && airborneAt >= 0 && landedAt < 0 && mountRef && !mountRef->inAir) landedAt = i;
        if (session->currentPlayer.Get() != mount) swappedAt = i;
    }
    ASSERT_GE(airborneAt, 0) << "thrown into the air";
    ASSERT_GE(timeUpAt, 0);
    EXPECT_GT(landedAt, timeUpAt + 5) << "the time ran out in the air";
    ASSERT_GE(swappedAt, 0) << "back on foot";
    ASSERT_GE(landedAt, 0);
    EXPECT_GE(swappedAt, landedAt) << "not before the mount is on the ground";
    // The three extra steps allow for events being noticed only at step ends: 0.1 + 3 * 0.02 =
    // 0.16 s, or 8 steps.
    EXPECT_LE((swappedAt - landedAt) * dt, 0.1f + 3 * dt) << "0.1 s after it lands";
    game::PlayerRunner* back = session->currentPlayer.Get();
    EXPECT_EQ(back->GetComponentInChildren<game::MountHelper>(true), nullptr);
    // Unlike the runner on foot, which was destroyed by the first swap, the mount survives this
    // one, so its rider can still be examined.
    ASSERT_TRUE(mountRef) << "the mount runner is kept, no longer ranked";
    EXPECT_FALSE(rider->activeSelf()) << "the rider is hidden (disableCharacter)";
    EXPECT_FALSE(mountRef->IsMainPlayer);
    EXPECT_TRUE(back->inAir) << "the new runner starts in the air above the seat";
    EXPECT_TRUE(back->IgnoreYVelocityClamp);
}

}  // namespace
