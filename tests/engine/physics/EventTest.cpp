// Trigger enter/stay/exit per pair, exact to the step; collision enter with its normal; the
// layer matrix blocking contacts, triggers and run-time layer changes.
#include <algorithm>

#include "PhysicsTestWorld.h"

namespace engine::test {
namespace {

class EventTest : public PhysicsTest {
protected:
    // A trigger slab spanning z 9..11 and a ball (radius 0.5) moving +z at 0.2 per step from z 0:
    // it first overlaps after step 43 (front at 9.1) and last overlaps after step 57 (back at 10.9).
    void MakeGate() {
        gate = Box("Gate", Vec3(0, 0, 10), Vec3(4, 4, 2), 0, true);
        gate->AddComponent<EventLog>()->log = &log;
        ball = Sphere("Ball", Vec3(0, 0, 0), 0.5f, true);
        ball->AddComponent<EventLog>()->log = &log;
        auto* rb = ball->GetComponent<Rigidbody>();
        rb->SetUseGravity(false);
        rb->SetVelocity(Vec3(0, 0, 10));
    }
    std::vector<std::string> Only(const std::string& who) const {
        std::vector<std::string> out;
        for (auto& l : log)
            if (l.find(" " + who + " ") != std::string::npos) out.push_back(l);
        return out;
    }
    std::vector<std::string> log;
    GameObject* gate = nullptr;
    GameObject* ball = nullptr;
};

TEST_F(EventTest, BodyPassingThroughTriggerGetsEnterStayExitOnExactSteps) {
    MakeGate();
    Step(70);
    std::vector<std::string> expected;
    expected.push_back("43 Gate enter Ball");
    for (int s = 44; s <= 57; ++s) expected.push_back(std::to_string(s) + " Gate stay Ball");
    expected.push_back("58 Gate exit Ball");
    EXPECT_EQ(Only("Gate"), expected);
    // The other side hears the same pair.
    auto b = Only("Ball");
    ASSERT_EQ(b.size(), expected.size());
    EXPECT_EQ(b.front(), "43 Ball enter Gate");
    EXPECT_EQ(b.back(), "58 Ball exit Gate");
}

TEST_F(EventTest, DisablingEitherSideMidOverlapExitsAtOnceAndReenablingEntersAgain) {
    MakeGate();
    Step(50);
    auto* sc = ball->GetComponent<SphereCollider>();
    log.clear();
    sc->SetEnabled(false);
    EXPECT_EQ(Only("Gate"), std::vector<std::string>{"50 Gate exit Ball"});
    Step(2);
    EXPECT_EQ(Only("Gate").size(), 1u) << "no stay while disabled";
    log.clear();
    sc->SetEnabled(true);
    Step();
    EXPECT_EQ(Only("Gate"), std::vector<std::string>{"53 Gate enter Ball"});
    log.clear();
    gate->GetComponent<BoxCollider>()->SetEnabled(false);
    EXPECT_EQ(Only("Ball"), std::vector<std::string>{"53 Ball exit Gate"});
}

TEST_F(EventTest, DestroyingOrDeactivatingMidOverlapExits) {
    MakeGate();
    Step(50);
    log.clear();
    Destroy(ball);
    Step();  // destroyed at the end of this frame
    EXPECT_EQ(Only("Gate"), (std::vector<std::string>{"51 Gate stay Ball", "51 Gate exit Ball"}));

    log.clear();
    GameObject* other = Sphere("Other", Vec3(0, 0, 10), 0.5f, true);
    other->GetComponent<Rigidbody>()->SetUseGravity(false);
    other->AddComponent<EventLog>()->log = &log;
    Step();
    EXPECT_EQ(Only("Other"), std::vector<std::string>{"52 Other enter Gate"});
    log.clear();
    gate->SetActive(false);
    // The deactivated side hears nothing; the other side gets its exit at once.
    EXPECT_EQ(log, std::vector<std::string>{"52 Other exit Gate"});
    Step(3);
    EXPECT_EQ(log.size(), 1u);
}

TEST_F(EventTest, TriggerOnChildOfBodyReportsToTheBodysObjectToo) {
    Box("GroundTrigger", Vec3(0, 0, 0), Vec3(10, 1, 10), 3, true);
    Box("Ground", Vec3(0, -1, 0), Vec3(10, 1, 10), 3);
    GameObject* runner = Sphere("Runner", Vec3(0, 3, 0), 0.5f, true);
    runner->AddComponent<EventLog>()->log = &log;
    GameObject* feet = GameObject::Create("Feet", &runner->transform());
    feet->transform().SetLocalPosition(Vec3(0, -0.5f, 0));
    feet->AddComponent<SphereCollider>()->SetIsTrigger(true);
    Step(60);
    ASSERT_FALSE(log.empty());
    // Runner's own solid sphere enters the static trigger, and so does its child trigger.
    int enters = static_cast<int>(std::count_if(log.begin(), log.end(), [](const std::string& s) {
        return s.find("Runner enter GroundTrigger") != std::string::npos;
    }));
    EXPECT_EQ(enters, 2);
    // Static trigger against static ground never reports; own colliders never trigger each other.
    for (auto& l : log) EXPECT_EQ(l.find("enter Feet"), std::string::npos) << l;
}

TEST_F(EventTest, CollisionEnterFiresOnceWithContactNormalAndOtherSide) {
    GameObject* ground = Box("Ground", Vec3(0, 0, 0), Vec3(20, 1, 20));
    auto* gl = ground->AddComponent<EventLog>();
    gl->log = &log;
    GameObject* ball = Sphere("Ball", Vec3(0, 3, 0), 0.5f, true);
    auto* bl = ball->AddComponent<EventLog>();
    bl->log = &log;
    Step(150);
    ASSERT_EQ(bl->collisions, 1);
    ASSERT_EQ(gl->collisions, 1);
    const Collision& c = bl->lastCollision;
    EXPECT_EQ(c.gameObject, ground);
    EXPECT_EQ(c.rigidbody, nullptr);
    EXPECT_EQ(c.collider, ground->GetComponent<BoxCollider>());
    ASSERT_GE(c.contactCount(), 1);
    EXPECT_NEAR(c.GetContact(0).normal.y, 1.f, 1e-3f);
    EXPECT_NEAR(c.GetContact(0).point.y, 0.5f, 0.05f);
    EXPECT_GT(c.relativeVelocity.y, 5.f);  // the ground "comes up" at the falling ball
    EXPECT_NEAR(gl->lastCollision.GetContact(0).normal.y, -1.f, 1e-3f);
    EXPECT_EQ(gl->lastCollision.rigidbody, ball->GetComponent<Rigidbody>());
}

// Contacts of a body's compound name the child collider that touched, not the body's first one.
TEST_F(EventTest, CollisionWithABodysChildNamesThatChild) {
    GameObject* ground = Box("Ground", Vec3(0, -0.5f, 0), Vec3(20, 1, 20));
    auto* gl = ground->AddComponent<EventLog>();
    gl->log = &log;
    GameObject* body = GameObject::Create("Body");
    body->transform().SetPosition(Vec3(0, 3, 0));
    body->AddComponent<BoxCollider>()->SetSize(Vec3(0.5f));  // stays 1.5 above the ground
    GameObject* foot = GameObject::Create("Foot", &body->transform());
    foot->transform().SetLocalPosition(Vec3(0.5f, -1.5f, 0));
    auto* footCollider = foot->AddComponent<SphereCollider>();
    footCollider->SetRadius(0.3f);
    body->AddComponent<Rigidbody>()->SetConstraints(RigidbodyConstraints::FreezeRotation);
    Step(100);
    ASSERT_EQ(gl->collisions, 1);
    EXPECT_EQ(gl->lastCollision.collider, footCollider);
    ASSERT_GE(gl->lastCollision.contactCount(), 1);
    EXPECT_EQ(gl->lastCollision.GetContact(0).otherCollider, footCollider);
    EXPECT_NEAR(gl->lastCollision.GetContact(0).point.x, 0.5f, 0.05f);
    EXPECT_NEAR(body->transform().position().y, 1.8f, 0.02f);  // resting on the foot
}

// A body held against a wall gets one collision enter; whether the contact still goes on is
// asked of the body, and the answer ends with the contact.
TEST_F(EventTest, ABodyListsWhatItTouchesUntilTheContactEnds) {
    GameObject* ground = Box("Ground", Vec3(0, -0.5f, 0), Vec3(40, 1, 40));
    GameObject* wall = Box("Wall", Vec3(0, 1, 3), Vec3(6, 2, 1));
    GameObject* r = GameObject::Create("Runner");
    r->transform().SetPosition(Vec3(0, 1, 0));
    r->AddComponent<CapsuleCollider>();
    auto* body = r->AddComponent<Rigidbody>();
    body->SetConstraints(RigidbodyConstraints::FreezeRotation);
    auto* el = r->AddComponent<EventLog>();
    el->log = &log;
    std::vector<Collider*> touching;
    Step(20);
    body->GetTouching(touching);
    EXPECT_EQ(touching, std::vector<Collider*>{ground->GetComponent<BoxCollider>()}) << "resting on the ground only";
    // Pressed into the wall step after step: one enter, and the wall listed every step.
    for (int i = 0; i < 60; ++i) {
        body->SetVelocity(Vec3(0, body->velocity().y, 6));
        Step();
        if (i < 30) continue;
        touching.clear();
        body->GetTouching(touching);
        ASSERT_EQ(std::count(touching.begin(), touching.end(), wall->GetComponent<BoxCollider>()), 1) << "step " << i;
    }
    EXPECT_LT(r->transform().position().z, 2.1f) << "held by the wall";
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const std::string& l) { return l.find("collide Wall") != std::string::npos; }),
              1)
        << "one enter for the whole press";
    // Away from the wall, off the ground: nothing is touched any more.
    body->SetUseGravity(false);
    body->MovePosition(Vec3(10, 5, -10));
    body->SetVelocity(Vec3(0.f));
    Step(2);
    touching.clear();
    body->GetTouching(touching);
    EXPECT_TRUE(touching.empty());
}

