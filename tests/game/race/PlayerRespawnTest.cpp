#include <gtest/gtest.h>

#include <algorithm>

#include "RaceTestWorld.h"
#include "engine/render/ParticleSystem.h"
#include "game/race/Finish.h"
#include "game/race/PlayerRespawn.h"
#include "game/runner/PlayerPanelControl.h"

using namespace racetest;
using game::PlayerPanelControl;
using game::PlayerRespawn;
using game::PlayerRunner;

namespace {

struct Session {
    RaceWorld w;
    PlayerRespawn* session = nullptr;
    PlayerPanelControl* panel = nullptr;

    // `seed` (0: the engine's own) seeds the game's random stream before the level is built.
    explicit Session(int bots = 0, bool sparePlayers = true, uint64_t seed = 0)
        : Session(
              bots, [](RaceWorld& w) { w.Ground(0.f, -50.f, 2000.f); }, sparePlayers, seed) {}

    template <class Track>
    Session(int bots, Track track, bool sparePlayers = true, uint64_t seed = 0) {
        if (seed) Random::Global().SetSeed(seed);
        track(w);
        w.FinishMarker(1500.f);
        for (int i = 0; i < bots; ++i) {
            auto* bot = w.Runner<TestRunner>({-8.f + 3.f * i, 1.f, 5.f + i}, "Bot");
            bot->gameObject()->name = "Bot " + std::to_string(i);
        }
        Content::Get().Instantiate(*Content::Get().FindTemplate("Player"), nullptr);
        GameObject* s = GameObject::Create("Session");
        panel = s->AddComponent<PlayerPanelControl>();
        session = s->AddComponent<PlayerRespawn>();
        // Without spare players the template is named only after the session started, so every
        // respawn builds its runner.
        session->playerTemplate.name = sparePlayers ? "Player" : "";
        session->playerPanelControl = panel;
        w.Settle();
        session->playerTemplate.name = "Player";
    }
    int MainPlayers() { return static_cast<int>(FindGameObjectsWithTag("MainPlayer").size()); }
    PlayerRunner* Player() { return session->currentPlayer.Get(); }
    game::PlayerPathWriter* Path() { return Player()->GetComponent<game::PlayerPathWriter>(); }
    // The first touch of the current runner, at its top forward factor (no minute-long ramp-up).
    void RunFlatOut() {
        panel->OnPointerDown({100.f, 100.f});
        Player()->velocityForward = Player()->limitVelocityForward;
    }
    void Seconds(float seconds) { w.eng.RunFrames(static_cast<int>(seconds * 60.f + 0.5f)); }
    // Kills the current runner and waits out the respawn; the new runner.
    PlayerRunner* DieAndComeBack() {
        PlayerRunner* old = Player();
        EXPECT_TRUE(old->Die());
        Seconds(2.2f);
        EXPECT_NE(Player(), old);
        return Player();
    }
};

// Respawnable ground within a few units under `p`.
bool GroundUnder(Vec3 p) {
    RaycastHit hit;
    return Physics::Raycast(p + Vec3(0.f, 1.f, 0.f), Vec3(0.f, -1.f, 0.f), hit, 5.f) && hit.collider &&
           hit.collider->CompareTag("Ground");
}

// A track that ends at z = 150 and comes back at 190 over nothing at all.
void TrackWithAGap(RaceWorld& w) {
    w.RaceGravity();
    w.Ground(0.f, -50.f, 150.f);
    w.Ground(0.f, 190.f, 2000.f);
}

TEST(PlayerRespawn, GathersFiveBotsAndThePlayerAndRanksThemByProgress) {
    Session s(5);
    ASSERT_EQ(s.session->ActiveCharacters.size(), 6u);
    ASSERT_TRUE(s.session->currentPlayer);
    EXPECT_TRUE(s.session->ActiveCharacters.back()->IsMainPlayer) << "the player is appended after the bots";
    float progress[6] = {0.3f, -0.1f, 0.8f, 0.5f, 0.1f, 0.6f};
    for (size_t i = 0; i < 6; ++i) s.session->ActiveCharacters[i]->_wayCompleteness = progress[i];
    s.session->SortCharacters();
    for (size_t i = 1; i < 6; ++i)
        EXPECT_GE(s.session->ActiveCharacters[i - 1]->_wayCompleteness,
                  s.session->ActiveCharacters[i]->_wayCompleteness);
    EXPECT_FLOAT_EQ(s.session->ActiveCharacters.front()->_wayCompleteness, 0.8f);
}

TEST(PlayerRespawn, TwoRespawnCallsMakeOneNewRunnerAfterTwoRealSeconds) {
    Session s;
    PlayerRunner* old = s.session->currentPlayer.Get();
    ASSERT_NE(old, nullptr);
    s.panel->OnPointerDown({100.f, 100.f});
    s.w.eng.RunFrames(120);  // run two seconds: points recorded on the ground
    old->velocityForward = 3.f;
    old->_wayCompleteness = 0.25f;
    ASSERT_TRUE(old->Die());
    s.session->Respawn();  // the second call while one is pending starts nothing
    s.w.eng.RunFrames(110);
    EXPECT_EQ(s.session->currentPlayer.Get(), old) << "not before 2 s of real time";
    s.w.eng.RunFrames(15);
    PlayerRunner* fresh = s.session->currentPlayer.Get();
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, old);
    s.w.eng.RunFrames(2);
    EXPECT_EQ(s.MainPlayers(), 1) << "exactly one new runner; the old one is gone";
    EXPECT_EQ(s.session->playerDeaths, 1);
    EXPECT_EQ(s.session->ActiveCharacters.size(), 1u);
    EXPECT_EQ(s.session->ActiveCharacters[0].Get(), fresh);
    EXPECT_EQ(s.panel->_CharacterControl.Get(), fresh);
    EXPECT_FALSE(s.panel->_isFirstDrag);
    EXPECT_TRUE(fresh->resurrected);
    EXPECT_FLOAT_EQ(fresh->_startDistance, 1500.f) << "copied, not measured again";
    EXPECT_FALSE(fresh->isRun) << "waits for the next touch";
    EXPECT_EQ(fresh->_slowdown, 0.f) << "ramps up again when it runs";
}

