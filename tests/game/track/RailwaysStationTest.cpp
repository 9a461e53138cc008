// The railway crossing on the engine's clock and real physics: trains on the timer, cars shown
// past the start and taken away past the end in order, pooled cars, the content checks of the
// pivots, and trains that kill runners.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "TrackTestWorld.h"
#include "engine/core/DrawnPose.h"
#include "engine/core/Log.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RegisterRender.h"
#include "game/bots/BotRunner.h"
#include "game/track/PickupStats.h"
#include "game/track/RailwaysStation.h"

using namespace tracktest;
using game::RailwaysStation;

namespace {

constexpr const char* kCar = R"({"name": "%s", "tag": "Obsticle", "components": [
    {"type": "Rigidbody", "isKinematic": true}, {"type": "BoxCollider", "size": [3, 3, 9]},
    {"type": "MeshRenderer", "mesh": "box", "material": {"shader": "Toon", "_BaseColor": "%s"}}]})";

Json Car(const char* name, const char* colour) {
    char text[512];
    std::snprintf(text, sizeof text, kCar, name, colour);
    return Json::parse(text);
}

// A station whose line runs along +z through the origin: the start pivot at z = 0, the end
// pivot at z = endZ, both facing +z; trains of `cars` cars of length 10.
struct StationScene {
    TrackWorld w;
    RailwaysStation* station = nullptr;
    GameObject* root = nullptr;
    explicit StationScene(int cars, float endZ = 100.f, std::vector<std::shared_ptr<Material>> materials = {}) {
        w.RaceGravity();
        RegisterRenderComponents();
        {
            auto e = Content::Get().AddTemplate("TestWagon", Car("Wagon", "#2040A0"));
            EXPECT_TRUE(e.ok()) << e.Joined();
        }
        EXPECT_TRUE(Content::Get().AddTemplate("TestLocomotive", Car("Locomotive", "#A02020")).ok());
        root = GameObject::Create("Station");
        GameObject* start = GameObject::Create("Start", &root->transform());
        GameObject* end = GameObject::Create("End", &root->transform());
        end->transform().SetPosition({0.f, 0.f, endZ});
        GameObject* trains = GameObject::Create("Trains", &root->transform());
        // Left over from authoring: goes when the station starts.
        GameObject::Create("Old train", &trains->transform());
        station = root->AddComponent<RailwaysStation>();
        station->wagonTemplate = TemplateRef{"TestWagon"};
        station->locomotiveTemplate = TemplateRef{"TestLocomotive"};
        station->trainStartPivot = &start->transform();
        station->trainEndPivot = &end->transform();
        station->trainsDomain = &trains->transform();
        station->materials = std::move(materials);
        station->trainLenght = 10.f;
        station->trainSpeed = 2.f;  // 20 units a second
        station->timeToArriveNext = 1000.f;
        station->wansCount = cars;
    }
    Transform& Trains() { return *station->trainsDomain.Get(); }
    GameObject* Train(size_t i = 0) {
        return i < Trains().children().size() ? Trains().children()[i]->gameObject() : nullptr;
    }
    std::vector<GameObject*> Cars(GameObject* train) {
        std::vector<GameObject*> out;
        for (Transform* t : train->transform().children()) out.push_back(t->gameObject());
        return out;
    }
};

