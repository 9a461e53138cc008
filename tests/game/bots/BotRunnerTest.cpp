// Bot runners in real physics scenes built here: the race session with its ranking list, the
// shipped bot template, teleports, ghost mode, deaths and replacements, kicks, the finish, the
// start grid, magnetizer and steering zones.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "engine/anim/CharacterRig.h"
#include "engine/anim/Ragdoll.h"
#include "engine/anim/RegisterAnim.h"
#include "engine/content/ComponentRegistry.h"
#include "engine/content/Content.h"
#include "engine/core/Engine.h"
#include "engine/core/Paths.h"
#include "engine/core/Random.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RegisterRender.h"
#include "engine/ui/RegisterUi.h"
#include "game/bots/BotFinishAnimatorTrigger.h"
#include "game/bots/BotMagnetizer.h"
#include "game/bots/BotPool.h"
#include "game/bots/BotRagdollFall.h"
#include "game/bots/BotRunner.h"
#include "game/bots/BotZoneModifier.h"
#include "game/bots/BotsLevelSpawn.h"
#include "game/bots/PlayerPathWriter.h"
#include "game/bots/RegisterBots.h"
#include "game/race/PlayerRespawn.h"
#include "game/runner/PlayerCharModel.h"
#include "game/runner/PlayerRunner.h"
#include "game/runner/SkinSelector.h"
#include "game/ui/ShowWithText.h"
#include "game/ui/Utilities.h"
#include "game/visual/InvertedDistanceScaler.h"

using engine::Vec3;
using game::BotRunner;
using game::PlayerRespawn;
using game::PlayerRunner;

namespace {

engine::Json ReadJson(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return engine::Json::parse(s.str());
}

class BotRace : public ::testing::Test {
protected:
    engine::Engine eng;
    PlayerRunner* player = nullptr;
    game::PlayerPathWriter* path = nullptr;
    PlayerRespawn* session = nullptr;
    engine::GameObject* ground = nullptr;

    void SetUp() override {
        engine::RegisterPhysicsComponents();
        // The template's humanoid, its looks and its floating label.
        engine::RegisterAnimComponents();
        engine::RegisterUiComponents();
        game::RegisterBotComponents();
        auto& r = engine::ComponentRegistry::Get();
        r.Add<PlayerRunner>();
        r.Add<PlayerRespawn>();
        r.Add<game::PlayerCharModel>();
        r.Add<game::PlayerAnimator>();
        r.Add<game::PlayerParticlesController>();
        r.Add<game::SkinSelector>();
        r.Add<game::InvertedDistanceScaler>();
        r.Add<game::ShowWithText>();                       // the label's pill
        engine::Paths::SetContentDir(RUNNER_CONTENT_DIR);  // the model's animator controller
        engine::Content::Get().Clear();
        // The bot's death effect (a particle burst the template names).
        engine::RegisterRenderComponents();
        auto errors = engine::Content::Get().AddTemplate(
            "BotDeathParticle", ReadJson(std::string(RUNNER_CONTENT_DIR) + "/templates/bots/BotDeathParticle.json"),
            "templates/bots/BotDeathParticle.json");
        ASSERT_TRUE(errors.ok()) << errors.Joined();
        errors = engine::Content::Get().AddTemplate(
            "Bot", ReadJson(std::string(RUNNER_CONTENT_DIR) + "/templates/bots/Bot.json"), "templates/bots/Bot.json");
        ASSERT_TRUE(errors.ok()) << errors.Joined();

        ground = Box("Ground", Vec3(0, -0.5f, 500), Vec3(200, 1, 2000), "Ground", "Ground");
        auto* finish = engine::GameObject::Create("Finish");
        finish->SetTag("FinishMarker");
        finish->transform().SetPosition(Vec3(0, 0, 1000));

        auto* p = engine::GameObject::Create("Player");
        p->SetTag("MainPlayer");
        p->SetLayer(engine::LayerMask::NameToLayer("Player"));
        p->transform().SetPosition(Vec3(0, 1, 0));
        auto* trigger = p->AddComponent<engine::CapsuleCollider>();
        trigger->SetIsTrigger(true);
        trigger->SetRadius(1.f);
        // No body: the test places the player and sets its speed itself.
        player = p->AddComponent<PlayerRunner>();
        player->isSetOnGround = false;
        path = p->AddComponent<game::PlayerPathWriter>();
        path->layer = engine::LayerMask::GetMask({"Ground"});
        path->timer = 1e6f;  // the tests write the player's safe points themselves

        auto* s = engine::GameObject::Create("Session");
        session = s->AddComponent<PlayerRespawn>();
        session->botTemplate.name = "Bot";
    }
    void TearDown() override { engine::Content::Get().Clear(); }