TEST_F(EventTest, ResizingACapsuleOnTheGroundDoesNotRepeatCollisionEnter) {
    GameObject* ground = Box("Ground", Vec3(0, 0, 0), Vec3(20, 1, 20));
    (void)ground;
    GameObject* r = GameObject::Create("Runner");
    r->transform().SetPosition(Vec3(0, 1.5f, 0));
    auto* cap = r->AddComponent<CapsuleCollider>();
    r->AddComponent<Rigidbody>()->SetConstraints(RigidbodyConstraints::FreezeRotation);
    auto* el = r->AddComponent<EventLog>();
    el->log = &log;
    Step(30);
    ASSERT_EQ(el->collisions, 1);
    cap->SetRadius(0.55f);
    Step(30);
    cap->SetRadius(0.5f);
    Step(30);
    EXPECT_EQ(el->collisions, 1);
}

TEST_F(EventTest, LayerMatrixBlocksContactsAndTriggers) {
    const int player = LayerMask::NameToLayer("Player");
    const int ghost = LayerMask::NameToLayer("Ghost");
    ASSERT_GE(player, 0);
    ASSERT_GE(ghost, 0);
    Physics::IgnoreLayerCollision(ghost, player);
    EXPECT_TRUE(Physics::GetIgnoreLayerCollision(player, ghost));
    Box("PlayerFloor", Vec3(0, 0, 0), Vec3(4, 1, 4), player);
    GameObject* zone = Box("Zone", Vec3(0, 0, 20), Vec3(4, 4, 4), player, true);
    zone->AddComponent<EventLog>()->log = &log;
    GameObject* g = Sphere("Ghosty", Vec3(0, 2, 0), 0.5f, true, ghost);
    GameObject* p = Sphere("Solid", Vec3(0, 2, 20), 0.5f, true, 0);
    p->GetComponent<Rigidbody>()->SetUseGravity(false);
    GameObject* q = Sphere("Passer", Vec3(0, 0, 20), 0.5f, true, ghost);
    q->GetComponent<Rigidbody>()->SetUseGravity(false);
    Step(40);
    EXPECT_LT(g->transform().position().y, -1.f) << "ghost falls through the player floor";
    // Only the Default-layer ball triggers the zone.
    EXPECT_EQ(Only("Zone").front(), "1 Zone enter Solid");
    for (auto& l : log) EXPECT_EQ(l.find("Passer"), std::string::npos) << l;
}