TEST(RailwaysStation, FirstTrainOnTheFirstStepIsTheRootAndItsCarsLocomotiveInFront) {
    for (int cars : {1, 4}) {
        SCOPED_TRACE(cars);
        StationScene s(cars);
        s.w.Settle();
        EXPECT_EQ(s.Trains().children().size(), 0u) << "the leftover is gone and no fixed step has run yet";
        s.w.Steps(1);
        ASSERT_EQ(s.Trains().children().size(), 1u) << "one train, the leftover gone";
        GameObject* train = s.Train();
        EXPECT_EQ(train->name, "Train");
        auto carsOf = s.Cars(train);
        ASSERT_EQ(carsOf.size(), static_cast<size_t>(cars)) << "the root carries wansCount cars";
        EXPECT_EQ(carsOf.back()->name, "Locomotive");
        EXPECT_TRUE(RailwaysStation::IsShown(carsOf.back())) << "the locomotive is never hidden";
        for (size_t i = 0; i + 1 < carsOf.size(); ++i) {
            EXPECT_EQ(carsOf[i]->name, "Wagon");
            EXPECT_LT(carsOf[i]->transform().position().z, carsOf[i + 1]->transform().position().z) << "rear first";
        }
        // Built behind the start pivot by the train's length, then moving at 10 x trainSpeed.
        const float dt = s.w.eng.time().fixedDeltaTime;
        EXPECT_NEAR(train->transform().position().z, -10.f * cars + 20.f * dt, 1e-3f);
        float z0 = train->transform().position().z;
        s.w.Steps(10);
        EXPECT_NEAR(train->transform().position().z - z0, 20.f * 10 * dt, 1e-3f);
    }
}

TEST(RailwaysStation, CarsAreShownPastTheStartAndTakenAwayPastTheEndInOrder) {
    StationScene s(5);
    s.w.Steps(1);
    GameObject* train = s.Train();
    auto cars = s.Cars(train);  // rear first
    std::vector<int> shownAt(cars.size(), -1), goneAt(cars.size(), -1);
    for (int step = 1; step < 1000 && s.station->runningTrains() > 0; ++step) {
        for (size_t i = 0; i < cars.size(); ++i) {
            const bool shown = RailwaysStation::IsShown(cars[i]);
            if (shownAt[i] < 0 && shown) shownAt[i] = step;
            if (shownAt[i] >= 0 && goneAt[i] < 0 && !shown) goneAt[i] = step;
            // Shown only once it is past the start pivot (the locomotive rides shown throughout),
            // and hidden once past the end.
            if (i + 1 < cars.size() && shown) {
                EXPECT_GT(cars[i]->transform().position().z, 0.f) << "car " << i << " step " << step;
            }
            if (shown) {
                EXPECT_LE(cars[i]->transform().position().z, 100.f + 20.f * s.w.eng.time().fixedDeltaTime);
            }
        }
        s.w.Steps(1);
    }
    EXPECT_EQ(s.station->runningTrains(), 0) << "the train is gone once its last car passed the end";
    // Parked for the next run: every car hidden, far below the line.
    for (GameObject* car : cars) {
        EXPECT_FALSE(RailwaysStation::IsShown(car));
        EXPECT_LT(car->transform().position().y, -1000.f);
    }
    for (size_t i = 0; i + 1 < cars.size(); ++i) {
        ASSERT_GE(shownAt[i], 0) << i;
        ASSERT_GE(goneAt[i], 0) << i;
        EXPECT_GT(shownAt[i], shownAt[i + 1]) << "the front car shows first";
        EXPECT_GT(goneAt[i], goneAt[i + 1]) << "the front car goes first";
    }
    // 140 units from the root's start (-50) until the last car's pivot passes z = 100, at 20/s.
    EXPECT_NEAR(goneAt[0] * s.w.eng.time().fixedDeltaTime, 150.f / 20.f, 0.2f);
    EXPECT_EQ(s.station->runningTrains(), 0);
}