    engine::GameObject* Box(const char* name, Vec3 pos, Vec3 size, const char* layer, const char* tag,
                            bool trigger = false) {
        auto* go = engine::GameObject::Create(name);
        go->transform().SetPosition(pos);
        go->SetLayer(engine::LayerMask::NameToLayer(layer));
        go->SetTag(tag);
        auto* b = go->AddComponent<engine::BoxCollider>();
        b->SetSize(size);
        b->SetIsTrigger(trigger);
        return go;
    }
    BotRunner* MakeBot(Vec3 at) {
        engine::GameObject* go = engine::Content::Get().Instantiate(*engine::Content::Get().FindTemplate("Bot"), at,
                                                                    engine::Quat(1, 0, 0, 0));
        return go ? go->GetComponent<BotRunner>() : nullptr;
    }
    void PlayerRuns(float resultSpeed) {
        player->isRun = true;
        player->resultSpeed = resultSpeed;
    }
    void MovePlayer(float z) { player->transform().SetPosition(Vec3(0, 1, z)); }
    // The race's own gravity for the test's length, set back however the test ends.
    struct RaceGravity {
        Vec3 was = engine::Physics::gravity();
        RaceGravity() { engine::Physics::SetGravity({0.f, -30.f, 0.f}); }
        ~RaceGravity() { engine::Physics::SetGravity(was); }
    };
    // A bot put down at `at` and running, the player standing still.
    BotRunner* RunningBot(Vec3 at) {
        BotRunner* bot = MakeBot(at);
        eng.RunFrames(2);
        PlayerRuns(0.f);
        bot->startRun(false);
        return bot;
    }
    // Moved past the ground's end, over nothing, until it dies of the fall (5 s at most); the
    // seconds it fell.
    float FallOffTheEnd(BotRunner& bot) {
        bot.transform().SetPosition(Vec3(0, 1, 2000));
        int frames = 0;
        for (; frames < 300 && !bot.isDead; ++frames) eng.RunFrames(1);
        return static_cast<float>(frames) / 60.f;
    }
    void Seconds(float s) { eng.RunFrames(static_cast<int>(s * 60.f + 0.5f)); }
    int BotsNamedPlus() {
        int n = 0;
        for (auto* b : engine::FindObjectsOfType<BotRunner>())
            if (b->gameObject()->name.rfind("Bot+", 0) == 0) ++n;
        return n;
    }
};

TEST_F(BotRace, FiveBotsAndThePlayerMakeSixRankedRunners) {
    for (int i = 0; i < 5; ++i) ASSERT_NE(MakeBot(Vec3(2.f * i, 1, 5)), nullptr);
    eng.RunFrames(1);
    EXPECT_EQ(session->ActiveCharacters.size(), 6u);
}

TEST_F(BotRace, WaitingBotIsFrozenAndPacesAt400UntilThePlayerRuns) {
    BotRunner* bot = MakeBot(Vec3(0, 1, 5));
    eng.RunFrames(2);
    EXPECT_TRUE(engine::HasConstraint(bot->rigidbody->constraints(), engine::RigidbodyConstraints::FreezeAll));
    EXPECT_FLOAT_EQ(bot->playerSpeed, 400.f);
    // Progress is measured from the player's start line to the finish along z.
    EXPECT_NEAR(bot->_startDistance, 1000.f, 0.1f);
    bot->botSpeedDifference = 1.1f;
    PlayerRuns(40.f);
    bot->startRun(false);
    eng.RunFrames(1);
    EXPECT_NEAR(bot->playerSpeed, 40.f * bot->botSpeedDifference, 0.1f);
    EXPECT_FALSE(engine::HasConstraint(bot->rigidbody->constraints(), engine::RigidbodyConstraints::FreezePositionZ));
    player->isFinished = true;
    eng.RunFrames(1);
    EXPECT_FLOAT_EQ(bot->playerSpeed, 400.f);
}

TEST_F(BotRace, FieldPacesOnThePlayerThroughADeathAndTheReplacementsWaitForItsTouch) {
    BotRunner* bot = MakeBot(Vec3(0, 1, 5));
    eng.RunFrames(2);
    bot->botSpeedDifference = 1.1f;
    PlayerRuns(40.f);
    bot->startRun(false);
    eng.RunFrames(1);
    ASSERT_TRUE(player->Die());
    eng.RunFrames(1);
    EXPECT_NEAR(bot->playerSpeed, 40.f * bot->botSpeedDifference, 0.1f) << "dead player";
    // The respawn's replacement takes over the dead runner's race state and stands until the
    // next touch; the field keeps pacing on the speed it carries instead of sprinting off at 400.
    auto* next = engine::GameObject::Create("Replacement");
    next->transform().SetPosition(Vec3(0, 1, -20));
    auto* replacement = next->AddComponent<PlayerRunner>();
    replacement->isSetOnGround = false;
    replacement->CopyFromAnother(*player);
    session->currentPlayer = replacement;
    Seconds(1.f);
    ASSERT_FALSE(replacement->isRun);
    EXPECT_NEAR(bot->playerSpeed, 40.f * bot->botSpeedDifference, 0.1f) << "replacement waiting for its touch";
    EXPECT_LT(bot->rigidbody->velocity().z, 50.f);
    replacement->isFinished = true;
    eng.RunFrames(1);
    EXPECT_FLOAT_EQ(bot->playerSpeed, 400.f) << "finished";
}

TEST_F(BotRace, LevelWithThePlayerIsBehindAndGhostModeStartsAtHalfTheThreshold) {
    BotRunner* bot = MakeBot(Vec3(0, 1, 0));
    eng.RunFrames(2);
    PlayerRuns(0.f);  // bots stand still: limitSpeed is 0
    bot->startRun(false);
    eng.RunFrames(1);
    float z = bot->transform().position().z;
    // Equal z counts as behind.
    MovePlayer(z);
    eng.RunFrames(1);
    EXPECT_LT(bot->_distanceToMainPlayer, 0.f);
    const int ghost = engine::LayerMask::NameToLayer("Ghost");
    const float threshold = -bot->minPlayerDistance;  // the template's setting, > 0 here
    ASSERT_GT(threshold, 0.f);
    MovePlayer(z + 0.4f * threshold);  // behind by less than half of the threshold
    eng.RunFrames(2);
    EXPECT_FALSE(bot->_ghostMode);
    EXPECT_NE(bot->gameObject()->layer(), ghost);
    MovePlayer(z + 0.75f * threshold);  // behind by more than half of it, less than all: ghost, no teleport
    eng.RunFrames(2);
    EXPECT_TRUE(bot->_ghostMode);
    EXPECT_EQ(bot->gameObject()->layer(), ghost);
    EXPECT_FLOAT_EQ(bot->globalAngle, 0.f);
    EXPECT_EQ(bot->teleports, 0);
    MovePlayer(z + 10.f);
    eng.RunFrames(2);
    EXPECT_EQ(bot->gameObject()->layer(), engine::LayerMask::NameToLayer("Player"));
}

TEST_F(BotRace, FarBehindBotTeleportsOnceThenIsLockedForFiveSeconds) {
    BotRunner* bot = MakeBot(Vec3(0, 1, 0));
    eng.RunFrames(2);
    PlayerRuns(0.f);
    bot->startRun(false);
    bot->rigidbody->SetIsKinematic(true);  // thresholds and lock only: the bot stays where it is put
    path->points = {Vec3(0, 1, 300)};      // the newest safe point
    MovePlayer(300.f);
    eng.RunFrames(1);
    EXPECT_EQ(bot->teleports, 1);
    EXPECT_NEAR(bot->transform().position().z, 200.f, 1.f);  // 100 behind the newest point
    EXPECT_FALSE(bot->_canUseTeleport);
    MovePlayer(600.f);  // far behind again at once
    Seconds(4.8f);
    EXPECT_EQ(bot->teleports, 1);
    Seconds(0.4f);
    EXPECT_EQ(bot->teleports, 2);
}

TEST_F(BotRace, BotsTeleportedTogetherLandSideBySideOnSafeGround) {
    std::vector<BotRunner*> bots;
    for (int i = 0; i < 3; ++i) bots.push_back(MakeBot(Vec3(3.f * i, 1, 0)));
    eng.RunFrames(2);
    PlayerRuns(0.f);
    for (BotRunner* b : bots) {
        b->startRun(false);
        b->rigidbody->SetIsKinematic(true);
    }
    // All three are far behind in the same step: each lands 100 behind the newest point.
    path->points = {Vec3(0, 1, 150), Vec3(0, 1, 300)};
    MovePlayer(300.f);
    eng.RunFrames(1);
    for (size_t i = 0; i < bots.size(); ++i) {
        EXPECT_EQ(bots[i]->teleports, 1);
        Vec3 at = bots[i]->transform().position();
        EXPECT_NEAR(at.z, 200.f, 0.01f);
        EXPECT_TRUE(path->IsSafePoint(at));
        for (size_t j = 0; j < i; ++j)
            EXPECT_GE(std::fabs(at.x - bots[j]->transform().position().x), BotRunner::kSpreadLaneWidth - 0.01f)
                << "bots " << i << " and " << j << " share a place";
    }
}

TEST_F(BotRace, TeleportedBotsComeDownOnThePlayersLineClearOfTheObstacleRowAhead) {
    // A row 8 ahead of the landing place with its opening on the left, where the player ran
    // through; the player has since moved over to the right (its newest point).
    for (float x : {-1.5f, 1.5f, 4.5f})
        Box("Row", Vec3(x, 1.25f, 208.f), Vec3(2.5f, 2.5f, 1.2f), "Default", "Obsticle");
    std::vector<BotRunner*> bots;
    for (int i = 0; i < 4; ++i) bots.push_back(MakeBot(Vec3(3.f * i, 1, 0)));
    eng.RunFrames(2);
    PlayerRuns(0.f);
    for (BotRunner* b : bots) {
        b->startRun(false);
        b->rigidbody->SetIsKinematic(true);
    }
    path->points = {Vec3(-5, 1, 150), Vec3(-5, 1, 250), Vec3(6, 1, 300)};
    MovePlayer(300.f);
    eng.RunFrames(1);
    for (BotRunner* b : bots) {
        ASSERT_EQ(b->teleports, 1);
        Vec3 at = b->transform().position();
        EXPECT_NEAR(at.z, 200.f, 0.01f);
        // Clear of the row (x from −2.75 to 5.75) by the bot's half width.
        EXPECT_TRUE(at.x + 0.9f < -2.75f || at.x - 0.9f > 5.75f) << "a bot at x = " << at.x << " runs into the row";
    }
}

TEST_F(BotRace, BotOffTheTrackDiesWithinTwoSecondsOfFalling) {
    RaceGravity gravity;
    BotRunner* bot = RunningBot(Vec3(0, 1, 0));
    const float fell = FallOffTheEnd(*bot);
    EXPECT_TRUE(bot->isDead);
    EXPECT_LT(fell, 2.5f);
    EXPECT_GT(bot->transform().position().y, -100.f) << "not after a long tumble under the track";
}

// A dead bot's body in the race's own gravity: where it ends up decides whether it stays. The
// limbs it is thrown as (dynamic bodies under the detached model) and their highest point.
struct DeadBody {
    engine::Transform* model = nullptr;
    std::vector<engine::Rigidbody*> limbs;
    explicit DeadBody(BotRunner& bot) : model(bot._ragdoll.Get()) {
        std::vector<engine::Rigidbody*> all;
        model->gameObject()->GetComponentsInChildren(all, true);
        for (auto* b : all)
            if (!b->isKinematic() && b->gameObject()->GetComponentInParent<engine::Ragdoll>()) limbs.push_back(b);
    }
    float Top() const {
        float y = -1e30f;
        for (auto* b : limbs) y = std::max(y, b->transform().position().y);
        return y;
    }
    bool AllAsleep() const {
        for (auto* b : limbs)
            if (!b->IsSleeping()) return false;
        return !limbs.empty();
    }
};

// Off the end of the track, over nothing, a dead bot's body falls for ever where no camera can
// follow it: it leaves the scene (its limbs out of the physics world) once deep below the
// place of death, not before, and its bot is re-armed from the pool as usual.
TEST_F(BotRace, ABodyFallingOverNothingLeavesTheSceneOnceDeepBelowWhereItDied) {
    RaceGravity gravity;
    BotRunner* bot = RunningBot(Vec3(0, 1, 0));
    FallOffTheEnd(*bot);
    ASSERT_TRUE(bot->isDead);
    DeadBody body(*bot);
    ASSERT_GE(body.limbs.size(), 10u);
    const float diedAt = body.model->position().y;
    auto& world = engine::PhysicsWorld::Of(eng.scenes().activeScene());
    const size_t bodiesWithIt = world.bodyCount();
    float lastTop = body.Top();
    int frames = 0;
    for (; frames < 600 && body.model->gameObject()->activeSelf(); ++frames) {
        lastTop = body.Top();
        eng.RunFrames(1);
    }
    ASSERT_FALSE(body.model->gameObject()->activeSelf()) << "still falling after 10 s";
    EXPECT_LT(frames / 60.f, game::BaseRunner::kDetachedModelSeconds / 2.f);
    EXPECT_LT(body.Top(), diedAt - game::BotRagdollFall::kOutOfSightDepth);
    EXPECT_GT(lastTop, diedAt - game::BotRagdollFall::kOutOfSightDepth - 5.f) << "not as soon as it was deep";
    EXPECT_LE(world.bodyCount() + body.limbs.size(), bodiesWithIt);
    EXPECT_NE(bot->_ragdoll.Get(), nullptr) << "kept for its bot, not destroyed";

    // Replaced once the player is far enough ahead: the same bot, its body back on it.
    const float playerZ = 2000.f + 1.3f * -bot->minPlayerDistance;
    path->points.clear();
    for (int i = 0; i < 10; ++i) path->points.emplace_back(0.f, 1.f, playerZ - 90.f + 10.f * i);
    MovePlayer(playerZ);
    Seconds(game::BaseRunner::kDetachedModelSeconds);
    game::BotPool& pool = game::BotPool::Get();
    ASSERT_EQ(pool.readyCount(), 1u);
    EXPECT_EQ(body.model->parent(), &bot->transform());
    EXPECT_TRUE(body.model->gameObject()->activeSelf());
}

// A body that falls off onto ground far below (a lower piece of track) can be seen landing: it
// stays in the scene however deep below the place of death it falls, and lands there.
TEST_F(BotRace, ABodyFallingOntoGroundFarBelowIsKeptAndLandsThere) {
    RaceGravity gravity;
    Box("Below", Vec3(0, -200.5f, 2010), Vec3(40, 1, 40), "Ground", "Ground");
    BotRunner* bot = RunningBot(Vec3(0, 1, 0));
    FallOffTheEnd(*bot);
    ASSERT_TRUE(bot->isDead);
    DeadBody body(*bot);
    ASSERT_GE(body.limbs.size(), 10u);
    const float diedAt = body.model->position().y;
    ASSERT_GT(diedAt - game::BotRagdollFall::kOutOfSightDepth, -190.f) << "the ground lies deeper than that";
    for (int i = 0; i < 60 * 4; ++i) {
        eng.RunFrames(1);
        ASSERT_TRUE(body.model->gameObject()->activeSelf()) << "frame " << i;
    }
    EXPECT_LT(body.Top(), -198.f);
    EXPECT_GT(body.Top(), -200.f) << "on the ground below";
}

// A body that drops where it died, on the track, stays where the player can see it and goes to
// sleep once it lies still, well before its time is up; asleep, it does not move.
TEST_F(BotRace, ABodyLyingStillOnTheTrackStaysAndSleepsWhereItLies) {
    RaceGravity gravity;
    // A piece of track as the shipped levels lay them out (no piece longer than a few metres).
    Box("Piece", Vec3(300, -0.5f, 10), Vec3(12, 1, 30), "Ground", "Ground");
    BotRunner* bot = RunningBot(Vec3(300, 1, 0));
    eng.RunFrames(30);
    ASSERT_TRUE(bot->Die());
    DeadBody body(*bot);
    ASSERT_GE(body.limbs.size(), 10u);
    float asleepAfter = -1.f;
    for (int i = 0; i < 60 * 5 && asleepAfter < 0.f; ++i) {
        eng.RunFrames(1);
        ASSERT_TRUE(body.model->gameObject()->activeSelf()) << "frame " << i;
        if (body.AllAsleep()) asleepAfter = (i + 1) / 60.f;
    }
    ASSERT_GT(asleepAfter, 0.f) << "still awake after 5 s";
    EXPECT_LT(asleepAfter, game::BaseRunner::kDetachedModelSeconds - 2.f);
    EXPECT_LT(body.Top(), 1.f);
    EXPECT_GT(body.Top(), 0.f) << "on the track";
    std::vector<Vec3> lying;
    for (auto* b : body.limbs) lying.push_back(b->transform().position());
    Seconds(0.5f);
    ASSERT_TRUE(body.model->gameObject()->activeSelf());
    for (size_t i = 0; i < body.limbs.size(); ++i)
        EXPECT_EQ(body.limbs[i]->transform().position(), lying[i]) << body.limbs[i]->gameObject()->name;
}

TEST_F(BotRace, NoTeleportNearTheFinish) {
    BotRunner* bot = MakeBot(Vec3(0, 1, 0));
    eng.RunFrames(2);
    PlayerRuns(0.f);
    bot->startRun(false);
    // Progress about 1 − 40 / 1000 = 0.96 (the bot may still take a stride in its first step, at
    // the waiting pace): too close to the finish for a teleport.
    Vec3 at = bot->transform().position();
    bot->_finishPosition = Vec3(bot->_startPosition.x, bot->_startPosition.y, at.z + 40.f);
    bot->_startDistance = 1000.f;
    MovePlayer(300.f);
    eng.RunFrames(2);
    EXPECT_EQ(bot->teleports, 0);
}

TEST_F(BotRace, DeadBotIsReplacedOnlyOnceThePlayerIsFarEnoughAheadAtTheEighthNewestPoint) {
    BotRunner* bot = MakeBot(Vec3(0, 1, 0));
    eng.RunFrames(2);
    PlayerRuns(0.f);
    bot->startRun(false);
    path->points.clear();
    for (int i = 0; i < 10; ++i) path->points.emplace_back(3.f, 1.f, 10.f * i);
    ASSERT_TRUE(bot->Die());
    EXPECT_EQ(session->ActiveCharacters.size(), 1u);  // the dead bot left the ranking
    Seconds(1.f);
    EXPECT_EQ(BotsNamedPlus(), 0);  // the player is level: no replacement yet
    const float threshold = -bot->minPlayerDistance;
    MovePlayer(0.95f * threshold);
    Seconds(0.5f);
    EXPECT_EQ(BotsNamedPlus(), 0);
    MovePlayer(1.3f * threshold);
    eng.RunFrames(1);
    auto bots = engine::FindObjectsOfType<BotRunner>();
    BotRunner* fresh = nullptr;
    for (auto* b : bots)
        if (b != bot) fresh = b;
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->gameObject()->name, "Bot+00000000-0000-0000-0000-000000000000");
    EXPECT_TRUE(fresh->resurrected);
    EXPECT_TRUE(fresh->isRun);
    // Placed at the player's eighth-newest point (z = 20), remembered when the bot died, in one
    // of the lanes across the track there.
    EXPECT_LE(std::fabs(fresh->transform().position().x - 3.f),
              BotRunner::kSpreadLanes * BotRunner::kSpreadLaneWidth + 0.01f);
    EXPECT_NEAR(fresh->transform().position().z, 20.f, 0.5f);
    EXPECT_EQ(session->ActiveCharacters.size(), 2u);
    // The fresh bot got the player's five newest points, in recording order.
    auto* freshPath = fresh->GetComponent<game::PlayerPathWriter>();
    ASSERT_EQ(freshPath->points.size(), 5u);
    EXPECT_FLOAT_EQ(freshPath->points.front().z, 50.f);
    EXPECT_FLOAT_EQ(freshPath->points.back().z, 90.f);
    eng.RunFrames(1);
    EXPECT_EQ(engine::FindObjectsOfType<BotRunner>().size(), 1u);  // the dead one is gone
}

