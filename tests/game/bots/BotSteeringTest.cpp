// The scan fan, the per-direction sweep and ground-edge test on real physics scenes, and the
// choice with its halving smoothing.
#include "game/bots/BotSteering.h"

#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Physics.h"

using engine::Quat;
using engine::Vec3;
using game::BotAgentSettings;
using game::BotSteering;

namespace {

void ExpectNear(Vec3 a, Vec3 b, float eps = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

TEST(ScanFan, DirectionsForOneTwoAndFour) {
    const float h = std::sqrt(0.5f);
    struct Case {
        int n;
        std::vector<Vec3> dirs;
    } cases[] = {
        {1, {{-1, 0, 0}}},                                    // only straight left
        {2, {{-1, 0, 0}, {0, 0, 1}}},                         // left and ahead
        {4, {{-1, 0, 0}, {-h, 0, h}, {0, 0, 1}, {h, 0, h}}},  // straight right is never scanned
        {0, {}},
    };
    for (const Case& c : cases) {
        std::vector<Vec3> out;
        BotSteering::CalculateDirections(c.n, out);
        ASSERT_EQ(out.size(), c.dirs.size()) << "N = " << c.n;
        for (size_t i = 0; i < out.size(); ++i) ExpectNear(out[i], c.dirs[i]);
    }
}

TEST(Choice, AllWeightsZeroHalvesTheSteeringEachFrame) {
    std::vector<Vec3> dirs;
    BotSteering::CalculateDirections(5, dirs);
    std::vector<float> targets(5, 1.f), obstacles(5, 0.f);  // blocked at once everywhere
    std::vector<Vec3> calculated(5);
    Vec3 safe(1.f), move(0.f, 0.f, 1.f);
    for (float expected : {0.5f, 0.25f, 0.125f}) {
        BotSteering::ChooseDirection(dirs, targets, obstacles, calculated, safe, move, 150.f);
        ExpectNear(move, Vec3(0.f, 0.f, expected));
        ExpectNear(safe, Vec3(0.f));
    }
}

TEST(Choice, ClearFanSteersTowardTheWeightedSumAtPlayerSpeedOverTen) {
    std::vector<Vec3> dirs;
    BotSteering::CalculateDirections(2, dirs);  // left and ahead
    std::vector<float> targets = {1.f, 1.f}, obstacles = {0.f, 1.f};
    std::vector<Vec3> calculated(2);
    Vec3 safe, move(0.f);
    BotSteering::ChooseDirection(dirs, targets, obstacles, calculated, safe, move, 100.f);
    ExpectNear(calculated[1], Vec3(0, 0, 1));
    ExpectNear(move, Vec3(0.f, 0.f, 5.f));  // halfway to 100 / 10 ahead
    // A player standing still pulls the steering toward zero.
    BotSteering::ChooseDirection(dirs, targets, obstacles, calculated, safe, move, 0.f);
    ExpectNear(move, Vec3(0.f, 0.f, 2.5f));
}

class ScanScene : public ::testing::Test {
protected:
    engine::Engine eng;
    BotAgentSettings agent;
    std::vector<Vec3> dirs;
    std::vector<float> targets, obstacles;

    void SetUp() override {
        agent.obstacleAvoidLayer = engine::LayerMask::GetMask({"Default"});
        agent.agentSize = Vec3(0.5f);
        agent.agentOffset = Vec3(0.f);
        agent.visionDistance = 20.f;
        agent.scanRaysCount = 4;
        BotSteering::CalculateDirections(agent.scanRaysCount, dirs);
        targets.assign(4, 0.f);
        obstacles.assign(4, 0.f);
    }
    engine::GameObject* Box(const char* name, Vec3 pos, Vec3 size, const char* layer, const char* tag) {
        auto* go = engine::GameObject::Create(name);
        go->transform().SetPosition(pos);
        go->SetLayer(engine::LayerMask::NameToLayer(layer));
        go->SetTag(tag);
        go->AddComponent<engine::BoxCollider>()->SetSize(size);
        return go;
    }
    void Scan(BotSteering::Pose pose) { BotSteering::Scan(agent, pose, dirs, targets, obstacles); }
};

TEST_F(ScanScene, NarrowGroundPieceEdgesAreObstacles) {
    // A strip 4 wide (x in -2 … 2) and 400 long; the bot stands 1 above it in the middle.
    Box("Strip", Vec3(0, -0.5f, 0), Vec3(4, 1, 400), "Ground", "Ground");
    BotSteering::Pose pose;
    pose.position = Vec3(0, 1, 0);
    Scan(pose);
    // Left: the nearest point of the strip to (−20, 1, 0) is (−2, 0, 0), √5 from the bot.
    EXPECT_NEAR(obstacles[0], std::sqrt(5.f) / 20.f, 1e-4f);
    // 45° left: the far end (−14.1, 1, 14.1) clamps to (−2, 0, 14.1).
    float e = glm::length(Vec3(-2.f, 0.f, 20.f * std::sqrt(0.5f)) - pose.position);
    EXPECT_NEAR(obstacles[1], e / 20.f, 1e-4f);
    EXPECT_LT(obstacles[1], 1.f);
    EXPECT_FLOAT_EQ(obstacles[2], 1.f);  // ahead: the strip goes on
    // Wanted direction is ahead (no target, no bias): left scores 0, 45° scores cos 45°.
    EXPECT_NEAR(targets[0], 0.f, 1e-6f);
    EXPECT_NEAR(targets[1], std::sqrt(0.5f), 1e-5f);
    EXPECT_NEAR(targets[2], 1.f, 1e-6f);
}

TEST_F(ScanScene, ObstacleAheadShortensTheFreeRangeAndTriggersCount) {
    Box("Ground", Vec3(0, -0.5f, 0), Vec3(400, 1, 400), "Ground", "Ground");
    auto* wall = Box("Wall", Vec3(0, 1, 10), Vec3(6, 2, 1), "Default", "Obsticle");
    BotSteering::Pose pose;
    pose.position = Vec3(0, 1, 0);
    Scan(pose);
    // The box front (z = 0.5) meets the wall's face (z = 9.5) after 9.
    EXPECT_NEAR(obstacles[2], 9.f / 20.f, 0.01f);
    EXPECT_FLOAT_EQ(obstacles[0], 1.f);
    // A trigger volume blocks the scan just the same.
    wall->GetComponent<engine::BoxCollider>()->SetIsTrigger(true);
    Scan(pose);
    EXPECT_NEAR(obstacles[2], 9.f / 20.f, 0.01f);
}

TEST_F(ScanScene, AirborneRangeIsAThirdAndTheBoxPitches) {
    Box("Ground", Vec3(0, -0.5f, 0), Vec3(400, 1, 400), "Ground", "Ground");
    Box("Wall", Vec3(0, 1, 5), Vec3(6, 2, 1), "Default", "Obsticle");
    agent.visionDistance = 30.f;
    BotSteering::Pose pose;
    pose.position = Vec3(0, 1, 0);
    pose.inAirAngle = engine::math::AngleAxis(10.f, engine::math::kRight);
    Scan(pose);
    const float grounded = obstacles[2];
    pose.inAir = true;
    Scan(pose);
    // Same hit distance (about 4), a third of the range: three times the fraction.
    EXPECT_NEAR(obstacles[2], grounded * 3.f, 0.02f);
    EXPECT_NEAR(obstacles[2], 4.f / 10.f, 0.03f);
    // Nothing within 10 to the left while airborne.
    EXPECT_FLOAT_EQ(obstacles[0], 1.f);
    // The swept box is pitched 10° about x while airborne, not at all on the ground.
    Quat flat = BotSteering::BoxOrientation(dirs[2], Quat(1, 0, 0, 0), false, pose.inAirAngle);
    Quat air = BotSteering::BoxOrientation(dirs[2], Quat(1, 0, 0, 0), true, pose.inAirAngle);
    EXPECT_NEAR(engine::math::Angle(flat, air), 10.f, 0.01f);
    Vec3 f = air * engine::math::kForward;
    EXPECT_LT(f.y, -0.15f);  // positive x pitches down
}

TEST_F(ScanScene, WantedDirectionBehindGivesNoWeightAndTheSteeringDecays) {
    Box("Ground", Vec3(0, -0.5f, 0), Vec3(400, 1, 400), "Ground", "Ground");
    BotSteering::Pose pose;
    pose.position = Vec3(0, 1, 0);
    // Back and a little right: every fan direction (−90° … 45°) points away from it.
    pose.targetDirection = Vec3(0.3f, 0, -1);
    Scan(pose);
    for (float t : targets) EXPECT_FLOAT_EQ(t, 0.f);
    std::vector<Vec3> calculated(4);
    Vec3 safe, move(3.f, 0.f, 1.f);
    BotSteering::ChooseDirection(dirs, targets, obstacles, calculated, safe, move, 200.f);
    ExpectNear(move, Vec3(1.5f, 0.f, 0.5f));
}

TEST_F(ScanScene, TurnedBotWeighsDirectionsThroughItsRotation) {
    Box("Ground", Vec3(0, -0.5f, 0), Vec3(400, 1, 400), "Ground", "Ground");
    BotSteering::Pose pose;
    pose.position = Vec3(0, 1, 0);
    pose.rotation = engine::math::Euler(0.f, 45.f, 0.f);
    pose.targetDirection = Vec3(0, 0, 1);
    Scan(pose);
    // The fan's own −45° direction, turned by the bot's 45°, points straight at the target.
    EXPECT_NEAR(targets[1], 1.f, 1e-5f);
    EXPECT_NEAR(targets[2], std::sqrt(0.5f), 1e-5f);
}

}  // namespace