TEST(PlayerRespawn, RespawnedRunnerStandsAtTheLastSuitablePointUntilTouched) {
    Session s;
    PlayerRunner* old = s.session->currentPlayer.Get();
    s.panel->OnPointerDown({100.f, 100.f});
    s.w.eng.RunFrames(240);
    auto* path = old->GetComponent<game::PlayerPathWriter>();
    ASSERT_GE(path->points.size(), 8u);
    Vec3 expected = path->lastSuitablePosition();
    float diedAt = old->transform().position().z;
    ASSERT_TRUE(old->Die());
    s.w.eng.RunFrames(130);
    PlayerRunner* fresh = s.session->currentPlayer.Get();
    ASSERT_NE(fresh, old);
    EXPECT_LT(expected.z, diedAt) << "behind the place of death";
    EXPECT_NEAR(fresh->transform().position().z, expected.z, 0.5f);
    // The new recorder holds the path up to where the runner came back, not the points ahead.
    const auto& copied = fresh->GetComponent<game::PlayerPathWriter>()->points;
    ASSERT_FALSE(copied.empty());
    EXPECT_EQ(copied.back(), expected);
    for (const Vec3& p : copied) EXPECT_LE(p.z, expected.z);
    float z = fresh->transform().position().z;
    s.w.eng.RunFrames(60);
    EXPECT_NEAR(fresh->transform().position().z, z, 0.05f) << "stands still until touched";
    s.panel->OnPointerDown({100.f, 100.f});
    EXPECT_TRUE(fresh->isRun);
    s.w.eng.RunFrames(30);
    EXPECT_GT(fresh->transform().position().z, z + 1.f);
}

TEST(PlayerRespawn, PathPointsAreTakenOnlyWithGroundUnderTheRunner) {
    Session s(0, TrackWithAGap);
    s.RunFlatOut();
    // Off the end of the ground into the gap, falling under the track beyond it: the ground
    // ahead reappears under the falling runner, but no point is taken in the air.
    s.Seconds(6.f);
    ASSERT_LT(s.Player()->transform().position().y, -20.f) << "the runner fell into the gap";
    const auto& points = s.Path()->points;
    ASSERT_GE(points.size(), 8u);
    for (const Vec3& p : points) {
        EXPECT_TRUE(GroundUnder(p)) << p.z << ", " << p.y;
        EXPECT_LT(p.z, 150.f);
        EXPECT_GT(p.y, -0.5f);
    }
}

