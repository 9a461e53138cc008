// Wind, knock-away props and coins on real physics with the engine's clock.
#include <gtest/gtest.h>

#include "TrackTestWorld.h"
#include "engine/physics/ConstantForce.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/RenderSystem.h"
#include "game/track/Coin.h"
#include "game/track/LocalTouchImpulse.h"
#include "game/track/LooseParts.h"
#include "game/track/PickupStats.h"
#include "game/track/TrackSpinner.h"
#include "game/track/WindZoneBonus.h"
#include "game/ui/MainScreen.h"
#include "game/ui/UIManager.h"

using namespace tracktest;
using game::BaseRunner;
using racetest::TestRunner;

namespace {

// A zone whose capsule (full height `height`) sits `lift` above the zone's origin.
game::WindZoneBonus* Wind(TrackWorld& w, Vec3 origin, float height, float centreAbove, float power = 10.f) {
    GameObject* go = GameObject::Create("Wind");
    go->transform().SetPosition(origin);
    auto* c = go->AddComponent<CapsuleCollider>();
    c->SetIsTrigger(true);
    c->SetHeight(height);
    c->SetRadius(4.f);
    // The centre is shifted inside the collider and not by moving the object, because the lift is
    // measured from the object's origin. A runner can therefore be in the zone and still far from
    // that origin.
    c->SetCenter({0.f, centreAbove, 0.f});
    auto* zone = go->AddComponent<game::WindZoneBonus>();
    zone->power = power;
    return zone;
}

TEST(WindZoneBonus, LiftFallsOffWithDistanceAndPushesDownBeyondTheFullHeight) {
    TrackWorld w;
    // The capsule spans y = 20 to 30, so the runner at 27 is inside it while being 27 units from
    // the origin, more than the full height of 10.
    auto* zone = Wind(w, {0.f, 0.f, 0.f}, 10.f, 25.f);
    auto* r = w.Runner<TestRunner>({0.f, 27.f, 0.f}, "Bot");
    // Turned off so that finding it on again later proves the zone did it.
    r->rigidbody->SetUseGravity(false);
    w.Steps(1);
    // Lift is (height - distance) × power: 60 upwards at distance 4, and -170, a push down, at 27.
    // Calling it directly checks the formula apart from the physics.
    EXPECT_NEAR(zone->Lift({0.f, 4.f, 0.f}).y, (10.f - 4.f) * 10.f, 1e-3f);
    EXPECT_NEAR(zone->Lift({0.f, 27.f, 0.f}).y, (10.f - 27.f) * 10.f, 1e-3f);
    // Inside the zone 27 units from its origin: gravity back on and pushed down on top of it.
    Vec3 v0 = r->rigidbody->velocity();
    w.Steps(2);
    EXPECT_TRUE(r->rigidbody->useGravity());
    float dt = w.eng.time().fixedDeltaTime;
    EXPECT_LT(r->rigidbody->velocity().y - v0.y, -30.f * dt * 1.5f) << "falls faster than under gravity alone";
}

TEST(WindZoneBonus, LiftsARunnerNearItsBase) {
    TrackWorld w;
    // Here the capsule spans y = 0 to 30, so the runner at 3 is near the base, where the lift is
    // strongest: (30 - 3) × 20 = 540.
    Wind(w, {0.f, 0.f, 0.f}, 30.f, 15.f, 20.f);
    auto* r = w.Runner<TestRunner>({0.f, 3.f, 0.f}, "Bot");
    w.Steps(10);
    EXPECT_GT(r->rigidbody->velocity().y, 0.f) << "rising: (30 − 3) × 20 per collider outweighs gravity";
}

// One runner and prop pairing: the runner's tag, the gap between them along z, and whether the
// prop should fly.
struct PropCase {
    const char* tag;
    float distance;
    bool knocks;
};

TEST(LocalTouchImpulse, RunnersKnockPropsOnlyFromWithinTheirReach) {
    // Each pair brackets a reach: the bot's lies between 60 and 70, the player's between 100 and
    // 125. The same prop is used throughout, so only the kind of runner and the gap decide.
    const PropCase cases[] = {
        {"Bot", 60.f, true}, {"Bot", 70.f, false}, {"MainPlayer", 100.f, true}, {"MainPlayer", 125.f, false}};
    for (const PropCase& c : cases) {
        // A new world for each case keeps an earlier prop or runner from touching this one.
        TrackWorld w;
        GameObject* prop = GameObject::Create("Cone");
        prop->transform().SetPosition({0.f, 50.f, c.distance});
        auto* body = prop->AddComponent<Rigidbody>();
        body->SetUseGravity(false);
        auto* sphere = prop->AddComponent<SphereCollider>();
        sphere->SetIsTrigger(true);
        // Larger than the longest gap of 125, so the trigger overlaps the runner in every case and
        // a refusal comes from the distance check alone.
        sphere->SetRadius(130.f);
        auto* cf = prop->AddComponent<ConstantForce>();
        auto* touch = prop->AddComponent<game::LocalTouchImpulse>();
        touch->force = 0.5f;
        // The tag goes through std::string because comparing two char pointers would compare
        // addresses. Both branches are cast to BaseRunner, as the conditional needs one common
        // type.
        BaseRunner* r = std::string(c.tag) == "Bot"
                            ? static_cast<BaseRunner*>(w.Runner<TestRunner>({0.f, 50.f, 0.f}, c.tag))
                            : static_cast<BaseRunner*>(w.Runner<game::PlayerRunner>({0.f, 50.f, 0.f}, c.tag));
        r->rigidbody->SetUseGravity(false);
        // At 20 units a second the ten steps close the gap by about 4, so the refused cases end
        // near 66 and 121 and must still be out of reach there.
        r->rigidbody->SetVelocity({0.f, 0.f, 20.f});
        w.Steps(10);  // the player's kick waits 0.1 s before the prop flies
        SCOPED_TRACE(std::string(c.tag) + " at " + std::to_string(c.distance));
        EXPECT_EQ(touch->_activate, c.knocks);
        EXPECT_EQ(sphere->enabled(), !c.knocks) << "the trigger goes off with the knock";
        EXPECT_EQ(prop->layer() == LayerMask::NameToLayer("RaceBonus"), c.knocks);
        if (c.knocks) {
            EXPECT_GT(body->velocity().z, 5.f) << "flies ahead of the runner";
            EXPECT_NEAR(glm::length(cf->force), 100.f, 1e-2f);
        } else {
            // Exactly zero is fair here: the prop has no gravity, so any speed at all would mean
            // it was pushed.
            EXPECT_FLOAT_EQ(glm::length(body->velocity()), 0.f);
        }
    }
}

TEST(LocalTouchImpulse, PropFarBehindThePlayerIsRemoved) {
    TrackWorld w;
    w.Ground(0.f, -50.f, 400.f);
    auto* player = w.Runner<game::PlayerRunner>({0.f, 1.f, 0.f});
    w.Session();
    GameObject* prop = GameObject::Create("Barrel");
    // Set high and to the side, and given neither body nor collider, so it stays put and the
    // player's distance is the only thing that changes.
    prop->transform().SetPosition({5.f, 50.f, 10.f});
    prop->AddComponent<game::LocalTouchImpulse>();
    Ref<GameObject> ref(prop);
    w.Steps(2);
    // The prop is at z = 10, so the player at 109 is 99 ahead and at 111 is 101 ahead. The two
    // checks pin the removal distance to between those values.
    player->transform().SetPosition({0.f, 7.f, 109.f});
    w.Steps(2);
    EXPECT_TRUE(ref) << "99 units behind stays";
    player->transform().SetPosition({0.f, 7.f, 111.f});
    w.Steps(2);
    EXPECT_FALSE(ref);
}

// A crate standing at the end of the track waits as scenery; knocked, it flies on past the end
// and is removed once it has fallen kFallOutDepth below where it stood, not before.
TEST(LocalTouchImpulse, APropKnockedOffTheTrackIsRemovedOnceFallenOffTheWorld) {
    TrackWorld w;
    w.RaceGravity();
    w.Ground(0.f, -50.f, 30.f);
    GameObject* prop = GameObject::Create("Crate");
    prop->transform().SetPosition({0.f, 0.f, 28.f});
    prop->AddComponent<Rigidbody>();
    auto* reach = prop->AddComponent<SphereCollider>();
    reach->SetIsTrigger(true);
    // The runner starts 18 units away, well outside this radius of 3.2, so the crate stays
    // untouched through the settling and the 30 steps that follow.
    reach->SetRadius(3.2f);
    reach->SetCenter({0.f, 1.f, 0.f});
    GameObject* solid = GameObject::Create("Solid", &prop->transform());
    solid->SetLayer(LayerMask::NameToLayer("RaceBonus"));
    auto* box = solid->AddComponent<BoxCollider>();
    box->SetSize(Vec3(1.8f));
    // Half the box's height of 1.8, which puts its underside at the crate's origin, level with the
    // ground.
    box->SetCenter({0.f, 0.9f, 0.f});
    prop->AddComponent<ConstantForce>();
    auto* touch = prop->AddComponent<game::LocalTouchImpulse>();
    touch->force = 3.f;
    auto* r = w.Runner<TestRunner>({0.f, 1.f, 10.f}, "Bot");
    r->isSetOnGround = false;  // stays low, at the crate's height
    r->rigidbody->SetUseGravity(false);
    w.Settle();
    w.Steps(30);
    // The crate has a Rigidbody of its own, so a count of one shows that its body is kept out of
    // the physics world until it is knocked.
    EXPECT_EQ(PhysicsWorld::Of(*prop->scene()).bodyCount(), 1u) << "only the runner is simulated";
    EXPECT_EQ(prop->transform().position(), Vec3(0.f, 0.f, 28.f));
    Ref<GameObject> ref(prop);
    float lowest = 0.f;
    for (int i = 0; i < 300 && ref; ++i) {
        // Set anew on every step, so hitting the crate cannot slow the runner or turn it aside.
        r->rigidbody->SetVelocity({0.f, 0.f, 20.f});
        w.Steps(1);
        // The step just run may have destroyed the crate, so the Ref is tested again before its
        // position is read.
        if (ref) lowest = std::min(lowest, prop->transform().position().y);
    }
    EXPECT_FALSE(ref) << "removed once off the world";
    // The height on the removal step itself is never seen, so the last one recorded can stop a
    // little short of the full depth. The 2 units allow for that.
    EXPECT_LT(lowest, 2.f - game::loose_parts::kFallOutDepth) << "it fell most of the way first";
    EXPECT_GT(lowest, -game::loose_parts::kFallOutDepth - 5.f) << "and no further";
}

TEST(Coin, GoesIntoTheCounterOnceAndFliesIntoThePlayer) {
    TrackWorld w;
    w.Ground(0.f, -50.f, 400.f);
    auto* player = w.Runner<game::PlayerRunner>({0.f, 1.f, 0.f});
    w.Session();
    GameObject::Create("UI")->AddComponent<game::UIManager>();
    auto* hud = GameObject::Create("HUD")->AddComponent<game::MainScreen>();
    w.Settle();
    player->_mainScreen = hud;
    // The counter is static and may hold coins from other tests in the same process, so the check
    // below compares against this value instead of 1.
    int before = game::PickupStats::Get(game::PickupStats::Coin);
    GameObject* coinObject = GameObject::Create("Coin");
    coinObject->transform().SetPosition(player->transform().position() + Vec3(0.f, 0.f, 1.f));
    auto* sphere = coinObject->AddComponent<SphereCollider>();
    sphere->SetIsTrigger(true);
    sphere->SetRadius(1.f);
    coinObject->AddComponent<game::Coin>()->sphere = sphere;
    Ref<GameObject> coin(coinObject);
    // Two steps are 0.04 s, long enough for the touch but well short of the 0.25 s flight, so the
    // coin is still there, now a child of the player.
    w.Steps(2);
    EXPECT_EQ(hud->countMoney, 1) << "both of the runner's colliders touch it, one coin counts";
    EXPECT_EQ(game::PickupStats::Get(game::PickupStats::Coin), before + 1);
    ASSERT_TRUE(coin);
    EXPECT_EQ(coin->transform().parent(), &player->transform());
    // Brings the time since the coin was placed to 0.34 s, past the end of the flight. The money
    // is checked again afterwards because arriving must not count the coin a second time.
    w.Steps(15);
    EXPECT_FALSE(coin) << "gone after its 0.25 s flight";
    EXPECT_EQ(hud->countMoney, 1);
}

TEST(Coin, BotsLeaveCoins) {
    TrackWorld w;
    auto* bot = w.Runner<TestRunner>({0.f, 20.f, 0.f}, "Bot");
    // Holds the bot at the coin's position for all three steps, so the coin is left alone in spite
    // of a lasting overlap.
    bot->rigidbody->SetUseGravity(false);
    GameObject* coinObject = GameObject::Create("Coin");
    coinObject->transform().SetPosition({0.f, 20.f, 0.f});
    auto* sphere = coinObject->AddComponent<SphereCollider>();
    sphere->SetIsTrigger(true);
    coinObject->AddComponent<game::Coin>()->sphere = sphere;
    w.Steps(3);
    EXPECT_TRUE(sphere->enabled());
    EXPECT_EQ(coinObject->transform().parent(), nullptr);
}

// A coin's model (nothing but meshes) is posed only while frames are drawn, and then exactly as
// a model with a collider on it, which spins all the time, is posed at the same moment; a model
// under a body keeps spinning headless too.
TEST(TrackSpinner, PosesAModelThatIsOnlyLookedAtOnlyWhileFramesAreDrawn) {
    TrackWorld w;
    struct Spun {
        Transform* model;
        Quat rest;
    };
    // Makes three otherwise equal spinners: kind 0 has neither collider nor body, kind 1 has a
    // collider on the model, and kind 2 has a body on the parent, kinematic so that it does not
    // fall.
    auto make = [](const char* name, Vec3 at, int kind) {
        GameObject* root = GameObject::Create(name);
        root->transform().SetPosition(at);
        if (kind == 2) root->AddComponent<Rigidbody>()->SetIsKinematic(true);
        GameObject* model = GameObject::Create("Model", &root->transform());
        // The tilt makes the resting rotation differ from identity, so a spinner that merely reset
        // the model would not pass as one that never moved it.
        model->transform().SetLocalRotation(math::Euler({10.f, 0.f, 0.f}));
        if (kind == 1) model->AddComponent<SphereCollider>()->SetRadius(0.5f);
        auto* spinner = model->AddComponent<game::TrackSpinner>();
        spinner->degreesPerSecond = 200.f;
        spinner->bobHeight = 0.15f;
        spinner->bobPerSecond = 0.8f;
        return Spun{&model->transform(), model->transform().localRotation()};
    };
    const Spun looked = make("Coin", {0.f, 1.3f, 10.f}, 0);
    const Spun solid = make("Solid", {3.f, 1.3f, 10.f}, 1);
    const Spun bodied = make("Bodied", {6.f, 1.3f, 10.f}, 2);
    // A renderer still live from elsewhere would have the first model posed too and spoil the
    // headless half of the test.
    ASSERT_FALSE(RenderSystem::AnyLive());
    // A third of a second at 200 degrees a second turns a model by about 67 degrees, far from a
    // full turn that would look like rest.
    w.eng.RunFrames(20, 1.f / 60.f);
    EXPECT_EQ(looked.model->localRotation(), looked.rest) << "headless: never moved";
    EXPECT_EQ(looked.model->localPosition(), Vec3(0.f));
    EXPECT_NE(solid.model->localRotation(), solid.rest);
    EXPECT_NE(bodied.model->localRotation(), bodied.rest);
    // The first model starts to move only now, 20 frames after the solid one. They can match
    // exactly only if the pose comes from the clock; a spin added up frame by frame would trail by
    // those 67 degrees.
    w.eng.AddSystem<RenderSystem>();
    ASSERT_TRUE(RenderSystem::AnyLive());
    for (int i = 0; i < 5; ++i) {
        w.eng.Frame(1.f / 60.f);
        EXPECT_EQ(looked.model->localRotation(), solid.model->localRotation()) << "frame " << i;
        EXPECT_EQ(looked.model->localPosition(), solid.model->localPosition()) << "frame " << i;
        EXPECT_NE(looked.model->localPosition(), Vec3(0.f)) << "it bobs";
    }
}

}  // namespace