TEST(RailwaysStation, TheTrainStartsInTheTunnelAndEachCarShowsAsItLeavesHoweverTheCrossingIsTurned) {
    for (float yaw : {0.f, 90.f, -90.f, 180.f, 30.f}) {
        SCOPED_TRACE(yaw);
        StationScene s(4);
        s.root->transform().SetPositionAndRotation({40.f, 0.f, -25.f}, math::Euler({0.f, yaw, 0.f}));
        s.w.Steps(1);
        GameObject* train = s.Train();
        ASSERT_NE(train, nullptr);
        auto cars = s.Cars(train);
        ASSERT_EQ(cars.size(), 4u);
        const Transform& start = *s.station->trainStartPivot.Get();
        const Vec3 origin = start.position();
        const Vec3 forward = start.forward();
        auto along = [&](GameObject* car) { return glm::dot(car->transform().position() - origin, forward); };
        auto aside = [&](GameObject* car) {
            Vec3 d = car->transform().position() - origin;
            return glm::length(d - forward * glm::dot(d, forward));
        };
        const float dt = s.w.eng.time().fixedDeltaTime;
        const float perStep = 20.f * dt;
        // Rear car a whole train length back, every car on the line and behind the pivot.
        EXPECT_NEAR(along(cars[0]), -40.f + perStep, 1e-3f);
        for (size_t i = 0; i < cars.size(); ++i) {
            EXPECT_LT(aside(cars[i]), 1e-3f) << "car " << i << " off the line";
            EXPECT_LT(along(cars[i]), 0.f) << "car " << i << " starts out of the tunnel";
            if (i + 1 < cars.size()) {
                EXPECT_FALSE(RailwaysStation::IsShown(cars[i])) << "car " << i << " shown in the tunnel";
            }
        }
        int shown = 0;
        for (int step = 0; step < 300 && shown < 3; ++step) {
            s.w.Steps(1);
            shown = 0;
            for (size_t i = 0; i + 1 < cars.size(); ++i) {
                if (!RailwaysStation::IsShown(cars[i])) {
                    // One frame of lag at most: the reveal looks once a frame.
                    EXPECT_LT(along(cars[i]), 2.f * perStep) << "car " << i << " out but hidden, step " << step;
                    continue;
                }
                ++shown;
                EXPECT_GT(along(cars[i]), 0.f) << "car " << i << " shown in the tunnel, step " << step;
            }
        }
        EXPECT_EQ(shown, 3) << "every wagon shown once out";
    }
}

// A train moves on every frame, not in the fixed step, so at a 60 Hz frame clock over the 50 Hz
// step each drawn frame shows it a sixtieth of a second further on, with no blend needed.
TEST(RailwaysStation, ATrainIsDrawnMovingEvenlyEveryFrame) {
    StationScene s(3, 400.f);
    s.w.Steps(1);
    GameObject* loco = s.Cars(s.Train()).back();
    ASSERT_FALSE(DrawnPose::IsInterpolated(loco->transform()));
    float last = DrawnPose::Position(loco->transform()).z;
    for (int i = 0; i < 120; ++i) {
        s.w.eng.RunFrames(1);
        const float z = DrawnPose::Position(loco->transform()).z;
        EXPECT_NEAR(z - last, 20.f / 60.f, 1e-3f) << "frame " << i;
        last = z;
    }
}

TEST(RailwaysStation, LaterTrainsReuseTheCarsOfEarlierOnes) {
    StationScene s(6, 60.f);
    s.station->timeToArriveNext = 2.f;  // trains overlap: one leaves every 2 s, each takes about 6 s
    s.w.Steps(1);
    const int dtSteps = static_cast<int>(std::lround(1.f / s.w.eng.time().fixedDeltaTime));
    s.w.Steps(12 * dtSteps);
    const int made = s.station->carsInstantiated();
    EXPECT_GE(made, 12) << "overlapping trains each have their own cars";
    EXPECT_LE(made, 4 * 6);
    // Cars come out of the tunnel and leave all the time, yet none enters or leaves the physics
    // world: they are shown and hidden, and whole trains wait parked for their next run.
    const size_t bodies = PhysicsWorld::Of(*s.root->scene()).bodyCount();
    for (int i = 0; i < 30 * dtSteps; ++i) {
        s.w.Steps(1);
        ASSERT_EQ(PhysicsWorld::Of(*s.root->scene()).bodyCount(), bodies) << "step " << i;
    }
    EXPECT_EQ(s.station->carsInstantiated(), made) << "no new car once the pool holds enough";
    EXPECT_LE(s.station->runningTrains(), 4);
}