TEST(PlayerRespawn, NoRespawnPointAtARampsLipOrTheEdgeOfAGap) {
    // A runner brought back at the top of a ramp, or a stride before a gap, starts slow and drops
    // straight into it: a point needs ground along a run-up ahead of it.
    Session s(0, [](RaceWorld& w) {
        TrackWithAGap(w);
        w.Ramp(150.f);
    });
    s.RunFlatOut();
    s.Seconds(6.f);
    const auto& points = s.Path()->points;
    ASSERT_GE(points.size(), 8u);
    for (const Vec3& p : points)
        if (p.z < 190.f) {
            EXPECT_LT(p.z, 150.f - game::PlayerPathWriter::kRunUp + 1.f) << p.z << ", " << p.y;
        }

    // Points an older recorder took on the ramp's lip are passed over at the respawn as well.
    auto& kept = s.Path()->points;
    kept.clear();
    for (float z = 0.f; z <= 130.f; z += 10.f) kept.emplace_back(0.f, 1.f, z);
    for (float z : {146.f, 148.f, 149.f}) kept.emplace_back(0.f, 3.2f, z);
    EXPECT_EQ(s.Path()->SuitablePosition(1), Vec3(0.f, 1.f, 130.f));
}

TEST(PlayerRespawn, ARunnerTrappedInAShallowGapDiesAndComesBackBehindIt) {
    // The land under the track can catch a runner in a gap too shallow for a deadly fall; it
    // stands there against the far piece's face, running on the spot. The race must go on.
    Session s(0, [](RaceWorld& w) {
        w.RaceGravity();
        w.Ground(0.f, -50.f, 150.f);
        GameObject* land = GameObject::Create("Land");
        land->transform().SetPosition({0.f, -3.5f, 170.f});
        land->AddComponent<BoxCollider>()->SetSize({40.f, 1.f, 40.f});
        GameObject* face = w.Ground(0.f, 190.f, 2000.f);
        face->transform().SetPosition({0.f, -2.f, 1095.f});
        face->GetComponent<BoxCollider>()->SetSize({20.f, 4.f, 1810.f});
    });
    s.RunFlatOut();
    PlayerRunner* first = s.Player();
    for (int i = 0; i < 60 * 20 && s.Player() == first; ++i) s.w.eng.RunFrames(1);
    ASSERT_NE(s.Player(), first) << "held in the gap for 20 s";
    EXPECT_EQ(s.session->playerDeaths, 1);
    EXPECT_LT(s.Player()->transform().position().z, 150.f) << "back before the gap";
    EXPECT_GT(s.Player()->transform().position().y, -0.5f) << "on the track";
}

TEST(PlayerRespawn, NoPathPointIsTakenPastTheFinish) {
    // Bots that die after the player's finish come back on its path: a point taken while the
    // finished runner rolls on past the line would put them beyond it, where they never finish
    // and run off the end of the track again and again.
    Session s;
    GameObject* line = GameObject::Create("Finish");
    line->transform().SetPosition({0.f, 3.f, 200.f});
    auto* box = line->AddComponent<BoxCollider>();
    box->SetSize({20.f, 200.f, 2.f});
    box->SetCenter({0.f, 96.f, 0.f});
    box->SetIsTrigger(true);
    line->AddComponent<game::Finish>();
    s.RunFlatOut();
    for (int i = 0; i < 600 && !s.Player()->isFinished; ++i) s.w.Steps(1);
    ASSERT_TRUE(s.Player()->isFinished);
    s.Seconds(3.f);
    ASSERT_GT(s.Player()->transform().position().z, 205.f) << "the runner rolls on past the line";
    const auto& points = s.Path()->points;
    ASSERT_GE(points.size(), 5u);
    for (const Vec3& p : points) EXPECT_LT(p.z, 201.f);
}

TEST(PlayerRespawn, DeadRunnersPitPinHoldsWhileItsBodyMovesOn) {
    Session s(0, [](RaceWorld& w) {
        w.RaceGravity();
        w.Ground(0.f, -50.f, 2000.f);
        w.Pit({0.f, 1.5f, 120.f}, 40.f);
    });
    s.RunFlatOut();
    for (int i = 0; i < 600 && s.Player()->transform().position().z < 125.f; ++i) s.w.eng.RunFrames(1);
    ASSERT_TRUE(s.Path()->_fixedZMode) << "inside the pit zone";
    PlayerRunner* old = s.Player();
    ASSERT_TRUE(old->Die());
    // The dead body is carried on, out of the pit zone, while the respawn waits.
    old->transform().SetPosition({0.f, 1.f, 400.f});
    s.Seconds(2.2f);
    PlayerRunner* fresh = s.Player();
    ASSERT_NE(fresh, old);
    EXPECT_NEAR(fresh->transform().position().x, 0.f, 0.01f);
    EXPECT_NEAR(fresh->transform().position().z, 120.f, 0.01f) << "at the pit the runner died in";
}