TEST_F(EventTest, ChangingALayerAtRunTimeRefiltersAtOnce) {
    const int player = LayerMask::NameToLayer("Player");
    const int ghost = LayerMask::NameToLayer("Ghost");
    Physics::IgnoreLayerCollision(ghost, player);
    Box("Floor", Vec3(0, 0, 0), Vec3(10, 1, 10), player);
    GameObject* zone = Box("Zone", Vec3(0, 1, 0), Vec3(4, 2, 4), player, true);
    zone->AddComponent<EventLog>()->log = &log;
    GameObject* ball = Sphere("Ball", Vec3(0, 1, 0), 0.5f, true, player);
    Step(30);
    ASSERT_NEAR(ball->transform().position().y, 1.f, 0.02f);
    ASSERT_FALSE(Only("Zone").empty());
    EXPECT_EQ(Only("Zone").front(), "1 Zone enter Ball");
    // Queries see the new layer at once.
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Vec3(0, 5, 0), Vec3(0, -1, 0), hit, 10.f, LayerMask(1u << player),
                                 QueryTriggerInteraction::Ignore));
    EXPECT_EQ(hit.gameObject(), ball);
    log.clear();
    ball->SetLayer(ghost);
    EXPECT_FALSE(Physics::Raycast(Vec3(0, 5, 0), Vec3(0, -1, 0), hit, 3.6f, LayerMask(1u << player),
                                  QueryTriggerInteraction::Ignore));
    Step();
    EXPECT_EQ(Only("Zone"), std::vector<std::string>{"31 Zone exit Ball"});
    Step(40);
    EXPECT_LT(ball->transform().position().y, -1.f) << "falls through the floor it no longer touches";
}