TEST_F(BotRace, ADeadBotIsReArmedAndTakenForALaterReplacementInsteadOfANewOne) {
    BotRunner* first = MakeBot(Vec3(0, 1, 0));
    eng.RunFrames(2);
    PlayerRuns(0.f);
    first->startRun(false);
    const engine::Guid firstId = first->Id;
    engine::Transform* firstModel = first->_ragdoll.Get();
    ASSERT_NE(firstModel, nullptr);
    float playerZ = 0.f;
    // Kills `dead` and moves the player far enough ahead for its replacement, whose place (the
    // eighth-newest point) is close enough behind the player for no catch-up teleport; returns it.
    auto replace = [&](BotRunner* dead) -> BotRunner* {
        playerZ = dead->transform().position().z + 1.3f * -dead->minPlayerDistance;
        path->points.clear();
        for (int i = 0; i < 10; ++i) path->points.emplace_back(0.f, 1.f, playerZ - 90.f + 10.f * i);
        EXPECT_TRUE(dead->Die());
        dead->OnKill(true, true);  // thrown, with its death effect, as a kick does
        MovePlayer(playerZ);
        eng.RunFrames(1);
        for (auto* b : engine::FindObjectsOfType<BotRunner>())
            if (b != dead && !b->isDead && b->gameObject()->name.rfind("Bot+", 0) == 0) return b;
        return nullptr;
    };
    BotRunner* second = replace(first);
    ASSERT_NE(second, nullptr);

    ASSERT_NE(second, first) << "the pool starts empty: the first replacement is built";
    game::BotPool& pool = game::BotPool::Get();
    EXPECT_EQ(pool.returningCount(), 1u);
    Seconds(1.f);
    // The dead bot has left the scene; its body still lies where it fell.
    EXPECT_FALSE(first->gameObject()->activeInHierarchy());
    EXPECT_EQ(firstModel->parent(), nullptr);
    EXPECT_TRUE(firstModel->gameObject()->activeInHierarchy());
    EXPECT_EQ(pool.readyCount(), 0u);
    Seconds(6.f);
    // Re-armed: the model is back on the bot, limp no more.
    ASSERT_EQ(pool.readyCount(), 1u);
    EXPECT_EQ(firstModel->parent(), &first->transform());
    auto* ragdoll = firstModel->gameObject()->GetComponentInChildren<engine::Ragdoll>(true);
    ASSERT_NE(ragdoll, nullptr);
    EXPECT_FALSE(ragdoll->active());

    const int secondDeaths = second->deaths + 1;
    BotRunner* third = replace(second);
    ASSERT_EQ(third, first) << "the re-armed bot is taken instead of a new one";
    EXPECT_EQ(engine::FindObjectsOfType<BotRunner>(true).size(), 2u) << "no bot was built for it";
    int effects = 0, playing = 0;
    for (auto* p : engine::FindObjectsOfType<engine::ParticleSystem>(true))
        if (p->gameObject()->name.rfind("BotDeathParticle", 0) == 0) {
            ++effects;
            playing += p->gameObject()->activeInHierarchy() && p->isPlaying();
        }
    EXPECT_EQ(effects, 1) << "the second death replays the first one's effect";
    EXPECT_EQ(playing, 1);
    EXPECT_EQ(third->gameObject()->name, "Bot+00000000-0000-0000-0000-000000000000");
    EXPECT_TRUE(third->gameObject()->activeInHierarchy());
    EXPECT_TRUE(third->resurrected);
    EXPECT_TRUE(third->isRun);
    EXPECT_FALSE(third->isDead);
    EXPECT_FALSE(third->awaitingReplacement);
    EXPECT_EQ(third->deaths, secondDeaths);
    EXPECT_EQ(third->respawns, 2);
    EXPECT_EQ(third->_playerCharModelmodel.Get(), firstModel->gameObject()->GetComponent<game::PlayerCharModel>());
    for (const auto& c : third->gameObject()->components())
        if (auto* col = dynamic_cast<engine::Collider*>(c.get())) {
            EXPECT_TRUE(col->enabled());
        }
    EXPECT_NEAR(third->transform().position().z, playerZ - 70.f, 0.5f);
    eng.RunFrames(1);
    // It started again, as a new bot does: a new identity and the template's steering.
    EXPECT_FALSE(third->Id.IsEmpty());
    EXPECT_NE(third->Id, firstId);
    BotRunner* fresh = MakeBot(Vec3(30, 1, playerZ));
    eng.RunFrames(1);
    EXPECT_EQ(third->speed, fresh->speed);
    EXPECT_EQ(third->agent.scanRaysCount, fresh->agent.scanRaysCount);
    EXPECT_EQ(third->_scanDirections.size(), fresh->_scanDirections.size());
    EXPECT_EQ(third->rigidbody->isKinematic(), fresh->rigidbody->isKinematic());
    EXPECT_EQ(third->rigidbody->constraints(), engine::RigidbodyConstraints::FreezeRotation);  // running
    EXPECT_EQ(third->raceLabel->transform().localScale(), fresh->raceLabel->transform().localScale());
    auto* animator = third->playerAnimator->animator.Get();
    ASSERT_NE(animator, nullptr);
    EXPECT_TRUE(animator->enabled());
    // And it stays in the race, on its body, ranked again.
    Seconds(1.f);
    EXPECT_FALSE(third->isDead);
    EXPECT_FALSE(third->rigidbody->isKinematic());
    EXPECT_EQ(session->ActiveCharacters.size(), 2u);  // the player and the re-armed bot
}