// Every train that can be on the line at once is built when the station starts (a car made in
// the race is a whole template instance); a parked train waits outside the domain, and one that
// runs again comes out as a new train would: behind the start pivot, the locomotive shown and
// every wagon hidden until it leaves the tunnel, its cars in their places, whatever its last run
// left them as.
TEST(RailwaysStation, EveryTrainThatCanOverlapIsBuiltAtTheStartAndRunsAgainAsNew) {
    StationScene s(6, 60.f);
    s.station->timeToArriveNext = 2.f;  // one leaves every 2 s, each runs 6 s: four at most at once
    s.w.Settle();
    const int made = s.station->carsInstantiated();
    EXPECT_EQ(made, 4 * 6) << "four trains of six cars before the first step";
    EXPECT_EQ(s.Trains().children().size(), 0u) << "the prepared trains wait outside the domain";
    const int second = static_cast<int>(std::lround(1.f / s.w.eng.time().fixedDeltaTime));
    std::set<GameObject*> seen;
    int reruns = 0;
    std::vector<GameObject*> before;
    for (int i = 0; i < 30 * second; ++i) {
        s.w.Steps(1);
        ASSERT_EQ(s.station->runningTrains(), static_cast<int>(s.Trains().children().size())) << "step " << i;
        for (Transform* t : s.Trains().children()) {
            GameObject* train = t->gameObject();
            if (std::find(before.begin(), before.end(), train) != before.end()) continue;
            // Dispatched this step (it moved one step already).
            reruns += !seen.insert(train).second;
            auto cars = s.Cars(train);
            ASSERT_EQ(cars.size(), 6u);
            EXPECT_EQ(cars.back()->name, "Locomotive");
            EXPECT_LT(train->transform().position().z, -50.f + 1.f) << "behind the start pivot";
            for (size_t c = 0; c < cars.size(); ++c) {
                EXPECT_NEAR(cars[c]->transform().position().z, train->transform().position().z + 10.f * c, 1e-3f);
                EXPECT_NEAR(cars[c]->transform().position().y, 0.f, 1e-3f) << "on the line, not parked";
                EXPECT_EQ(RailwaysStation::IsShown(cars[c]), c + 1 == cars.size()) << "car " << c << " step " << i;
            }
        }
        before.clear();
        for (Transform* t : s.Trains().children()) before.push_back(t->gameObject());
    }
    EXPECT_GE(seen.size(), 3u) << "three trains on the line at once, taking turns";
    EXPECT_LE(seen.size(), 4u) << "only prepared trains run";
    EXPECT_GE(reruns, 8) << "about fifteen dispatches in 30 s";
    EXPECT_EQ(s.station->carsInstantiated(), made) << "no car made while the station runs";
}

TEST(RailwaysStation, AMaterialIsPickedPerTrainAndNoMaterialsLeaveTheCarsTheirOwn) {
    {
        StationScene s(3);
        s.w.Steps(1);
        for (GameObject* car : s.Cars(s.Train())) {
            auto* r = car->GetComponent<MeshRenderer>();
            ASSERT_TRUE(r && r->sharedMaterial);
            Color own = car->name == "Locomotive" ? Color{0xA0 / 255.f, 0x20 / 255.f, 0x20 / 255.f, 1.f}
                                                  : Color{0x20 / 255.f, 0x40 / 255.f, 0xA0 / 255.f, 1.f};
            EXPECT_NEAR(r->sharedMaterial->GetColor("_BaseColor").r, own.r, 1e-3f) << car->name;
            EXPECT_NEAR(r->sharedMaterial->GetColor("_BaseColor").b, own.b, 1e-3f) << car->name;
        }
    }
    auto a = std::make_shared<Material>();
    auto b = std::make_shared<Material>();
    StationScene s(3, 100.f, {a, b});
    s.w.Steps(1);
    auto cars = s.Cars(s.Train());
    auto* first = cars[0]->GetComponent<MeshRenderer>()->sharedMaterial.get();
    EXPECT_TRUE(first == a.get() || first == b.get());
    for (GameObject* car : cars)
        EXPECT_EQ(car->GetComponent<MeshRenderer>()->sharedMaterial.get(), first) << "one per train";
}