TEST(PlayerRespawn, PitPinHoldsWhenTheRunnerFallsOutOfTheZoneAlive) {
    // A pit zone over the gap: the runner falls in, is carried on out of the zone under the
    // track beyond and dies there. It comes back at the pit, before the gap, with a run-up.
    Session s(0, [](RaceWorld& w) {
        TrackWithAGap(w);
        w.Pit({0.f, 1.5f, 145.f}, 30.f);
    });
    s.RunFlatOut();
    PlayerRunner* old = s.Player();
    for (int i = 0; i < 900 && old->transform().position().z < 200.f; ++i) s.w.eng.RunFrames(1);
    ASSERT_GT(old->transform().position().z, 200.f) << "out of the pit zone";
    ASSERT_TRUE(old->inAir);
    ASSERT_FALSE(old->isDead);
    PlayerRunner* fresh = s.DieAndComeBack();
    EXPECT_NEAR(fresh->transform().position().z, 145.f, 0.01f);
    // A runner that lands beyond the zone has crossed it: its next point clears the pin.
    s.RunFlatOut();
    s.Player()->transform().SetPosition({0.f, 1.f, 400.f});
    s.Seconds(1.f);
    EXPECT_FALSE(s.Path()->_fixedZMode);
}

TEST(PlayerRespawn, RespawnPointOverAGapFallsBackToTheNewestPointOnGround) {
    Session s(0, TrackWithAGap);
    auto& points = s.Path()->points;
    points.clear();
    // Ground, then points inside the gap (as an airborne recorder took them), then ground.
    for (float z = 0.f; z <= 140.f; z += 20.f) points.emplace_back(0.f, 1.f, z);
    for (float z : {155.f, 165.f, 175.f, 185.f}) points.emplace_back(0.f, -3.f, z);
    for (float z : {195.f, 205.f}) points.emplace_back(0.f, 1.f, z);
    ASSERT_EQ(points[points.size() - 6].z, 155.f) << "the sixth-newest point lies over the gap";
    EXPECT_EQ(s.Path()->lastSuitablePosition(), Vec3(0.f, 1.f, 140.f));

    s.Player()->transform().SetPosition({0.f, 1.f, 210.f});  // where it ran to
    PlayerRunner* fresh = s.DieAndComeBack();
    EXPECT_NEAR(fresh->transform().position().z, 140.f, 0.01f);
    s.Seconds(1.5f);
    EXPECT_FALSE(fresh->isDead);
    EXPECT_NEAR(fresh->transform().position().y, 1.f, 0.3f) << "standing on the ground, not falling";
}

TEST(PlayerRespawn, QuickDeathsBringTheRunnerBackFurtherBehindNeverAhead) {
    Session s(0, [](RaceWorld& w) {
        w.RaceGravity();
        w.Ground(0.f, -50.f, 2000.f);
    });
    s.RunFlatOut();
    s.Seconds(8.f);
    float diedAt = s.Player()->transform().position().z;
    float back = s.DieAndComeBack()->transform().position().z;
    EXPECT_LT(back, diedAt);
    for (int death = 0; death < 3; ++death) {
        SCOPED_TRACE(death);
        // A few strides, then the same hazard again.
        s.RunFlatOut();
        s.Seconds(0.3f);
        diedAt = s.Player()->transform().position().z;
        float next = s.DieAndComeBack()->transform().position().z;
        EXPECT_LT(next, diedAt);
        EXPECT_LT(next, back - 1.f) << "further behind than the last time";
        back = next;
    }
}

}  // namespace