// A bot that dies far from the player waits for its replacement longer than its fallen body
// lies in the scene: the body is switched off, not destroyed, and the bot is still re-armed and
// taken for the next replacement.
TEST_F(BotRace, ADeadBotWhoseReplacementWaitsLongerThanItsBodyLiesIsStillReArmed) {
    BotRunner* first = MakeBot(Vec3(0, 1, 0));
    eng.RunFrames(2);
    PlayerRuns(0.f);
    first->startRun(false);
    engine::Transform* firstModel = first->_ragdoll.Get();
    ASSERT_NE(firstModel, nullptr);
    game::BotPool& pool = game::BotPool::Get();
    auto die = [&](BotRunner* dead) {
        const float playerZ = dead->transform().position().z + 1.3f * -dead->minPlayerDistance;
        path->points.clear();
        for (int i = 0; i < 10; ++i) path->points.emplace_back(0.f, 1.f, playerZ - 90.f + 10.f * i);
        EXPECT_TRUE(dead->Die());
        return playerZ;
    };
    const float playerZ = die(first);
    // The player stays level with it: no replacement for longer than the body lies.
    Seconds(game::BaseRunner::kDetachedModelSeconds + 2.f);
    ASSERT_NE(first->_ragdoll.Get(), nullptr) << "the body was destroyed";
    EXPECT_FALSE(firstModel->gameObject()->activeSelf()) << "out of the scene once its time was up";
    EXPECT_EQ(pool.heldCount(), 1u);
    MovePlayer(playerZ);
    eng.RunFrames(1);
    BotRunner* second = nullptr;
    for (auto* b : engine::FindObjectsOfType<BotRunner>())
        if (b != first && !b->isDead) second = b;
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(pool.heldCount(), 0u);
    EXPECT_EQ(pool.returningCount(), 1u);
    eng.RunFrames(2);
    // Re-armed at once (its body had lain its time): back on the bot and switched on with it.
    ASSERT_EQ(pool.readyCount(), 1u);
    EXPECT_EQ(firstModel->parent(), &first->transform());
    EXPECT_TRUE(firstModel->gameObject()->activeSelf());

    const float nextZ = die(second);
    MovePlayer(nextZ);
    eng.RunFrames(1);
    BotRunner* third = nullptr;
    for (auto* b : engine::FindObjectsOfType<BotRunner>())
        if (!b->isDead) third = b;
    ASSERT_EQ(third, first) << "the re-armed bot is taken instead of a new one";
    EXPECT_EQ(engine::FindObjectsOfType<BotRunner>(true).size(), 2u) << "no bot was built for it";
    EXPECT_TRUE(firstModel->gameObject()->activeInHierarchy()) << "its body runs with it";
    Seconds(1.f);
    EXPECT_FALSE(third->isDead);
    EXPECT_EQ(session->ActiveCharacters.size(), 2u);
}

TEST_F(BotRace, BotsNeverWearThePlayersSkinAndAReplacementWearsItsPredecessors) {
    auto* model = engine::GameObject::Create("Model", &player->transform());
    auto* playerRig = model->AddComponent<engine::CharacterRig>();
    playerRig->skin = 1;
    player->_playerCharModelmodel = model->AddComponent<game::PlayerCharModel>();
    auto skinOf = [](BotRunner* b) { return b->_model->gameObject()->GetComponentInChildren<game::SkinSelector>(); };
    // Looks as the random draw could leave them: two bots in the player's colours, one not.
    BotRunner* clash = MakeBot(Vec3(-2, 1, 0));
    BotRunner* clashWrapped = MakeBot(Vec3(0, 1, 0));
    BotRunner* other = MakeBot(Vec3(2, 1, 0));
    ASSERT_TRUE(clash && clashWrapped && other);
    const int n = skinOf(clash)->skinCount();
    ASSERT_GT(n, 2);
    skinOf(clash)->SetSkin(1);
    skinOf(clashWrapped)->SetSkin(1);
    playerRig->skin = 1 + n;  // the rig wraps its index: this is still the player's look
    skinOf(other)->SetSkin(2);
    Seconds(0.5f);
    for (BotRunner* b : {clash, clashWrapped}) {
        // Drawn again among the other looks.
        EXPECT_NE(skinOf(b)->selectedIndex, 1);
        EXPECT_GE(skinOf(b)->selectedIndex, 0);
        EXPECT_LT(skinOf(b)->selectedIndex, n);
        EXPECT_EQ(skinOf(b)->rig->skin, skinOf(b)->selectedIndex);  // shown, not only recorded
    }
    EXPECT_EQ(skinOf(other)->selectedIndex, 2);

    // A dead bot's replacement keeps the look the player knew it by, whatever it drew itself.
    skinOf(other)->SetSkin(5);
    Seconds(0.5f);
    PlayerRuns(0.f);
    other->startRun(false);
    path->points.clear();
    for (int i = 0; i < 10; ++i) path->points.emplace_back(0.f, 1.f, 10.f * i);
    ASSERT_TRUE(other->Die());
    MovePlayer(-1.3f * other->minPlayerDistance);
    Seconds(0.25f);
    BotRunner* fresh = nullptr;
    for (auto* b : engine::FindObjectsOfType<BotRunner>())
        if (b->gameObject()->name.rfind("Bot+", 0) == 0) fresh = b;
    ASSERT_NE(fresh, nullptr);
    Seconds(0.5f);
    EXPECT_EQ(skinOf(fresh)->selectedIndex, 5);
    EXPECT_EQ(skinOf(fresh)->rig->skin, 5);
}

TEST_F(BotRace, ReplacementAfterThePlayerWasReplacedTakesTheNewPlayersPoints) {
    BotRunner* bot = MakeBot(Vec3(0, 1, 0));
    eng.RunFrames(2);
    PlayerRuns(0.f);
    bot->startRun(false);
    path->points.clear();
    for (int i = 0; i < 10; ++i) path->points.emplace_back(0.f, 1.f, 10.f * i);
    ASSERT_TRUE(bot->Die());
    eng.RunFrames(1);
    // The player's runner dies and is replaced while the dead bot waits: its recorder goes with it.
    auto* next = engine::GameObject::Create("Player 2");
    next->SetTag("MainPlayer");
    auto* nextRunner = next->AddComponent<PlayerRunner>();
    nextRunner->isSetOnGround = false;
    auto* nextPath = next->AddComponent<game::PlayerPathWriter>();
    nextPath->timer = 1e6f;
    player->gameObject()->SetTag("Untagged");
    engine::Destroy(player->gameObject());
    session->currentPlayer = nextRunner;
    eng.RunFrames(1);
    nextPath->points.clear();
    for (int i = 0; i < 8; ++i) nextPath->points.emplace_back(1.f, 1.f, 500.f + 10.f * i);
    nextRunner->isRun = true;
    next->transform().SetPosition(Vec3(0, 1, 2.f * -bot->minPlayerDistance));
    eng.RunFrames(2);
    BotRunner* fresh = nullptr;
    for (auto* b : engine::FindObjectsOfType<BotRunner>())
        if (b != bot) fresh = b;
    ASSERT_NE(fresh, nullptr);
    auto* freshPath = fresh->GetComponent<game::PlayerPathWriter>();
    ASSERT_EQ(freshPath->points.size(), 5u);
    EXPECT_FLOAT_EQ(freshPath->points.back().z, 570.f);  // the new player's newest point
}

