// Windows, loose piles, no-fly zones, the restart-button switch, the sleeping bystander and the
// rotation restart, on real physics with the race's gravity and the engine's clock.
#include <gtest/gtest.h>

#include "TrackTestWorld.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/ui/Button.h"
#include "game/track/BreakWindow.h"
#include "game/track/DestructableObjects.h"
#include "game/track/FixAnimDotPOs.h"
#include "game/track/LooseParts.h"
#include "game/track/PickupStats.h"
#include "game/track/PlayerNoFlyZone.h"
#include "game/track/SleepGuy.h"
#include "game/track/offResetButton.h"
#include "game/ui/MainScreen.h"
#include "game/visual/TweenAnimation.h"

using namespace tracktest;
using game::PickupStats;
using racetest::TestRunner;

namespace {

// Sets up track hazards in small scenes, sends a runner or a loose body into them or calls them
// directly, and checks the state they leave behind. WindowScene, PileScene and HudScene hold the
// shared set-ups, and a test or case builds its own, so bodies do not carry over; the PickupStats
// counters are static and are reset by the tests that read them. The usual order is build, Settle,
// move or push, then Steps, because contacts are handled in physics steps. This mass turns the
// window's impulse into the shard speed the tests expect.
constexpr float kShardMass = 2.f;

// A window with one pane and three shards at different distances from its middle, so that each
// shard should get its own sideways speed. The list of shards has the same order as partsWindow.
struct WindowScene {
    TrackWorld w;
    game::BreakWindow* window;
    GameObject* pane;
    std::vector<Rigidbody*> shards;
    explicit WindowScene(float z = 10.f) {
        w.RaceGravity();
        w.Ground(0.f, -50.f, 200.f);
        window = w.Trigger<game::BreakWindow>({0.f, 2.f, z}, 2.5f, "Window");
        pane = GameObject::Create("Pane", &window->transform());
        window->window = pane;
        for (float x : {-1.5f, 0.5f, 2.f}) {
            GameObject* s = GameObject::Create("Shard", &window->transform());
            s->SetLayer(LayerMask::NameToLayer("Ghost"));
            s->transform().SetLocalPosition({x, 1.f, 0.f});
            auto* body = s->AddComponent<Rigidbody>();
            body->SetMass(kShardMass);
            // An impulse cannot move a body frozen on all axes, so the break has to lift this
            // before it pushes; the first test checks that the constraints are gone.
            body->SetConstraints(RigidbodyConstraints::FreezeAll);
            s->AddComponent<BoxCollider>()->SetSize({0.5f, 0.5f, 0.05f});
            window->partsWindow.emplace_back(body);
            shards.push_back(body);
        }
    }
    // A runner standing in the window's trigger with the given body speed (no gravity, so the
    // speed holds until the pane breaks).
    template <class R>
    R* RunnerIn(float speedZ, const char* tag) {
        // The start is far from the trigger, so the runner enters only when MoveInto is called and
        // the test knows the step the wait begins.
        R* r = w.Runner<R>({0.f, 40.f, -30.f}, tag);
        r->rigidbody->SetUseGravity(false);
        r->rigidbody->SetVelocity({0.f, 0.f, speedZ});
        return r;
    }
    void MoveInto(game::BaseRunner* r) { r->rigidbody->MovePosition(window->transform().position()); }
};

// The player and a bot break the window with the same force, so both cases share the shard checks.
// They differ in the wait, the kick and the count in PickupStats.
TEST(BreakWindow, PlayerKicksAndBreaksAfterAFifthOfASecondWithTheShardImpulse) {
    struct Case {
        bool player;
        float wait;
    };
    for (Case c : {Case{true, game::BreakWindow::kPlayerWait}, Case{false, game::BreakWindow::kBotWait}}) {
        SCOPED_TRACE(c.player ? "player" : "bot");
        // The counters outlive the scene, so without this the bot case would still see the
        // player's break and fail its check for 0.
        PickupStats::Reset();
        WindowScene s;
        // The cast gives both branches one pointer type; PlayerRunner and TestRunner pointers have
        // no common type of their own for the conditional.
        game::BaseRunner* r = c.player
                                  ? static_cast<game::BaseRunner*>(s.RunnerIn<game::PlayerRunner>(0.f, "MainPlayer"))
                                  : s.RunnerIn<TestRunner>(0.f, "Bot");
        r->IsMainPlayer = c.player;
        auto* anim = r->gameObject()->AddComponent<game::PlayerAnimator>();
        r->playerAnimator = anim;
        s.w.Settle();
        const float speed = 30.f;
        s.MoveInto(r);
        int broke = -1;
        const float dt = s.w.eng.time().fixedDeltaTime;
        for (int i = 0; i < 40 && broke < 0; ++i) {
            r->rigidbody->SetVelocity({0.f, 0.f, 0.f});
            // Set again before each step, so the speed is known whichever step the break falls on.
            // It points up while the expected push is forward, so the check passes only if the
            // size of the velocity feeds the force, not its forward part.
            if (i > 0) r->rigidbody->SetVelocity({0.f, speed, 0.f});  // the speed at the break counts
            s.w.Steps(1);
            if (i == 0) {
                EXPECT_EQ(anim->kick(), c.player) << "only the player kicks";
            }
            if (s.window->isBreak) broke = i;
        }
        ASSERT_GE(broke, 0) << "the window broke";
        // The break is seen only at the end of a whole step and broke counts from zero, so the
        // measured time can be off by a step or so; the tolerance allows two and a half.
        EXPECT_NEAR(broke * dt, c.wait, 2.5f * dt);
        EXPECT_FALSE(s.pane->activeSelf()) << "the pane is hidden";
        EXPECT_EQ(PickupStats::Get(PickupStats::BreakWindow), c.player ? 1 : 0);
        s.w.Steps(1);
        for (Rigidbody* shard : s.shards) EXPECT_EQ(shard->constraints(), RigidbodyConstraints::None);
        // Impulse (-x (F + 100), 0, F + 100) on a body of kShardMass: the forward speed and the
        // outward speed per unit of local x.
        const float expected = (speed + 100.f) / kShardMass;
        // With speed 30 the forward speed is (30 + 100) / 2 = 65. Sideways it is -x times 65: 97.5
        // for the shard at -1.5, -32.5 for the one at 0.5 and -130 for the one at 2. Gravity
        // changes only y, which is not checked.
        for (size_t k = 0; k < s.shards.size(); ++k) {
            Vec3 v = s.shards[k]->velocity();
            // These offsets must stay the same, and in the same order, as those in the WindowScene
            // constructor, since k indexes both.
            float x0 = std::array{-1.5f, 0.5f, 2.f}[k];
            EXPECT_NEAR(v.z, expected, 0.05f * expected) << k;
            EXPECT_NEAR(v.x, -x0 * expected, 0.05f * expected + 0.5f) << k;
        }
    }
}

TEST(BreakWindow, BreaksOnceAndIgnoresLaterRunnersAndNonRunners) {
    PickupStats::Reset();
    WindowScene s;
    // Something on another layer (a prop) does nothing.
    GameObject* prop = GameObject::Create("Prop");
    prop->transform().SetPosition(s.window->transform().position());
    prop->AddComponent<Rigidbody>()->SetUseGravity(false);
    prop->AddComponent<SphereCollider>()->SetRadius(0.5f);
    // The prop overlaps the window's centre throughout, longer than the 20 steps that are enough
    // for the player below.
    s.w.Steps(30);
    EXPECT_FALSE(s.window->isBreak);
    // Removed so that the break that follows can come only from the runner.
    engine::Destroy(prop);
    auto* first = s.RunnerIn<game::PlayerRunner>(0.f, "MainPlayer");
    first->IsMainPlayer = true;
    s.w.Settle();
    s.MoveInto(first);
    s.w.Steps(20);
    ASSERT_TRUE(s.window->isBreak);
    Vec3 v0 = s.shards[0]->velocity();
    s.pane->SetActive(true);  // would be hidden again by a second break
    auto* second = s.RunnerIn<TestRunner>(0.f, "Bot");
    s.w.Settle();
    s.MoveInto(second);
    s.w.Steps(20);
    EXPECT_TRUE(s.pane->activeSelf()) << "a broken window does not break again";
    EXPECT_EQ(PickupStats::Get(PickupStats::BreakWindow), 1);
    // Calls the break directly, past the trigger. By the first test's formula a second impulse
    // would add (500 + 100) / 2 = 300 forward, far beyond the 30 allowed below.
    s.window->Break(500.f);
    EXPECT_TRUE(s.pane->activeSelf());
    EXPECT_LT(glm::length(s.shards[0]->velocity()), glm::length(v0) + 30.f) << "no second impulse";
}

// Six crates in two rows of three, held still as kinematic bodies until something hits them. The
// runner test uses this scene; the test at the track's edge builds a smaller pile of its own.
struct PileScene {
    TrackWorld w;
    game::DestructableObjects* pile;
    std::vector<Rigidbody*> parts;
    PileScene() {
        w.RaceGravity();
        w.Ground(0.f, -50.f, 200.f);
        GameObject* root = GameObject::Create("Pile");
        root->transform().SetPosition({0.f, 0.f, 20.f});
        for (int i = 0; i < 6; ++i) {
            GameObject* box = GameObject::Create("Crate", &root->transform());
            // The remainder picks the column and the whole-number division the row: crate 4 is at
            // x 0, y 1.8. The spacing of 1.2 leaves gaps of 0.1 between the 1.1 cubes, and the
            // lower row hangs 0.05 above the ground.
            box->transform().SetLocalPosition({(i % 3 - 1) * 1.2f, 0.6f + (i / 3) * 1.2f, 0.f});
            auto* body = box->AddComponent<Rigidbody>();
            body->SetIsKinematic(true);
            box->AddComponent<BoxCollider>()->SetSize(Vec3(1.1f));
            parts.push_back(body);
        }
        // Added after the crates, so all six are already children when the pile collects its
        // elements.
        pile = root->AddComponent<game::DestructableObjects>();
        pile->hitRadius = 10.f;
        pile->hitPower = 4000.f;
        w.Settle();
    }
};

TEST(DestructableObjects, StandsStillOnTheGroundThenBurstsAwayFromWhatHitsIt) {
    PickupStats::Reset();
    PileScene s;
    ASSERT_EQ(s.pile->elements.size(), s.parts.size()) << "every body among the children";
    std::vector<Vec3> rest;
    // Kept to compare positions exactly before the hit and to measure how far each crate has been
    // thrown after it.
    for (Rigidbody* b : s.parts) rest.push_back(b->transform().position());
    s.w.Steps(25);
    for (size_t k = 0; k < s.parts.size(); ++k) {
        EXPECT_TRUE(s.parts[k]->isKinematic()) << "the ground does not burst the pile";
        EXPECT_EQ(s.parts[k]->transform().position(), rest[k]);
    }
    // The player's runner comes in fast from behind, low.
    auto* r = s.w.Runner<TestRunner>({0.f, 1.2f, 12.f});
    r->IsMainPlayer = true;
    r->isSetOnGround = false;  // stays low, at the pile's height
    r->rigidbody->SetUseGravity(false);
    s.w.Settle();
    bool burst = false;
    for (int i = 0; i < 30 && !burst; ++i) {
        // Renewed every step so that nothing slows the approach. The crates' near faces are at z
        // 19.45, about 7.5 ahead of the runner's start.
        r->rigidbody->SetVelocity({0.f, 0.f, 40.f});
        s.w.Steps(1);
        burst = !s.parts[0]->isKinematic();
    }
    ASSERT_TRUE(burst) << "the hit burst the pile";
    for (Rigidbody* b : s.parts) EXPECT_FALSE(b->isKinematic());
    s.w.Steps(3);
    // A crate counts as thrown if it has moved forward by more than 0.2 or is faster than 3 in
    // whatever direction. Five of the six are enough, since one may be caught among the others.
    int away = 0;
    for (size_t k = 0; k < s.parts.size(); ++k)
        if (s.parts[k]->transform().position().z > rest[k].z + 0.2f || glm::length(s.parts[k]->velocity()) > 3.f)
            ++away;
    EXPECT_GE(away, 5) << "the parts are thrown";
    EXPECT_EQ(PickupStats::Get(PickupStats::DestructableObjects), 1);
    // A burst pile bursts again on every further hit, the player counted once.
    Vec3 v = s.parts[0]->velocity();
    GameObject* ball = GameObject::Create("Ball");
    // Placed just behind the crate's current position, since the burst has already moved it. For
    // an unturned crate the gap is 1.6 - 0.55 - 0.4 = 0.65, so the ball at speed 30 reaches it
    // within the few steps below.
    ball->transform().SetPosition(s.parts[0]->transform().position() + Vec3(0.f, 0.f, -1.6f));
    auto* bb = ball->AddComponent<Rigidbody>();
    bb->SetUseGravity(false);
    bb->SetVelocity({0.f, 0.f, 30.f});
    ball->AddComponent<SphereCollider>()->SetRadius(0.4f);
    s.w.Steps(6);
    EXPECT_GT(glm::length(s.parts[0]->velocity() - v), 1.f) << "hit again";
    // The ball is not the player, and the player's hit was counted before, so the counter stays at
    // 1.
    EXPECT_EQ(PickupStats::Get(PickupStats::DestructableObjects), 1);
}

// Bodies the physics world simulates in the test scene.
size_t SimulatedBodies(GameObject* any) { return PhysicsWorld::Of(*any->scene()).bodyCount(); }

// A pile on the right edge of the track bursts from its middle: the part thrown over the edge
// falls and is switched off once it is kFallOutDepth below the pile, the one thrown across the
// track lands, slides to rest and sleeps. Until the burst the parts are scenery, not bodies.
TEST(DestructableObjects, APartThrownOffTheTrackIsSwitchedOffAndOneOnItSettles) {
    TrackWorld w;
    w.RaceGravity();
    GameObject* ground = w.Ground(0.f, -50.f, 200.f);
    ground->transform().SetPosition(ground->transform().position() + Vec3(-7.f, 0.f, 0.f));  // x -17 to 3
    GameObject* root = GameObject::Create("Pile");
    root->transform().SetPosition({0.f, 0.f, 20.f});
    std::vector<Rigidbody*> parts;
    // The burst point is at x 0, between the two crates, so they are driven apart: the first
    // across the track, the second over the edge at 3. The second reaches to x 2.95, so it still
    // stands on the ground while waiting.
    for (float x : {-1.f, 2.4f}) {
        GameObject* box = GameObject::Create("Crate", &root->transform());
        box->transform().SetLocalPosition({x, 0.55f, 0.f});
        auto* body = box->AddComponent<Rigidbody>();
        body->SetIsKinematic(true);
        box->AddComponent<BoxCollider>()->SetSize(Vec3(1.1f));
        parts.push_back(body);
    }
    auto* pile = root->AddComponent<game::DestructableObjects>();
    pile->hitRadius = 10.f;
    // A tenth of the power in PileScene, so the first crate stays on the track and can come to
    // rest.
    pile->hitPower = 400.f;
    w.Settle();
    w.Steps(5);
    EXPECT_EQ(SimulatedBodies(root), 0u) << "a waiting pile is scenery";
    pile->Burst({0.f, 0.55f, 20.f});
    bool gone = false;
    for (int i = 0; i < 400 && !gone; ++i) {
        w.Steps(1);
        gone = !parts[1]->gameObject()->activeSelf();
        if (!gone) {
            // The pile stands at y 0, so the depth is measured from there. While the part is on it
            // may be at most 2 below the limit, which catches a switch-off that comes late; the
            // check after the loop catches one that comes early.
            ASSERT_GT(parts[1]->position().y, -game::loose_parts::kFallOutDepth - 2.f) << "step " << i;
        }
    }
    ASSERT_TRUE(gone) << "the part over the edge was switched off";
    EXPECT_LT(parts[1]->position().y, -game::loose_parts::kFallOutDepth + 0.5f) << "only once fallen that far";
    w.Steps(200);
    ASSERT_TRUE(parts[0]->gameObject()->activeSelf());
    EXPECT_NEAR(parts[0]->position().y, 0.55f, 0.05f) << "on the track";
    EXPECT_LT(parts[0]->position().x, -1.5f) << "thrown across it";
    EXPECT_TRUE(parts[0]->IsSleeping()) << "at rest";
    // The crate at rest still counts as a body although it sleeps; the one that was switched off
    // does not.
    EXPECT_EQ(SimulatedBodies(root), 1u);
}

// The shards of a window at the end of the track fly on past it and are switched off as they
// fall; the pane's shards stand as scenery until the break.
TEST(BreakWindow, ShardsThrownOffTheTrackAreSwitchedOffOnTheWayDown) {
    // Five short of the track's end at 200. The break at 30 sends the shards forward at 65, so
    // they pass the edge almost at once.
    WindowScene s(195.f);
    s.w.Settle();
    s.w.Steps(2);
    EXPECT_EQ(SimulatedBodies(s.pane), 0u) << "an unbroken window's shards are scenery";
    s.window->Break(30.f);
    s.w.Steps(3);
    // The pane is hidden by now and serves only to find the scene whose bodies are counted.
    EXPECT_EQ(SimulatedBodies(s.pane), s.shards.size());
    s.w.Steps(150);
    for (Rigidbody* shard : s.shards) {
        EXPECT_FALSE(shard->gameObject()->activeSelf());
        // The depth counts from the window's height of 2, not from the shards' own start at 3.
        EXPECT_LT(shard->position().y, 2.f - game::loose_parts::kFallOutDepth + 0.5f);
    }
    EXPECT_EQ(SimulatedBodies(s.pane), 0u);
}

TEST(PlayerNoFlyZone, AnAirborneRunnerIsLeftAloneUntilItLandsInsideAndReleasedOnExit) {
    TrackWorld w;
    w.RaceGravity();
    w.Ground(0.f, -50.f, 200.f);
    auto* zone = w.Trigger<game::PlayerNoFlyZone>({0.f, 5.f, 0.f}, 12.f, "NoFly");
    zone->active = true;
    zone->bridgeMode = true;
    zone->dragIncreaseMode = true;
    auto* r = w.Runner<TestRunner>({0.f, 9.f, 0.f}, "Bot");
    w.Settle();
    // Set after Settle, so that the steps run there cannot clear it before the zone first sees the
    // runner.
    r->inAir = true;  // dropped in from above: airborne as it enters
    w.Steps(1);
    EXPECT_FALSE(r->LockYVelocity) << "in the air: untouched";
    EXPECT_FALSE(r->isOnBridge);
    EXPECT_EQ(r->rigidbody->drag(), 0.f);
    int landedAt = -1;
    for (int i = 0; i < 120 && !r->LockYVelocity; ++i) {
        w.Steps(1);
        // Checked after the step, so a landing in the same step that locks the runner is still
        // recorded before the loop ends.
        if (!r->inAir && landedAt < 0) landedAt = i;
    }
    ASSERT_GE(landedAt, 0) << "the runner landed";
    EXPECT_TRUE(r->LockYVelocity) << "on the ground inside, the per-step rule applies";
    EXPECT_TRUE(r->isOnBridge);
    EXPECT_EQ(r->rigidbody->drag(), game::PlayerNoFlyZone::kDrag);
    // Out of the zone: all released.
    r->rigidbody->MovePosition({0.f, 1.5f, 60.f});
    w.Steps(3);
    EXPECT_FALSE(r->LockYVelocity);
    EXPECT_FALSE(r->isOnBridge);
    EXPECT_EQ(r->rigidbody->drag(), 0.f);
}

TEST(PlayerNoFlyZone, AnInactiveZoneDoesNothing) {
    TrackWorld w;
    w.RaceGravity();
    w.Ground(0.f, -50.f, 200.f);
    auto* zone = w.Trigger<game::PlayerNoFlyZone>({0.f, 2.f, 0.f}, 12.f, "NoFly");
    // The zone's active flag is left at its default. The bridge mode is on, so a zone that acted
    // would show it in isOnBridge.
    zone->bridgeMode = true;
    auto* r = w.Runner<TestRunner>({0.f, 1.5f, 0.f}, "Bot");
    w.Steps(20);
    // The runner stands on the ground, so the rule that spares airborne runners is not what keeps
    // it untouched here.
    EXPECT_FALSE(r->inAir);
    EXPECT_FALSE(r->LockYVelocity);
    EXPECT_FALSE(r->isOnBridge);
}

// A main screen with only its restart button, plus the ground for a runner. Each case builds a new
// one, so the button starts out usable.
struct HudScene {
    TrackWorld w;
    game::MainScreen* hud;
    engine::Button* restart;
    HudScene() {
        RegisterUiComponents();
        w.Ground(0.f, -50.f, 200.f);
        GameObject::Create("UI")->AddComponent<game::UIManager>();
        GameObject* root = GameObject::Create("HUD");
        // The root stays off until the button is assigned, so the screen does not become active
        // with an empty buttonRestart.
        root->SetActive(false);
        root->AddComponent<Canvas>();
        hud = root->AddComponent<game::MainScreen>();
        restart = GameObject::Create("Restart", &root->transform())->AddComponent<engine::Button>();
        hud->buttonRestart = restart;
        root->SetActive(true);
    }
};

TEST(offResetButton, TheLivePlayerSwitchesTheRestartButtonOffButNotADeadOneOrABot) {
    struct Case {
        const char* what;
        bool player, dead;
        const char* tag;
        bool off;
    };
    // Each of the last three cases misses one thing the first has: being alive, the MainPlayer
    // tag, or being a player at all. The untagged case shows that the runner's type alone is not
    // enough.
    for (Case c :
         {Case{"live player", true, false, "MainPlayer", true}, Case{"dead player", true, true, "MainPlayer", false},
          Case{"untagged player (left behind)", true, false, "Untagged", false},
          Case{"bot", false, false, "Bot", false}}) {
        SCOPED_TRACE(c.what);
        HudScene s;
        s.w.Trigger<game::offResetButton>({0.f, 2.f, 30.f}, 3.f, "ResetOff");
        game::BaseRunner* r =
            c.player ? static_cast<game::BaseRunner*>(s.w.Runner<game::PlayerRunner>({0.f, 1.5f, 0.f}, c.tag))
                     : s.w.Runner<TestRunner>({0.f, 1.5f, 0.f}, c.tag);
        r->isDead = c.dead;
        s.w.Settle();
        // Makes sure the button was on while the runner stood 30 away, so a change afterwards
        // comes from entering the trigger.
        ASSERT_TRUE(s.restart->interactable);
        r->rigidbody->MovePosition({0.f, 1.5f, 30.f});
        s.w.Steps(3);
        EXPECT_EQ(!s.restart->interactable, c.off);
    }
}

TEST(SleepGuy, TakesTheSleepingLookAndLiesOnTheGroundFoundByItsRay) {
    TrackWorld w;
    w.Ground(2.f, -50.f, 200.f);
    // A runner-layer body above the ground must not stop the ray: only the ground layer counts.
    GameObject* above = GameObject::Create("Roof");
    above->SetLayer(LayerMask::NameToLayer("Player"));
    above->transform().SetPosition({0.f, 20.f, 10.f});
    // Lies between the guy at 60 and the ground at 2. A ray that stopped here would leave him near
    // y 20.5.
    above->AddComponent<BoxCollider>()->SetSize(Vec3(4.f, 1.f, 4.f));
    // The two materials are empty and are compared as pointers, which is enough to tell which one
    // the model shows.
    auto sleep = std::make_shared<Material>();
    auto awake = std::make_shared<Material>();
    struct Case {
        Vec3 at;
        bool ground;
    };
    for (Case c : {Case{{0.f, 60.f, 10.f}, true}, Case{{0.f, 60.f, 500.f}, false}}) {
        GameObject* go = GameObject::Create("Guy");
        // Built switched off so that the materials and the model are set before the guy wakes. His
        // look and place are then checked right after activation, without a step.
        go->SetActive(false);
        go->transform().SetPosition(c.at);
        auto* model = GameObject::Create("Model", &go->transform())->AddComponent<MeshRenderer>();
        auto* guy = go->AddComponent<game::SleepGuy>();
        guy->sleep = sleep;
        guy->awake = awake;
        guy->_model = model;
        go->SetActive(true);
        EXPECT_EQ(model->sharedMaterial, sleep);
        Vec3 p = go->transform().position();
        if (c.ground) {
            EXPECT_NEAR(p.y, 2.f + game::SleepGuy::kHeightOverGround, 1e-3f);
        } else {
            EXPECT_EQ(p, c.at) << "no ground below: stays";
        }
        guy->awakeAndSetMat();
        EXPECT_EQ(model->sharedMaterial, awake);
    }
}

TEST(FixAnimDotPOs, RestartsTheRotationFromRestHalfARealSecondAfterShowing) {
    TrackWorld w;
    GameObject* go = GameObject::Create("Sign");
    GameObject* target = GameObject::Create("Board", &go->transform());
    // A turn away from rest, so that the jump back to 0 on showing can be seen.
    target->transform().SetLocalEulerAngles({0.f, 70.f, 0.f});
    auto* anim = go->AddComponent<game::TweenAnimation>();
    anim->target = &target->transform();
    anim->endValue = {0.f, 90.f, 0.f};
    // With this off, the animation does not start by itself, so the start seen below comes from
    // the fix component.
    anim->autoPlay = false;
    anim->duration = 1.f;
    go->SetActive(false);
    auto* fix = go->AddComponent<game::FixAnimDotPOs>();
    fix->anim = anim;
    go->SetActive(true);
    EXPECT_NEAR(target->transform().localEulerAngles().y, 0.f, 1e-3f) << "back to rest at once";
    const float dt = w.eng.time().fixedDeltaTime;
    int started = -1;
    for (int i = 0; i < 60 && started < 0; ++i) {
        w.Steps(1);
        // One is added because i counts from zero: a start seen after the first step is one step's
        // time after showing.
        if (anim->IsPlaying()) started = i + 1;
    }
    ASSERT_GT(started, 0);
    EXPECT_NEAR(started * dt, game::FixAnimDotPOs::kDelay, 2.5f * dt);
    // Long enough for the one-second turn to finish, so the board should stand at the end value of
    // 90.
    w.Steps(60);
    EXPECT_NEAR(target->transform().localEulerAngles().y, 90.f, 0.5f);
}

}  // namespace