TEST(RailwaysStation, ATrainThatNeverPassesTheEndStaysAndIsReportedOnce) {
    StationScene s(2);
    s.station->timeToArriveNext = 1.5f;
    std::vector<std::string> warnings;
    int hook = Log::AddHook([&](LogLevel level, std::string_view m) {
        if (level == LogLevel::Warning && m.find("trainEndPivot") != std::string_view::npos) warnings.emplace_back(m);
    });
    s.w.Steps(1);
    // Turned against the travel after the load check: no car ever counts as past it.
    s.station->trainEndPivot->SetPosition({0.f, 0.f, -500.f});
    s.station->trainEndPivot->SetEulerAngles({0.f, 180.f, 0.f});
    const int second = static_cast<int>(std::lround(1.f / s.w.eng.time().fixedDeltaTime));
    s.w.Steps(40 * second);
    Log::RemoveHook(hook);
    EXPECT_GE(s.Trains().children().size(), 20u) << "the trains in motion keep running";
    EXPECT_EQ(s.station->runningTrains(), static_cast<int>(s.Trains().children().size()));
    EXPECT_EQ(warnings.size(), 1u) << "said once";
}

TEST(RailwaysStation, PivotsThatWouldKeepTrainsForEverAreRefusedAtLoad) {
    struct Case {
        const char* what;
        float endZ, endYaw;
        int cars;
        const char* words;
    };
    for (Case c :
         {Case{"end behind the start", -200.f, 0.f, 3, "behind trainStartPivot"},
          Case{"end facing back", 200.f, 180.f, 3, "faces against"}, Case{"no cars", 200.f, 0.f, 0, "wansCount"}}) {
        SCOPED_TRACE(c.what);
        TrackWorld w;
        RegisterRenderComponents();
        ASSERT_TRUE(Content::Get().AddTemplate("TestLocomotive", Car("Locomotive", "#A02020")).ok());
        ASSERT_TRUE(Content::Get().AddTemplate("TestWagon", Car("Wagon", "#A02020")).ok());
        Json level = Json::parse(R"({"name": "Level", "children": [{"name": "Crossing", "children": [
            {"name": "Start", "position": [0, 0, 0]},
            {"name": "End", "position": [0, 0, 0]},
            {"name": "Trains"}],
          "components": [{"type": "RailwaysStation", "wagonTemplate": "TestWagon", "locomotiveTemplate": "TestLocomotive",
            "trainStartPivot": "Crossing/Start", "trainEndPivot": "Crossing/End", "trainsDomain": "Crossing/Trains",
            "trainLenght": 10, "trainSpeed": 2, "timeToArriveNext": 10, "wansCount": 3}]}]})");
        level["children"][0]["children"][1]["position"] = {0, 0, c.endZ};
        level["children"][0]["children"][1]["rotation"] = {0, c.endYaw, 0};
        level["children"][0]["components"][0]["wansCount"] = c.cars;
        ContentErrors e = Content::Get().AddTemplate("Level", level, "levels/LevelX.json");
        ASSERT_EQ(e.messages.size(), 1u) << e.Joined();
        EXPECT_NE(e.messages[0].find("levels/LevelX.json"), std::string::npos) << e.messages[0];
        EXPECT_NE(e.messages[0].find("/children/0/components/0"), std::string::npos) << e.messages[0];
        EXPECT_NE(e.messages[0].find(c.words), std::string::npos) << e.messages[0];
    }
}