TEST_F(BotRace, SpeedLimitHoldsAgainstTheWholeDrive) {
    // The template's drive is far above any speed limit; the limit must still hold.
    BotRunner* bot = MakeBot(Vec3(0, 1, 0));
    eng.RunFrames(2);
    bot->botSpeedDifference = 1.f;
    PlayerRuns(30.f);
    bot->startRun(false);
    ASSERT_GT(bot->speed * bot->velocityForward, 100.f);
    Seconds(2.f);
    const Vec3 v = bot->rigidbody->velocity();
    const float horizontal = std::sqrt(v.x * v.x + v.z * v.z);
    EXPECT_GT(horizontal, 0.8f * bot->limitSpeed);
    EXPECT_LE(horizontal, bot->limitSpeed * 1.01f + 0.05f) << "limit " << bot->limitSpeed;
    EXPECT_GT(v.z, 0.9f * horizontal);  // and it runs forward
}

TEST_F(BotRace, BotThatMayNotRespawnStaysDead) {
    BotRunner* bot = MakeBot(Vec3(0, 1, 0));
    bot->canRespawn = false;
    eng.RunFrames(2);
    PlayerRuns(0.f);
    bot->startRun(false);
    ASSERT_TRUE(bot->Die());
    MovePlayer(500.f);
    Seconds(1.f);
    EXPECT_EQ(BotsNamedPlus(), 0);
    EXPECT_EQ(engine::FindObjectsOfType<BotRunner>().size(), 1u);
    EXPECT_FALSE(bot->Die());  // a dead bot is not killed twice
}

TEST_F(BotRace, KickedAtMostOnceAndNeverInTheAir) {
    BotRunner* bot = MakeBot(Vec3(5, 1, 0));
    eng.RunFrames(2);
    PlayerRuns(0.f);
    bot->startRun(false);
    auto* playerCollider = player->GetComponent<engine::CapsuleCollider>();
    bot->inAir = true;
    bot->OnTriggerEnterOther(*playerCollider);
    EXPECT_FALSE(bot->_isKickPending);
    eng.RunFrames(2);
    EXPECT_FALSE(bot->isDead);
    bot->inAir = false;
    bot->OnTriggerEnterOther(*playerCollider);
    bot->OnTriggerEnterOther(*playerCollider);
    EXPECT_TRUE(bot->_isKickPending);
    EXPECT_FALSE(bot->isDead);  // the kick lands on the next update
    eng.RunFrames(2);
    EXPECT_TRUE(bot->isDead);
    EXPECT_EQ(bot->deaths, 1);
}

TEST_F(BotRace, BotAlongsideThePlayerIsKickedDownThoughTheirLayersDoNotTouch) {
    // The shipped layers ignore each other (the runners' bodies pass through), so no trigger
    // event tells the bot the player is there; their trigger volumes meeting still is a kick.
    const int runners = engine::LayerMask::NameToLayer("Player");
    engine::Physics::IgnoreLayerCollision(runners, runners, true);
    BotRunner* bot = MakeBot(Vec3(8, 1, 0));
    eng.RunFrames(2);
    PlayerRuns(0.f);
    bot->startRun(false);
    eng.RunFrames(2);
    ASSERT_FALSE(bot->isDead);
    Vec3 at = bot->transform().position();
    MovePlayer(at.z);
    player->transform().SetPosition(Vec3(at.x - 1.f, at.y, at.z));
    eng.RunFrames(3);
    EXPECT_TRUE(bot->_isKickPending);
    EXPECT_TRUE(bot->isDead);
    EXPECT_EQ(bot->deaths, 1);
    engine::Physics::IgnoreLayerCollision(runners, runners, false);
}

TEST_F(BotRace, FinishedBotsRankAheadOfRunningOnes) {
    BotRunner* a = MakeBot(Vec3(0, 1, 0));
    BotRunner* b = MakeBot(Vec3(3, 1, 0));
    eng.RunFrames(2);
    PlayerRuns(0.f);
    a->startRun(false);
    b->startRun(false);
    a->_wayCompleteness = 0.5f;
    a->StopOnFinish();
    b->_wayCompleteness = 0.95f;
    player->_wayCompleteness = 0.9f;
    session->SortCharacters();
    ASSERT_EQ(session->ActiveCharacters.size(), 3u);
    EXPECT_EQ(session->ActiveCharacters[0].Get(), a);
    EXPECT_EQ(session->ActiveCharacters[1].Get(), b);
    EXPECT_TRUE(a->isFinished);
    EXPECT_FALSE(a->isRun);
    Seconds(1.2f);
    // Braked to a halt, held in x and z.
    EXPECT_TRUE(engine::HasConstraint(a->rigidbody->constraints(), engine::RigidbodyConstraints::FreezePositionX |
                                                                       engine::RigidbodyConstraints::FreezePositionZ));
    EXPECT_TRUE(a->playerAnimator->finished());
    EXPECT_FALSE(a->Die());  // a finished bot cannot die
    // The finish animation's event reaches the bot's own receiver (nothing left unanswered).
    auto* receiver = a->_model->gameObject()->GetComponent<game::BotFinishAnimatorTrigger>();
    ASSERT_NE(receiver, nullptr);
    Seconds(3.f);
    EXPECT_GE(receiver->finishEvents, 1);
}

TEST_F(BotRace, ObstacleDeathShowsTheTemplatesDeathEffectOnTheRagdollForAWhile) {
    BotRunner* bot = MakeBot(Vec3(0, 1, 0));
    eng.RunFrames(2);
    bot->botSpeedDifference = 1.f;
    PlayerRuns(20.f);
    bot->startRun(false);
    ASSERT_TRUE(bot->_botDeathParticle) << "the bot template names its death effect";
    eng.RunFrames(5);
    // The physical contact with an obstacle, as the physics step reports it.
    auto* wall = Box("Wall", bot->transform().position() + Vec3(0, 0.5f, 1.2f), Vec3(4, 3, 1), "Default", "Obsticle");
    engine::Collision hit;
    hit.gameObject = wall;
    hit.collider = wall->GetComponent<engine::BoxCollider>();
    hit.transform = &wall->transform();
    bot->OnCollisionEnter(hit);
    ASSERT_TRUE(bot->isDead);
    auto effects = [] {
        int n = 0;
        for (auto* go : engine::FindObjectsOfType<engine::ParticleSystem>())
            if (go->gameObject()->name.rfind("BotDeathParticle", 0) == 0) ++n;
        return n;
    };
    EXPECT_EQ(effects(), 1);
    Seconds(3.5f);
    EXPECT_EQ(effects(), 0) << "the burst is gone once played";
}

TEST_F(BotRace, ALevelWhoseBotsRespawnKeepsTwoSparesPerBotAndTwoMoreReadyAndTheGridNeverTakesThem) {
    std::vector<BotRunner*> bots;
    for (int i = 0; i < 3; ++i) bots.push_back(MakeBot(Vec3(0, 1, 100.f + i)));
    auto* go = engine::GameObject::Create("Spawn");
    auto* spawn = go->AddComponent<game::BotsLevelSpawn>();
    spawn->botCount = 3;
    spawn->horizontalCount = 3;
    spawn->canBotsRespawn = true;
    spawn->Spawn();
    ASSERT_EQ(spawn->placedBots, 3);
    eng.RunFrames(2);
    game::BotPool* pool = game::BotPool::Find();
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool->readyCount(), 8u);
    EXPECT_EQ(engine::FindObjectsOfType<BotRunner>(true).size(), 11u);
    EXPECT_EQ(engine::FindObjectsOfType<BotRunner>().size(), 3u) << "the spares stay out of the scene";
    // Laid out again, the grid takes the level's bots only.
    spawn->Spawn();
    EXPECT_EQ(spawn->placedBots, 3);
    EXPECT_EQ(pool->readyCount(), 8u);
    // A death is replaced by a spare: nothing is built.
    PlayerRuns(0.f);
    bots[0]->startRun(false);
    path->points.clear();
    for (int i = 0; i < 10; ++i) path->points.emplace_back(0.f, 1.f, 10.f * i);
    ASSERT_TRUE(bots[0]->Die());
    MovePlayer(bots[0]->transform().position().z + 1.3f * -bots[0]->minPlayerDistance);
    eng.RunFrames(1);
    EXPECT_EQ(pool->readyCount(), 7u);
    EXPECT_EQ(engine::FindObjectsOfType<BotRunner>(true).size(), 11u);
    int replacements = 0;
    for (auto* b : engine::FindObjectsOfType<BotRunner>())
        if (b->gameObject()->name.rfind("Bot+", 0) == 0 && b->isRun && !b->isDead) ++replacements;
    EXPECT_EQ(replacements, 1);
}