// A long level with many deaths must not grow the scene: each death's detached model (the
// ragdoll) goes a few seconds later, so after the same number of respawns the scene holds the
// same number of objects.
// The respawn takes a runner built while the level loaded; it comes back exactly as a runner
// built at the respawn does: in the same place, standing still and waiting for the touch, with
// its ragdoll off, no effect alive, a new identity, and the game's random stream where a built
// one leaves it (so a seeded race runs the same). A third death, once both spares are used,
// builds its runner.
TEST(PlayerRespawn, ASpareRunnerComesBackAsABuiltOneWould) {
    struct Seen {
        PlayerRunner* fresh = nullptr;
        bool existedBefore = false;
        Vec3 position, velocity;
        bool isRun = true, ragdoll = true, started = false, sameId = true;
        int particles = -1;
        uint64_t nextDraws[4] = {};
    };
    auto race = [](bool spares) {
        Session s(0, spares, 99);
        EXPECT_EQ(s.session->sparePlayerCount(), spares ? static_cast<size_t>(PlayerRespawn::kSparePlayers) : 0u);
        EXPECT_EQ(s.MainPlayers(), 1) << "spares wait switched off, found by nobody";
        // Weak handles: a destroyed object's memory may be reused by a new one.
        std::vector<Ref<GameObject>> before;
        for (const auto& go : s.w.eng.scenes().activeScene().objects()) before.emplace_back(go.get());
        auto existed = [&](GameObject* go) {
            return std::any_of(before.begin(), before.end(), [go](const Ref<GameObject>& r) { return r.Get() == go; });
        };
        s.RunFlatOut();
        s.Seconds(1.f);
        PlayerRunner* old = s.Player();
        old->rigidbody->SetVelocity({3.f, 2.f, 40.f});
        const Guid oldId = old->Id;  // the old runner is gone once the new one is back
        Seen seen;
        seen.fresh = s.DieAndComeBack();
        s.w.eng.RunFrames(1);
        PlayerRunner* fresh = seen.fresh;
        seen.existedBefore = existed(fresh->gameObject());
        seen.position = fresh->transform().position();
        seen.velocity = fresh->rigidbody->velocity();
        seen.isRun = fresh->isRun;
        seen.ragdoll = fresh->_playerCharModelmodel && fresh->_playerCharModelmodel->enabledRig;
        seen.started = fresh->Id != Guid{};
        seen.sameId = fresh->Id == oldId;
        seen.particles = 0;
        fresh->gameObject()->ForEachComponentInChildren<ParticleSystem>(
            [&](ParticleSystem& p) { seen.particles += p.particleCount(); }, true);
        for (uint64_t& d : seen.nextDraws) d = Random::Global().NextBits();
        if (spares) {
            EXPECT_EQ(s.session->sparePlayerCount(), static_cast<size_t>(PlayerRespawn::kSparePlayers - 1));
            for (int i = 1; i < PlayerRespawn::kSparePlayers; ++i) s.DieAndComeBack();
            EXPECT_EQ(s.session->sparePlayerCount(), 0u);
            PlayerRunner* built = s.DieAndComeBack();
            EXPECT_FALSE(existed(built->gameObject())) << "with no spare left the runner is built";
            EXPECT_EQ(s.MainPlayers(), 1);
        }
        return seen;
    };
    Seen taken = race(true);
    Seen built = race(false);
    EXPECT_TRUE(taken.existedBefore) << "a spare made at the load";
    EXPECT_FALSE(built.existedBefore);
    for (const Seen* r : {&taken, &built}) {
        SCOPED_TRACE(r == &taken ? "spare" : "built");
        EXPECT_FALSE(r->isRun) << "waits for the next touch";
        EXPECT_FALSE(r->ragdoll);
        EXPECT_TRUE(r->started) << "it took a new identity";
        EXPECT_FALSE(r->sameId);
        EXPECT_LT(std::abs(r->velocity.z), 1.f) << "none of the old runner's speed";
    }
    EXPECT_EQ(taken.particles, built.particles) << "the effects of a new runner, none of a race it never ran";
    EXPECT_LT(glm::length(taken.position - built.position), 1e-3f) << "the same place";
    EXPECT_LT(glm::length(taken.velocity - built.velocity), 1e-4f);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(taken.nextDraws[i], built.nextDraws[i]) << "the game's random stream";
}

TEST(PlayerRespawn, RepeatedDeathsLeaveNoObjectsBehind) {
    Session s;
    auto objects = [&] { return s.w.eng.scenes().activeScene().objects().size(); };
    auto dieAndRespawn = [&] {
        PlayerRunner* p = s.session->currentPlayer.Get();
        ASSERT_NE(p, nullptr);
        s.panel->OnPointerDown({100.f, 100.f});
        s.w.eng.RunFrames(60);
        ASSERT_TRUE(p->Die());
        // The respawn after 2 s, then past the model's lifetime.
        s.w.eng.RunFrames(static_cast<int>((2.f + game::BaseRunner::kDetachedModelSeconds) * 60.f) + 30);
        ASSERT_NE(s.session->currentPlayer.Get(), p);
    };
    // The first deaths take the spare runners made at the load, each leaving one tree less.
    for (int i = 0; i <= PlayerRespawn::kSparePlayers; ++i) dieAndRespawn();
    const size_t settled = objects();
    for (int i = 0; i < 4; ++i) dieAndRespawn();
    EXPECT_EQ(objects(), settled);
    EXPECT_EQ(s.session->playerDeaths, 5 + PlayerRespawn::kSparePlayers);
}