// A prop resting on the ground (a body with a trigger around it, inside a static trigger zone)
// falls asleep: its pairs must go on exactly as when it was awake, end when the zone is moved
// away, and an awake body passing through its trigger must enter and exit it.
TEST_F(EventTest, ASleepingBodysTriggerPairsGoOnAsWhenAwake) {
    Box("Ground", Vec3(0, 0, 0), Vec3(20, 1, 20));  // top at y = 0.5
    GameObject* zone = Box("Zone", Vec3(0, 1, 0), Vec3(6, 4, 6), 0, true);
    GameObject* prop = GameObject::Create("Prop");
    prop->transform().SetPosition(Vec3(0, 1.f, 0));
    auto* rb = prop->AddComponent<Rigidbody>();
    auto* reach = prop->AddComponent<SphereCollider>();
    reach->SetRadius(2.f);
    reach->SetIsTrigger(true);
    GameObject* solid = GameObject::Create("Solid", &prop->transform());
    solid->AddComponent<SphereCollider>()->SetRadius(0.5f);
    prop->AddComponent<EventLog>()->log = &log;
    // What one step reports for the prop, without the step number.
    auto stepEvents = [&] {
        log.clear();
        Step();
        std::vector<std::string> out;
        for (auto& l : Only("Prop")) out.push_back(l.substr(l.find(' ') + 1));
        std::sort(out.begin(), out.end());
        return out;
    };
    Step(30);
    ASSERT_FALSE(rb->IsSleeping());
    const std::vector<std::string> awake = stepEvents();
    ASSERT_EQ(awake, (std::vector<std::string>{"Prop stay Ground", "Prop stay Zone", "Prop stay Zone"}));
    Step(200);
    ASSERT_TRUE(rb->IsSleeping());
    for (int i = 0; i < 3; ++i) EXPECT_EQ(stepEvents(), awake) << "asleep, step " << i;

    // An awake ball passes over the prop through its trigger (above its solid core).
    GameObject* ball = Sphere("Ball", Vec3(-6, 2.6f, 0), 0.5f, true);
    auto* brb = ball->GetComponent<Rigidbody>();
    brb->SetUseGravity(false);
    brb->SetVelocity(Vec3(10, 0, 0));
    log.clear();
    Step(60);
    auto withBall = Only("Prop");
    auto count = [&](const std::string& what) {
        return std::count_if(withBall.begin(), withBall.end(),
                             [&](const std::string& l) { return l.find(what) != std::string::npos; });
    };
    EXPECT_EQ(count("Prop enter Ball"), 1);
    EXPECT_EQ(count("Prop exit Ball"), 1);
    EXPECT_GT(count("Prop stay Ball"), 3);
    EXPECT_EQ(count("Prop stay Zone"), 2 * 60) << "the zone pairs went on while the ball passed";
    EXPECT_TRUE(rb->IsSleeping()) << "a trigger touch does not wake the prop";

    // The zone moved away by hand: the prop's pairs with it end at the next step.
    zone->transform().SetPosition(Vec3(0, 1, 40));
    EXPECT_EQ(stepEvents(), (std::vector<std::string>{"Prop exit Zone", "Prop exit Zone", "Prop stay Ground"}));
    EXPECT_EQ(stepEvents(), (std::vector<std::string>{"Prop stay Ground"}));
}