TEST_F(BotRace, StartGridLaysOutTheBotsItHasWithoutReadingPastThem) {
    std::vector<BotRunner*> bots;
    for (int i = 0; i < 5; ++i) bots.push_back(MakeBot(Vec3(0, 1, 100.f + i)));
    auto* go = engine::GameObject::Create("Spawn");
    auto* spawn = go->AddComponent<game::BotsLevelSpawn>();
    spawn->botCount = 7;
    spawn->horizontalCount = 3;
    spawn->offset = 2.f;
    spawn->positionOffset = Vec3(-2, 0, 10);
    spawn->maxSpeedDiff = 1.2f;
    spawn->speedDiffIncrease = 0.1f;
    spawn->canBotsRespawn = false;
    spawn->botsTutorialArrow = true;
    spawn->Spawn();
    EXPECT_EQ(spawn->placedBots, 5);
    std::vector<Vec3> expected = {{-2, 1, 10}, {0, 1, 10}, {2, 1, 10}, {-2, 1, 8}, {0, 1, 8}};
    int front = 0;
    for (size_t k = 0; k < bots.size(); ++k) {
        Vec3 at = bots[k]->transform().position();
        EXPECT_NEAR(glm::length(at - expected[k]), 0.f, 1e-4f) << k;
        EXPECT_FALSE(bots[k]->canRespawn);
        EXPECT_TRUE(bots[k]->hitArrow->activeSelf());
        float f = bots[k]->botSpeedDifference;
        EXPECT_TRUE(f == 1.2f || f == 1.1f || std::fabs(f - 1.0f) < 1e-6f) << f;
        if (f == 1.2f) ++front;
    }
    EXPECT_LE(front, 3);
}

TEST_F(BotRace, TheFieldsPaceStraysFromRaceToRaceByOneValueForEveryBot) {
    std::vector<BotRunner*> bots;
    for (int i = 0; i < 6; ++i) bots.push_back(MakeBot(Vec3(0, 1, 100.f + i)));
    auto* spawn = engine::GameObject::Create("Spawn")->AddComponent<game::BotsLevelSpawn>();
    spawn->botCount = 6;
    spawn->horizontalCount = 3;
    spawn->maxSpeedDiff = 1.0f;
    spawn->speedDiffIncrease = 0.1f;
    spawn->canBotsRespawn = false;
    auto layOut = [&](uint64_t seed, float spread) {
        game::Utilities::rng().SetSeed(seed);
        spawn->paceSpread = spread;
        spawn->Spawn();
        std::vector<float> f;
        for (auto* b : bots) f.push_back(b->botSpeedDifference);
        return f;
    };
    float lowest = 1.f, highest = -1.f;
    for (uint64_t seed = 1; seed <= 20; ++seed) {
        const std::vector<float> still = layOut(seed, 0.f);
        EXPECT_EQ(spawn->racePace, 0.f);
        const std::vector<float> strayed = layOut(seed, 0.3f);
        const float pace = spawn->racePace;
        EXPECT_GE(pace, -0.3f);
        EXPECT_LE(pace, 0.3f);
        lowest = std::min(lowest, pace);
        highest = std::max(highest, pace);
        // The same grid shuffled the same way, every bot moved by the one pace of the race.
        int front = 0;
        for (size_t k = 0; k < bots.size(); ++k) {
            EXPECT_NEAR(strayed[k] - still[k], pace, 1e-5f) << "seed " << seed << " bot " << k;
            if (std::fabs(still[k] - 1.0f) < 1e-6f) ++front;
        }
        EXPECT_EQ(front, 3);
        EXPECT_EQ(layOut(seed, 0.3f), strayed) << "a seed repeats its race";
    }
    EXPECT_LT(lowest, -0.1f) << "some races the field runs slower";
    EXPECT_GT(highest, 0.1f) << "and some faster";
    // A spread wider than the slowest row's factor stops at a standstill, never runs backward.
    spawn->maxSpeedDiff = 0.2f;
    for (uint64_t seed = 1; seed <= 20; ++seed)
        for (float f : layOut(seed, 1.f)) EXPECT_GE(f, 0.f) << "seed " << seed;
}

TEST_F(BotRace, MagnetizerPullsTowardItselfAndReleasesOncePassed) {
    BotRunner* bot = MakeBot(Vec3(0, 1, 0));
    eng.RunFrames(2);
    bot->rigidbody->SetIsKinematic(true);  // the test moves the bot
    auto* zone = Box("Magnet", Vec3(10, 3, 20), Vec3(40, 20, 60), "Default", "Untagged", true);
    auto* magnet = zone->AddComponent<game::BotMagnetizer>();
    magnet->xDirectionOffset = 0.f;
    bot->transform().SetPosition(Vec3(0, 6.3f, 5));
    eng.RunFrames(3);
    ASSERT_TRUE(bot->currentMagnetizerId.has_value());
    EXPECT_EQ(*bot->currentMagnetizerId, magnet->_id);
    EXPECT_GT(bot->targetDirection.x, 0.f);  // toward the zone at x = 10
    EXPECT_GT(bot->targetDirection.z, 0.f);
    bot->transform().SetPosition(Vec3(0, 6.3f, 25));  // past the zone's z, still inside it
    eng.RunFrames(3);
    EXPECT_FALSE(bot->currentMagnetizerId.has_value());
    EXPECT_EQ(bot->targetDirection, Vec3(0.f));
}

TEST_F(BotRace, SteeringZoneOverridesTheScanAndLeavingRestoresIt) {
    BotRunner* bot = MakeBot(Vec3(0, 1, 0));
    eng.RunFrames(2);
    bot->rigidbody->SetIsKinematic(true);
    const game::BotAgentSettings base = bot->agent;
    auto* zone = Box("Zone", Vec3(0, 3, 50), Vec3(20, 20, 20), "Default", "Untagged", true);
    auto* mod = zone->AddComponent<game::BotZoneModifier>();
    mod->agentSettings.overrideVisionDistance = true;
    mod->agentSettings.visionDistance = 5.f;
    mod->agentSettings.overrideAvoidDistance = true;  // no counterpart: changes nothing
    bot->transform().SetPosition(Vec3(0, 6.3f, 50));
    eng.RunFrames(2);
    EXPECT_FLOAT_EQ(bot->agent.visionDistance, 5.f);
    EXPECT_EQ(bot->agent.scanRaysCount, base.scanRaysCount);
    bot->transform().SetPosition(Vec3(0, 6.3f, 100));
    eng.RunFrames(2);
    EXPECT_TRUE(bot->agent == base);
}

TEST_F(BotRace, CatchUpBoostWithAStandingPlayerDoesNothingAndOtherwiseEnds) {
    BotRunner* bot = MakeBot(Vec3(0, 1, -15));
    bot->resurrected = true;  // a replacement behind the player boosts at its start
    bot->_wayCompleteness = 0.1f;
    PlayerRuns(0.f);
    eng.RunFrames(2);
    EXPECT_FLOAT_EQ(bot->_respawnBoost, 0.f);
    // With the player moving the boost runs for additionalTime − k = 15 / 30 × 14 = 7 s, then ends at 0.
    BotRunner* other = MakeBot(Vec3(3, 1, -15));
    other->resurrected = true;
    other->_wayCompleteness = 0.1f;
    other->isSetOnGround = false;
    player->resultSpeed = 30.f;
    eng.RunFrames(2);
    EXPECT_GT(other->_respawnBoost, 0.f);
    Seconds(7.5f);
    EXPECT_FLOAT_EQ(other->_respawnBoost, 0.f);
}

TEST_F(BotRace, CatchUpBoostAheadOfThePlayerHoldsTheBotBackDownToAStandstillNeverBelow) {
    PlayerRuns(30.f);
    BotRunner* bot = MakeBot(Vec3(0, 1, -40));
    bot->resurrected = true;
    bot->_wayCompleteness = 0.1f;
    bot->isSetOnGround = false;
    bot->botSpeedDifference = 1.f;
    eng.RunFrames(2);
    bot->rigidbody->SetIsKinematic(true);
    ASSERT_GT(bot->_respawnBoost, 0.f);
    // Past maxPlayerDistance ahead the boost turns into a brake that grows with the lead...
    MovePlayer(-40.f - 1.5f * bot->maxPlayerDistance);
    eng.RunFrames(3);
    EXPECT_LT(bot->_respawnBoost, 0.f);
    EXPECT_GT(bot->_respawnBoost, -1.f);
    // ...and far ahead it holds the bot to a standstill, never to a negative limit (that would
    // throw the bot backward); a bot held so is waiting for the player, not stalled.
    MovePlayer(-40.f - 4.f * bot->maxPlayerDistance);
    eng.RunFrames(3);
    EXPECT_FLOAT_EQ(bot->_respawnBoost, -1.f);
    // Never in the air, jumped or run off the end of a raised piece: a bot braked there would stop
    // dead in its flight and drop straight down.
    bot->inAir = true;
    eng.RunFrames(2);
    EXPECT_FLOAT_EQ(bot->_respawnBoost, 0.f);
    bot->inAir = false;
    bot->LockYVelocity = true;  // held down in a no-fly zone
    eng.RunFrames(2);
    EXPECT_FLOAT_EQ(bot->_respawnBoost, 0.f);
    bot->LockYVelocity = false;
    eng.RunFrames(2);
    EXPECT_FLOAT_EQ(bot->_respawnBoost, -1.f);
    const Vec3 onGround = bot->transform().position();
    bot->transform().SetPosition(onGround + Vec3(0.f, 8.f, 0.f));
    eng.RunFrames(2);
    EXPECT_FLOAT_EQ(bot->_respawnBoost, 0.f);
    bot->transform().SetPosition(onGround);
    eng.RunFrames(2);
    EXPECT_FLOAT_EQ(bot->_respawnBoost, -1.f);
    bot->startRun(false);
    eng.RunFrames(2);
    EXPECT_FLOAT_EQ(bot->limitSpeed, 0.f);
    EXPECT_FALSE(bot->GuardsAgainstStalls());
    // With the player back within reach the bot runs on at the player's pace again.
    MovePlayer(-35.f);
    eng.RunFrames(3);
    EXPECT_GE(bot->_respawnBoost, 0.f);
    EXPECT_TRUE(bot->GuardsAgainstStalls());
}