TEST(RailwaysStation, ALocomotiveKillsTheRunnerItHitsAndTheDeathIsCountedOnce) {
    game::PickupStats::Reset();
    StationScene s(3, 200.f);
    s.station->trainSpeed = 3.f;
    s.w.Ground(0.f, -100.f, 300.f, 40.f);
    // Standing on the line ahead of the train.
    auto* runner = s.w.Runner<game::PlayerRunner>({0.f, 1.5f, 60.f}, "Bot");
    runner->isSetOnGround = false;
    s.w.Steps(1);
    for (int i = 0; i < 200 && !runner->isDead; ++i) s.w.Steps(1);
    EXPECT_TRUE(runner->isDead) << "the train's collider kills";
    s.w.Steps(30);
    EXPECT_EQ(game::PickupStats::TrainDeaths(), 1);
    EXPECT_EQ(game::PickupStats::TrainDeaths("Player"), 1) << "a player runner hit by the train";
}

// What a runner can run into is the train's body, which rides with the train only while a
// runner of the race is within reach of its line of cars and waits parked far below otherwise:
// a sideways ray across the line at the locomotive finds the locomotive's collider exactly when
// the runner is near, a runner coming up to a passing train finds it solid from the next frame
// on, and one going away leaves it as scenery again.
TEST(RailwaysStation, TheTrainIsSolidWhileARunnerIsWithinReachAndScenerySoFarFromAll) {
    const float reach = RailwaysStation::kPhysicsReach;
    struct Case {
        float runnerX;
        bool solid;
    };
    for (Case c : {Case{0.6f * reach, true}, Case{1.5f * reach, false}}) {
        SCOPED_TRACE(c.runnerX);
        StationScene s(3, 400.f);
        // A runner of the session beside the line (no body: it stays where it is put).
        GameObject* p = GameObject::Create("Player");
        p->SetTag("MainPlayer");
        p->transform().SetPosition({c.runnerX, 1.f, 0.f});
        auto* player = p->AddComponent<game::PlayerRunner>();
        player->isSetOnGround = false;
        game::PlayerRespawn* session = s.w.Session();
        s.w.Steps(1);
        ASSERT_EQ(session->ActiveCharacters.size(), 1u);
        GameObject* train = s.Train();
        ASSERT_NE(train, nullptr);
        GameObject* body = RailwaysStation::BodyOf(train);
        ASSERT_NE(body, nullptr);
        auto across = [&]() -> const Collider* {
            const float z = s.Cars(train).back()->transform().position().z;
            RaycastHit hit;
            if (!Physics::Raycast({-20.f, 1.5f, z}, {1.f, 0.f, 0.f}, hit, 40.f)) return nullptr;
            return hit.collider;
        };
        for (int i = 0; i < 60; ++i) {
            s.w.Steps(1);
            const Collider* hit = across();
            if (c.solid) {
                ASSERT_NE(hit, nullptr) << "frame " << i;
                EXPECT_TRUE(hit->transform().IsChildOf(&body->transform()));
                EXPECT_TRUE(hit->CompareTag("Obsticle"));
            } else {
                ASSERT_EQ(hit, nullptr) << "frame " << i;
                EXPECT_LT(body->transform().position().y, -1000.f) << "parked below the line";
            }
        }
        // The runner comes up to the line (or leaves it): the body follows from the next frame.
        p->transform().SetPosition({c.solid ? 1.5f * reach : 0.6f * reach, 1.f, 0.f});
        s.w.Steps(1);
        for (int i = 0; i < 10; ++i) {
            s.w.Steps(1);
            EXPECT_EQ(across() != nullptr, !c.solid) << "frame " << i;
        }
    }
}