// A stack settles and falls asleep: the step no longer looks at its contacts, yet what each box
// touches goes on as when awake, with no new enters; a ball landing on top wakes it and is one
// enter, and a box lifted off ends its contacts at once.
TEST_F(EventTest, ASleepingStackKeepsItsContactsUntilWokenAndSeparated) {
    Physics::SetGravity(Vec3(0, -30, 0));
    Box("Ground", Vec3(0, -0.5f, 0), Vec3(20, 1, 20));
    auto box = [&](const char* name, float y) {
        GameObject* go = Box(name, Vec3(0, y, 0), Vec3(1));
        go->AddComponent<Rigidbody>();
        go->AddComponent<EventLog>()->log = &log;
        return go;
    };
    GameObject* lower = box("Lower", 0.5f);
    GameObject* upper = box("Upper", 1.5f);
    auto* lowerBody = lower->GetComponent<Rigidbody>();
    auto* upperBody = upper->GetComponent<Rigidbody>();
    auto touching = [](Rigidbody* b) {
        std::vector<Collider*> out;
        b->GetTouching(out);
        std::vector<std::string> names;
        for (Collider* c : out) names.push_back(c->gameObject()->name);
        std::sort(names.begin(), names.end());
        return names;
    };
    auto enters = [&] {
        return std::count_if(log.begin(), log.end(), [](const std::string& l) { return l.find("collide") != l.npos; });
    };
    Step(200);
    ASSERT_TRUE(lowerBody->IsSleeping() && upperBody->IsSleeping());
    const auto lowerTouches = touching(lowerBody);
    ASSERT_EQ(lowerTouches, (std::vector<std::string>{"Ground", "Upper"}));
    ASSERT_EQ(touching(upperBody), std::vector<std::string>{"Lower"});
    const auto settled = enters();
    for (int i = 0; i < 30; ++i) {
        Step();
        ASSERT_EQ(touching(lowerBody), lowerTouches) << "asleep, step " << i;
        ASSERT_EQ(touching(upperBody), std::vector<std::string>{"Lower"}) << "asleep, step " << i;
    }
    EXPECT_EQ(enters(), settled) << "no enter while the stack sleeps";

    GameObject* ball = Sphere("Ball", Vec3(0, 4, 0), 0.4f, true);
    ball->AddComponent<EventLog>()->log = &log;
    log.clear();
    Step(40);
    auto count = [&](const std::string& what) {
        return std::count_if(log.begin(), log.end(), [&](const std::string& l) { return l.find(what) != l.npos; });
    };
    EXPECT_EQ(count("Upper collide Ball"), 1) << "the ball lands once";
    EXPECT_EQ(count("Upper collide Lower"), 0) << "the boxes' contact went on through the wake";
    EXPECT_EQ(count("Lower collide Ground"), 0);

    upperBody->SetUseGravity(false);
    upperBody->MovePosition(Vec3(0, 20, 0));
    Step();
    EXPECT_EQ(touching(lowerBody), std::vector<std::string>{"Ground"}) << "lifted off: the contact ends";
}

}  // namespace
}  // namespace engine::test