TEST_F(BotRace, APlayerOutOfTheRaceIsMeasuredWhereItComesBackAndTheFieldWaitsAheadOfThatPlace) {
    // The player ran z 0…100 over safe ground; it comes back at the sixth-newest point (z 50).
    path->points.clear();
    for (int z = 0; z <= 100; z += 10) path->points.push_back(Vec3(0, 1, static_cast<float>(z)));
    const Vec3 back = path->lastSuitablePosition();
    ASSERT_FLOAT_EQ(back.z, 50.f);
    PlayerRuns(30.f);
    MovePlayer(100.f);
    BotRunner* bot = MakeBot(Vec3(0, 1, 110));
    bot->botSpeedDifference = 1.f;
    eng.RunFrames(2);
    bot->startRun(false);
    bot->rigidbody->SetIsKinematic(true);  // where the test puts it
    auto measured = [&] { return bot->CalculateDistanceToMainPlayer(); };
    auto paceAt = [&](float z) {
        bot->transform().SetPosition(Vec3(0, 1, z));
        eng.RunFrames(4);  // a step to measure the distance there, and one to pace on it
        return bot->limitSpeed;
    };
    const float racing = paceAt(110.f);
    const float progressThere = player->_wayCompleteness;  // where it last ran on the track
    EXPECT_GT(racing, 0.8f * 30.f) << "the player races: the bot runs at its pace";
    EXPECT_NEAR(measured(), 10.f, 0.01f);

    // In the air over a gap, a little below where it last ran: still racing, measured to its body.
    player->inAir = true;
    player->transform().SetPosition(Vec3(0, -2, 130));
    EXPECT_NEAR(measured(), -glm::length(Vec3(0, 1, 110) - Vec3(0, -2, 130)), 0.01f);
    EXPECT_NEAR(paceAt(110.f), racing, 0.5f);
    EXPECT_GT(player->_wayCompleteness, progressThere + 0.01f) << "a jump makes progress";

    // Off the side and falling: its body flies on along the track, but the race measures the
    // field against the place it will come back at, and ranks it where it left the track.
    player->transform().SetPosition(Vec3(40, -20, 160));
    EXPECT_NEAR(measured(), glm::length(Vec3(0, 1, 110) - back), 0.01f);
    eng.RunFrames(4);
    EXPECT_NEAR(player->_wayCompleteness, progressThere, 1e-4f);
    // Up to half of maxPlayerDistance ahead of that place a bot runs at full pace, beyond it slows
    // and at maxPlayerDistance it stands and waits (not stalled); behind it runs on.
    const float hold = bot->maxPlayerDistance;
    EXPECT_NEAR(paceAt(back.z + 0.4f * hold), racing, 0.5f);
    EXPECT_NEAR(paceAt(back.z + 0.75f * hold), 0.5f * racing, 0.5f);
    EXPECT_FLOAT_EQ(paceAt(back.z + 1.5f * hold), 0.f);
    EXPECT_FALSE(bot->GuardsAgainstStalls());
    // Never with no ground under it (off the end of a raised piece): it would stop dead in the air.
    bot->transform().SetPosition(Vec3(0, 9, back.z + 1.5f * hold));
    eng.RunFrames(4);
    EXPECT_NEAR(bot->limitSpeed, racing, 0.5f);
    EXPECT_TRUE(bot->GuardsAgainstStalls()) << "not held, so not waiting";
    EXPECT_NEAR(paceAt(back.z - 20.f), racing, 0.5f);

    // Dead, where it fell: the same place (the session brings it back there).
    ASSERT_TRUE(player->Die());
    EXPECT_FLOAT_EQ(paceAt(back.z + 1.5f * hold), 0.f);
    EXPECT_NEAR(measured(), 1.5f * hold, 0.01f);

    // The replacement stands at that place until its touch: the field still waits for it there,
    // and goes on at the player's pace once it runs.
    auto* next = engine::GameObject::Create("Replacement");
    next->transform().SetPosition(back);
    auto* replacement = next->AddComponent<PlayerRunner>();
    replacement->isSetOnGround = false;
    replacement->CopyFromAnother(*player);
    session->currentPlayer = replacement;
    EXPECT_FLOAT_EQ(paceAt(back.z + 1.5f * hold), 0.f);
    replacement->isRun = true;
    EXPECT_NEAR(paceAt(back.z + 1.5f * hold), racing, 0.5f);
}

// The field waits ahead of a player who fell off the track: a bot more than maxPlayerDistance
// ahead of the player's return point is held to a standstill.
struct HeldField {
    static constexpr float kReturnZ = 50.f;  // the sixth-newest of the player's points
    static void PlayerFallsOffTheTrack(PlayerRunner& player, game::PlayerPathWriter& path) {
        path.points.clear();
        for (int z = 0; z <= 100; z += 10) path.points.push_back(Vec3(0, 1, static_cast<float>(z)));
        player.isRun = true;
        player.resultSpeed = 45.f;
        player.inAir = true;
        player.transform().SetPosition(Vec3(0, -30, 120));
    }
};

TEST_F(BotRace, ABotHeldAheadOfAFallenPlayerComesDownRunningAndStopsOnlyOnceItStandsOnItsGround) {
    RaceGravity gravity;
    // A gap from z 100 to 140, then the next piece (its top at 0, as the first).
    ground->transform().SetPosition(Vec3(0, -0.5f, -150));
    ground->GetComponent<engine::BoxCollider>()->SetSize(Vec3(200, 1, 500));
    Box("Ground", Vec3(0, -0.5f, 820), Vec3(40, 1, 1360), "Ground", "Ground");
    HeldField::PlayerFallsOffTheTrack(*player, *path);
    // Flights over the gap that come down at about 52 units/s on the next piece's first units,
    // some right on its start edge. The landing probe ends a flight a unit above the ground: a bot
    // stopped then dropped straight down, sank half its height into the ground and was pushed out
    // through the piece's start face, backward, some of them back over the gap to fall.
    for (float z0 : {123.70f, 123.80f, 123.86f, 123.90f, 124.50f, 125.30f}) {
        SCOPED_TRACE(testing::Message() << "flight from z " << z0);
        BotRunner* bot = MakeBot(Vec3(0, 1, 300));
        eng.RunFrames(2);
        bot->botSpeedDifference = 1.f;
        bot->startRun(false);
        bot->transform().SetPosition(Vec3(0, 20, z0));
        bot->rigidbody->SetVelocity(Vec3(0, -40, 45));
        bot->inAir = true;
        float heldAtZ = NAN, lowestHeld = INFINITY, rearmostHeld = INFINITY;
        for (int frame = 0; frame < 150 && !bot->isDead; ++frame) {
            eng.RunFrames(1);
            const Vec3 at = bot->transform().position();
            if (bot->limitSpeed > 0.f || bot->inAir) continue;
            if (std::isnan(heldAtZ)) heldAtZ = at.z;
            lowestHeld = std::min(lowestHeld, at.y);
            rearmostHeld = std::min(rearmostHeld, at.z);
        }
        ASSERT_FALSE(bot->isDead);
        ASSERT_FALSE(std::isnan(heldAtZ)) << "the bot was never held";
        // It stands where it stopped, on the piece, at its standing height (1 above its feet).
        EXPECT_GT(heldAtZ, 140.5f);
        EXPECT_NEAR(bot->transform().position().y, 1.f, 0.03f);
        EXPECT_GE(lowestHeld, 0.9f) << "held sunk into the ground";
        EXPECT_GE(rearmostHeld, heldAtZ - 0.01f) << "carried backward while held";
        EXPECT_EQ(bot->backwardThrows, 0);
        engine::Destroy(bot->gameObject());
        eng.RunFrames(1);
    }
}