// The shipped bot sees the shipped locomotive through its ordinary obstacle scan (the cars are
// on the layer it scans) and steers away from it as it crosses ahead: left while the locomotive
// is on its right, right once it has passed to the left. A bot whose scan looks at no layer runs
// straight on through the same crossing.
TEST(RailwaysStation, ABotSteersAwayFromACrossingTrainThroughItsScan) {
    for (bool scans : {true, false}) {
        SCOPED_TRACE(scans ? "scanning" : "blind");
        StationScene s(1, 80.f);
        racetest::RaceWorld::AddShippedTemplate("ShippedLocomotive", "templates/track/Locomotive.json");
        racetest::RaceWorld::AddShippedTemplate("BotDeathParticle", "templates/bots/BotDeathParticle.json");
        racetest::RaceWorld::AddShippedTemplate("Bot", "templates/bots/Bot.json");
        s.station->locomotiveTemplate = TemplateRef{"ShippedLocomotive"};
        s.station->trainSpeed = 0.5f;  // 5 units a second: from x = 40 across to x = -40
        constexpr float lineZ = 20.f;
        s.root->transform().SetPositionAndRotation({40.f, 0.f, lineZ}, math::Euler({0.f, -90.f, 0.f}));
        s.w.Ground(0.f, -150.f, 150.f, 120.f);
        // The player the field paces on, running far behind.
        GameObject* p = GameObject::Create("Player");
        p->SetTag("MainPlayer");
        p->transform().SetPosition({0.f, 1.f, -100.f});
        auto* player = p->AddComponent<game::PlayerRunner>();
        player->isSetOnGround = false;
        player->isRun = true;
        player->resultSpeed = 40.f;
        s.w.Session();
        // Waiting on its grid spot (held in place) and scanning ahead, the line within its sight.
        GameObject* b = Content::Get().Instantiate(*Content::Get().FindTemplate("Bot"), {0.f, 1.f, lineZ - 12.f},
                                                   Quat(1.f, 0.f, 0.f, 0.f));
        ASSERT_NE(b, nullptr);
        auto* bot = b->GetComponent<game::BotRunner>();
        ASSERT_NE(bot, nullptr);
        if (!scans) {
            bot->agent.obstacleAvoidLayer = LayerMask::Nothing();
            bot->_baseAgentSettings.obstacleAvoidLayer = LayerMask::Nothing();
        }
        s.w.Steps(1);
        // Down from the height a grid spot holds a bot at, to stand at the height it runs at.
        b->transform().SetPosition({0.f, 1.f, lineZ - 12.f});
        GameObject* train = s.Train();
        ASSERT_NE(train, nullptr);
        // The bot's own lean (its base direction) while no car is in sight, and its steering with
        // the locomotive ahead on its right and on its left.
        float far = 0.f, rightSide = 0.f, leftSide = 0.f;
        int farFrames = 0, rightFrames = 0, leftFrames = 0;
        for (int i = 0; i < 1000 && s.station->runningTrains() > 0; ++i) {
            s.w.Steps(1);
            auto cars = s.Cars(train);
            if (cars.empty() || !RailwaysStation::IsShown(cars.back())) continue;
            const float x = cars.back()->transform().position().x;
            const float steer = bot->_moveDirection.x;
            if (std::abs(x) > 32.f) {
                far += steer;
                ++farFrames;
            } else if (x > 2.f && x < 12.f) {
                rightSide += steer;
                ++rightFrames;
            } else if (x < -2.f && x > -12.f) {
                leftSide += steer;
                ++leftFrames;
            }
        }
        ASSERT_GT(farFrames, 20);
        ASSERT_GT(rightFrames, 20);
        ASSERT_GT(leftFrames, 20);
        far /= static_cast<float>(farFrames);
        rightSide /= static_cast<float>(rightFrames);
        leftSide /= static_cast<float>(leftFrames);
        if (scans) {
            EXPECT_LT(rightSide, far - 0.3f) << "steers left of a locomotive on its right";
            EXPECT_GT(leftSide, far + 0.2f) << "steers right of a locomotive on its left";
        } else {
            EXPECT_NEAR(rightSide, far, 0.05f) << "blind to it";
            EXPECT_NEAR(leftSide, far, 0.05f) << "blind to it";
        }
    }
}

}  // namespace