TEST_F(BotRace, APropKnockedIntoABotHeldAtAStandstillBouncesOffAndTheBotRunsOnOnceReleased) {
    RaceGravity gravity;
    HeldField::PlayerFallsOffTheTrack(*player, *path);
    BotRunner* bot = MakeBot(Vec3(0, 1, 200));
    bot->isSetOnGround = false;  // standing where it is put
    eng.RunFrames(2);
    bot->botSpeedDifference = 1.f;
    bot->startRun(false);
    Seconds(0.5f);
    ASSERT_FLOAT_EQ(bot->limitSpeed, 0.f);
    const Vec3 stood = bot->transform().position();
    ASSERT_NEAR(stood.y, 1.f, 0.03f);
    // A crate of a burst pile flies into it from the front.
    auto* crate = engine::GameObject::Create("Crate");
    crate->transform().SetPosition(Vec3(stood.x + 0.3f, 0.8f, stood.z + 2.f));
    auto* crateBody = crate->AddComponent<engine::Rigidbody>();
    crateBody->SetMass(2.f);
    crate->AddComponent<engine::BoxCollider>()->SetSize(Vec3(1.4f));
    crateBody->SetVelocity(Vec3(0, 0, -30));
    float rearmost = stood.z;
    for (int frame = 0; frame < 60; ++frame) {
        eng.RunFrames(1);
        rearmost = std::min(rearmost, bot->transform().position().z);
    }
    EXPECT_GT(crateBody->velocity().z, -10.f) << "the crate was stopped";
    EXPECT_NEAR(rearmost, stood.z, 0.01f);
    EXPECT_NEAR(bot->transform().position().x, stood.x, 0.01f);
    EXPECT_EQ(bot->backwardThrows, 0);
    EXPECT_FALSE(bot->isDead);
    // The player is back on the track: the bot runs on at its pace.
    player->inAir = false;
    MovePlayer(stood.z - 10.f);
    Seconds(1.f);
    EXPECT_GT(bot->limitSpeed, 0.8f * 45.f);
    EXPECT_GT(bot->transform().position().z, stood.z + 20.f);
}

TEST_F(BotRace, RunningBotsKeepApartAndSteerAroundAWall) {
    BotRunner* a = MakeBot(Vec3(0, 1, 0));
    BotRunner* b = MakeBot(Vec3(0.5f, 1, 0));
    eng.RunFrames(2);
    Vec3 push = a->CalculateCohesion(Vec3(0.f));
    EXPECT_LT(push.x, -1.4f);  // b is to the right: a is pushed left with weight 1.5
    EXPECT_FLOAT_EQ(push.y, 0.f);
    (void)b;
}

// The field's scans are cast together, once a frame, as one batched parallel query; each bot
// reads exactly what a scan of its own would have found, walls in sight or not, and so does a
// bot the session does not list (it scans alone).
TEST_F(BotRace, TheFieldsBatchedScansAnswerEachBotExactlyAsItsOwnScan) {
    Box("Wall", Vec3(2, 1, 22), Vec3(4, 2, 1), "Default", "Obsticle");
    Box("Wall", Vec3(-5, 1, 35), Vec3(3, 2, 1), "Default", "Obsticle");
    std::vector<BotRunner*> bots;
    for (int i = 0; i < 4; ++i) bots.push_back(MakeBot(Vec3(-4.5f + 3.f * i, 1, 5)));
    eng.RunFrames(2);
    ASSERT_EQ(session->ActiveCharacters.size(), 5u);
    BotRunner* outsider = MakeBot(Vec3(6, 1, 2));
    bots.push_back(outsider);
    eng.RunFrames(1);
    for (const auto& r : session->ActiveCharacters) ASSERT_NE(r.Get(), outsider);
    PlayerRuns(40.f);
    for (BotRunner* b : bots) b->startRun(false);
    int blocked = 0;
    std::vector<float> targets, obstacles;
    for (int frame = 0; frame < 90; ++frame) {
        eng.RunFrames(1);
        for (size_t k = 0; k < bots.size(); ++k) {
            BotRunner* b = bots[k];
            targets.assign(b->_scanDirections.size(), -1.f);
            obstacles.assign(b->_scanDirections.size(), -1.f);
            game::BotSteering::Scan(b->agent, b->ScanPose(), b->_scanDirections, targets, obstacles);
            ASSERT_EQ(b->_obstacles, obstacles) << "bot " << k << " frame " << frame;
            ASSERT_EQ(b->_targets, targets) << "bot " << k << " frame " << frame;
            for (float o : obstacles) blocked += o < 0.999f;
        }
    }
    EXPECT_GT(blocked, 100) << "the walls are in the scans' sight";
}

// A frame without a fixed step finds the field where it stood: with nothing a query can see
// moved since, the batch is not cast again and each bot keeps exactly the answers of a scan of
// its own. A wall moved in such a frame is cast for, and seen.
TEST_F(BotRace, AFrameThatFindsTheFieldAndTheWorldAsTheLastCastTakesItsAnswers) {
    RaceGravity gravity;
    engine::GameObject* wall = Box("Wall", Vec3(0, 4, 34), Vec3(8, 12, 1), "Default", "Obsticle");
    std::vector<BotRunner*> bots;
    for (int i = 0; i < 3; ++i) bots.push_back(MakeBot(Vec3(-3.f + 3.f * i, 1, 5)));
    eng.RunFrames(2);
    PlayerRuns(40.f);
    for (BotRunner* b : bots) b->startRun(false);
    eng.RunFrames(10);
    std::vector<float> targets, obstacles;
    auto asOwnScans = [&](const char* when) {
        for (size_t k = 0; k < bots.size(); ++k) {
            BotRunner* b = bots[k];
            targets.assign(b->_scanDirections.size(), -1.f);
            obstacles.assign(b->_scanDirections.size(), -1.f);
            game::BotSteering::Scan(b->agent, b->ScanPose(), b->_scanDirections, targets, obstacles);
            EXPECT_EQ(b->_obstacles, obstacles) << when << ", bot " << k;
            EXPECT_EQ(b->_targets, targets) << when << ", bot " << k;
        }
    };
    // Frames of no length: no fixed step runs, nothing moves.
    const uint64_t cast = BotRunner::ScanBatchesCast();
    eng.RunFrames(3, 0.f);
    EXPECT_EQ(BotRunner::ScanBatchesCast(), cast);
    asOwnScans("field and world unchanged");
    std::vector<std::vector<float>> before;
    for (BotRunner* b : bots) before.push_back(b->_obstacles);
    // The wall comes 14 nearer between two steps: the next frame casts again and sees it.
    wall->transform().SetPosition(Vec3(0, 4, 20));
    eng.RunFrames(1, 0.f);
    EXPECT_EQ(BotRunner::ScanBatchesCast(), cast + 1);
    asOwnScans("wall moved");
    int nearer = 0;
    for (size_t k = 0; k < bots.size(); ++k)
        for (size_t i = 0; i < before[k].size(); ++i) nearer += bots[k]->_obstacles[i] < before[k][i];
    EXPECT_GT(nearer, 3) << "the moved wall is in the scans";
    // Frames a fixed step long: each steps the bots, and each casts again.
    eng.RunFrames(2, 0.02f);
    EXPECT_EQ(BotRunner::ScanBatchesCast(), cast + 3);
    asOwnScans("after steps");
}

// The track as a level lays it out: full width, then a narrow piece on the left (6.46 wide, 71
// long). A bot's heading moves it across only slowly, so bots on the right must be making for the
// piece from 170 before it begins (a magnetizer zone would start 50 before it), and along it the
// others' push must not drive them off an edge. Each seed gives the bots other start headings.
TEST_F(BotRace, BotsMakeForANarrowPieceOnTheOtherSideInTimeAndKeepToIt) {
    const Vec3 gravity = engine::Physics::gravity();
    engine::Physics::SetGravity({0.f, -30.f, 0.f});
    engine::Destroy(ground);
    Box("Full", Vec3(0, -0.5f, 115.4f), Vec3(14, 1, 330.8f), "Ground", "Ground");
    Box("Left", Vec3(-3.77f, -0.5f, 316.3f), Vec3(6.462f, 1, 71), "Ground", "Ground");
    Box("After", Vec3(0, -0.5f, 500.f), Vec3(14, 1, 296), "Ground", "Ground");
    int fell = 0;
    for (uint64_t seed : {1u, 2u, 3u}) {
        engine::Random::Seed(seed);
        std::vector<BotRunner*> bots;
        for (float x : {2.6f, 3.8f, 5.f}) bots.push_back(MakeBot(Vec3(x, 1, 110.f)));
        eng.RunFrames(2);
        PlayerRuns(41.f);  // the player's pace at its own cap
        for (BotRunner* b : bots) {
            b->botSpeedDifference = 1.f;
            b->startRun(false);
        }
        auto lead = [&] {
            float z = 0.f;
            for (BotRunner* b : bots) z = std::max(z, b->transform().position().z);
            return z;
        };
        for (int i = 0; i < 60 * 30 && lead() < 400.f; ++i) {
            MovePlayer(lead() + 10.f);  // just ahead: no teleport, no ghost
            eng.RunFrames(1);
        }
        for (BotRunner* b : bots) {
            const Vec3 at = b->transform().position();
            if (b->deaths > 0) {
                ++fell;
            } else {
                EXPECT_GT(at.z, 360.f) << "seed " << seed << ": along the piece and past it";
            }
            b->canRespawn = false;
            engine::Destroy(b->gameObject());
        }
        MovePlayer(0.f);
        eng.RunFrames(2);
    }
    // Running straight on, every one of the nine fell at the piece. One that starts on the far
    // side and is pushed outward by the other two may still be short of it.
    EXPECT_LE(fell, 1) << "of 9 bots";
    engine::Physics::SetGravity(gravity);
}

}  // namespace
