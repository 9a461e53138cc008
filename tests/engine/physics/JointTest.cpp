// Joints on a real Bullet world: anchors hold, limits hold, the two bodies do not collide, and
// the constraint goes away cleanly with either body or the joint.
#include <cmath>

#include "PhysicsTestWorld.h"
#include "engine/content/Content.h"
#include "engine/physics/CharacterJoint.h"
#include "engine/physics/FixedJoint.h"
#include "engine/physics/HingeJoint.h"

namespace engine::test {
namespace {

class JointTest : public PhysicsTest {
protected:
    GameObject* Ball(const std::string& name, Vec3 pos, bool kinematic = false) {
        GameObject* go = Sphere(name, pos, 0.2f, true);
        go->GetComponent<Rigidbody>()->SetIsKinematic(kinematic);
        return go;
    }
    template <class J>
    J* Link(GameObject* go, GameObject* connected, Vec3 anchorWorld) {
        auto* j = go->AddComponent<J>();
        if (connected) j->SetConnectedBody(connected->GetComponent<Rigidbody>());
        j->SetAnchor(go->transform().InverseTransformPoint(anchorWorld));
        return j;
    }
};

// Turn of q about a unit axis (the twist part), in degrees.
float TwistDegrees(Quat q, Vec3 axis) {
    float s = glm::dot(Vec3(q.x, q.y, q.z), axis);
    float a = 2.f * std::atan2(s, q.w);
    if (a > 3.14159265f) a -= 6.2831853f;
    if (a < -3.14159265f) a += 6.2831853f;
    return glm::degrees(a);
}

enum class Kind { Character, Hinge };

struct PendulumCase {
    const char* name;
    Kind kind;
};

class PendulumTest : public JointTest, public ::testing::WithParamInterface<PendulumCase> {};

// A double pendulum: the upper bob hangs from a fixed point in the world, the lower one from the
// upper bob. Both rods keep their length while the bobs swing under gravity.
TEST_P(PendulumTest, TwoBodyPendulumHoldsItsAnchorDistances) {
    const Vec3 pivot(0.f, 5.f, 0.f);
    GameObject* upper = Ball("Upper", Vec3(1.f, 5.f, 0.f));
    GameObject* lower = Ball("Lower", Vec3(2.f, 5.f, 0.f));
    Joint* top = nullptr;
    Joint* mid = nullptr;
    if (GetParam().kind == Kind::Hinge) {
        top = Link<HingeJoint>(upper, nullptr, pivot);
        mid = Link<HingeJoint>(lower, upper, Vec3(1.f, 5.f, 0.f));
        top->SetAxis(Vec3(0, 0, 1));
        mid->SetAxis(Vec3(0, 0, 1));
    } else {
        top = Link<CharacterJoint>(upper, nullptr, pivot);
        auto* cj = Link<CharacterJoint>(lower, upper, Vec3(1.f, 5.f, 0.f));
        cj->SetSwingLimits(120.f, 120.f);
        static_cast<CharacterJoint*>(top)->SetSwingLimits(120.f, 120.f);
        mid = cj;
    }
    Step();
    ASSERT_TRUE(top->isConnected());
    ASSERT_TRUE(mid->isConnected());
    float lowest = 5.f, worstTop = 0.f, worstMid = 0.f;
    for (int i = 0; i < 150; ++i) {
        Step();
        Vec3 u = upper->transform().position(), l = lower->transform().position();
        lowest = std::min(lowest, l.y);
        worstTop = std::max(worstTop, std::abs(glm::length(u - pivot) - 1.f));
        worstMid = std::max(worstMid, std::abs(glm::length(l - u) - 1.f));
    }
    EXPECT_LT(lowest, 3.8f) << "the pendulum did not swing down";
    EXPECT_LT(worstTop, 0.05f);
    EXPECT_LT(worstMid, 0.05f);
    if (GetParam().kind == Kind::Hinge) {
        // A hinge about z keeps the swing in its plane.
        EXPECT_NEAR(lower->transform().position().z, 0.f, 1e-3f);
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, PendulumTest,
                         ::testing::Values(PendulumCase{"Character", Kind::Character},
                                           PendulumCase{"Hinge", Kind::Hinge}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(JointTest, FixedJointHoldsTheRelativePose) {
    GameObject* base = Ball("Base", Vec3(0.f, 5.f, 0.f), true);
    GameObject* arm = Ball("Arm", Vec3(1.f, 5.f, 0.f));
    arm->transform().SetRotation(math::Euler(0, 30, 0));
    Link<FixedJoint>(arm, base, Vec3(0.f, 5.f, 0.f));
    Quat r0 = arm->transform().rotation();
    Step(50);
    EXPECT_LT(glm::length(arm->transform().position() - Vec3(1.f, 5.f, 0.f)), 0.03f);
    EXPECT_GT(std::abs(glm::dot(arm->transform().rotation(), r0)), 0.999f);
    // The weld follows the kinematic base.
    base->transform().SetPosition(Vec3(0.f, 5.f, 2.f));
    Step(30);
    EXPECT_LT(glm::length(arm->transform().position() - Vec3(1.f, 5.f, 2.f)), 0.05f);
}

struct LimitCase {
    const char* name;
    float spin;      // rad/s given about the axis each step
    float expected;  // degrees where the turn stops
};

class HingeLimitTest : public JointTest, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(HingeLimitTest, HingeStopsAtItsLimits) {
    Physics::SetGravity(Vec3(0.f));
    GameObject* door = Ball("Door", Vec3(0.f, 1.f, 0.f));
    auto* h = Link<HingeJoint>(door, nullptr, Vec3(0.f, 1.f, 0.f));
    h->SetAxis(Vec3(0, 1, 0));
    h->SetUseLimits(true);
    h->SetLimits({-20.f, 45.f});
    Quat r0 = door->transform().rotation();
    auto* rb = door->GetComponent<Rigidbody>();
    for (int i = 0; i < 60; ++i) {
        rb->SetAngularVelocity(Vec3(0.f, GetParam().spin, 0.f));
        Step();
    }
    rb->SetAngularVelocity(Vec3(0.f));
    Step(5);
    float turned = TwistDegrees(door->transform().rotation() * glm::inverse(r0), Vec3(0, 1, 0));
    EXPECT_NEAR(turned, GetParam().expected, 4.f);
    EXPECT_NEAR(h->angle(), turned, 1.f);
}

INSTANTIATE_TEST_SUITE_P(Limits, HingeLimitTest,
                         ::testing::Values(LimitCase{"Positive", 2.f, 45.f}, LimitCase{"Negative", -2.f, -20.f}),
                         [](const auto& info) { return std::string(info.param.name); });

class TwistLimitTest : public JointTest, public ::testing::WithParamInterface<LimitCase> {};

// Asymmetric twist range [-10, 50] about the joint axis (x here).
TEST_P(TwistLimitTest, CharacterJointStopsTwistAtItsLimits) {
    Physics::SetGravity(Vec3(0.f));
    GameObject* limb = Ball("Limb", Vec3(0.5f, 1.f, 0.f));
    auto* cj = Link<CharacterJoint>(limb, nullptr, Vec3(0.f, 1.f, 0.f));
    cj->SetAxis(Vec3(1, 0, 0));
    cj->SetTwistLimits(-10.f, 50.f);
    cj->SetSwingLimits(20.f, 20.f);
    Quat r0 = limb->transform().rotation();
    auto* rb = limb->GetComponent<Rigidbody>();
    for (int i = 0; i < 60; ++i) {
        rb->SetAngularVelocity(Vec3(GetParam().spin, 0.f, 0.f));
        Step();
    }
    rb->SetAngularVelocity(Vec3(0.f));
    Step(5);
    float turned = TwistDegrees(limb->transform().rotation() * glm::inverse(r0), Vec3(1, 0, 0));
    EXPECT_NEAR(turned, GetParam().expected, 5.f);
}

INSTANTIATE_TEST_SUITE_P(Limits, TwistLimitTest,
                         ::testing::Values(LimitCase{"Positive", 2.f, 50.f}, LimitCase{"Negative", -2.f, -10.f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(JointTest, SwingStaysInsideTheCone) {
    GameObject* limb = Ball("Limb", Vec3(1.f, 5.f, 0.f));
    auto* cj = Link<CharacterJoint>(limb, nullptr, Vec3(0.f, 5.f, 0.f));
    cj->SetAxis(Vec3(1, 0, 0));
    cj->SetSwingLimits(30.f, 30.f);
    Step(120);
    // Hanging from the side under gravity, the limb rests on the cone's edge: 30° below level.
    Vec3 d = glm::normalize(limb->transform().position() - Vec3(0.f, 5.f, 0.f));
    float below = glm::degrees(std::asin(-d.y));
    EXPECT_NEAR(below, 30.f, 4.f);
}

struct CollideCase {
    const char* name;
    bool enableCollision;
    bool pushedApart;
};

class JointCollisionTest : public JointTest, public ::testing::WithParamInterface<CollideCase> {};

// Two overlapping boxes on one joint: by default they do not touch, so nothing pushes them apart.
TEST_P(JointCollisionTest, BodiesOfOneJointCollideOnlyWhenAsked) {
    Physics::SetGravity(Vec3(0.f));
    GameObject* a = Box("A", Vec3(0.f, 1.f, 0.f), Vec3(1.f));
    a->AddComponent<Rigidbody>();
    GameObject* b = Box("B", Vec3(0.6f, 1.f, 0.f), Vec3(1.f));
    b->AddComponent<Rigidbody>();
    auto* j = Link<CharacterJoint>(b, a, Vec3(0.3f, 1.f, 0.f));
    j->SetEnableCollision(GetParam().enableCollision);
    // The point joint keeps the anchors together but would let the boxes turn apart; lock
    // everything to see the contact push alone.
    j->SetTwistLimits(0.f, 0.f);
    j->SetSwingLimits(0.f, 0.f);
    std::vector<std::string> log;
    auto* ev = a->AddComponent<EventLog>();
    ev->log = &log;
    Step(20);
    float moved = glm::length(a->transform().position() - Vec3(0.f, 1.f, 0.f)) +
                  glm::length(b->transform().position() - Vec3(0.6f, 1.f, 0.f));
    if (GetParam().pushedApart) {
        EXPECT_GT(ev->collisions, 0);
    } else {
        EXPECT_LT(moved, 1e-3f);
        EXPECT_EQ(ev->collisions, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Flags, JointCollisionTest,
                         ::testing::Values(CollideCase{"Default", false, false}, CollideCase{"Enabled", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Removing either body (destroyed or disabled) or the joint takes the constraint out; the
// survivor falls freely. ASan checks that no Bullet constraint is left pointing at a freed body.
TEST_F(JointTest, DestroyingOrDisablingEitherSideRemovesTheConstraint) {
    GameObject* pivot = Ball("Pivot", Vec3(0.f, 5.f, 0.f), true);
    GameObject* bob = Ball("Bob", Vec3(1.f, 5.f, 0.f));
    auto* j = Link<HingeJoint>(bob, pivot, Vec3(0.f, 5.f, 0.f));
    j->SetAxis(Vec3(0, 0, 1));
    Step(5);
    ASSERT_TRUE(j->isConnected());

    // Disabling the connected body frees the bob; enabling it again reconnects.
    pivot->GetComponent<Rigidbody>()->SetEnabled(false);
    EXPECT_FALSE(j->isConnected());
    pivot->GetComponent<Rigidbody>()->SetEnabled(true);
    EXPECT_TRUE(j->isConnected());

    j->SetEnabled(false);
    EXPECT_FALSE(j->isConnected());
    j->SetEnabled(true);
    EXPECT_TRUE(j->isConnected());

    float y0 = bob->transform().position().y;
    Destroy(pivot);
    Step();  // destroyed at the end of this frame
    EXPECT_FALSE(j->isConnected());
    Step(30);
    // Free fall for 0.6 s drops about 1.8 m: far beyond the 1 m rod.
    EXPECT_LT(bob->transform().position().y, y0 - 1.2f);
    // A destroyed connected body does not turn the joint into a joint to the world.
    EXPECT_FALSE(j->isConnected());
}

TEST_F(JointTest, DestroyingTheJointsOwnBodyMidStepIsClean) {
    GameObject* a = Ball("A", Vec3(0.f, 5.f, 0.f));
    GameObject* b = Ball("B", Vec3(1.f, 5.f, 0.f));
    GameObject* c = Ball("C", Vec3(2.f, 5.f, 0.f));
    Link<CharacterJoint>(b, a, Vec3(0.5f, 5.f, 0.f));
    auto* jc = Link<CharacterJoint>(c, b, Vec3(1.5f, 5.f, 0.f));
    Step(3);
    // Only the Rigidbody goes: its joint stays, disconnected.
    eng.DestroyImmediate(b->GetComponent<Rigidbody>());
    EXPECT_FALSE(jc->isConnected());
    Step(3);
    Destroy(c);
    Destroy(a);
    Step(3);
    EXPECT_EQ(PhysicsWorld::Of(*b->scene()).bodyCount(), 0u);
}

// A kinematic chain (animated) switched to dynamic keeps its pose: the joints' rest pose is the
// pose they were built in, so nothing snaps.
TEST_F(JointTest, KinematicToDynamicSwitchKeepsThePose) {
    std::vector<GameObject*> chain;
    for (int i = 0; i < 4; ++i) {
        GameObject* go = Ball("Part" + std::to_string(i), Vec3(0.f, 5.f - 0.5f * static_cast<float>(i), 0.f), true);
        go->transform().SetRotation(math::Euler(10.f * static_cast<float>(i), 25.f * static_cast<float>(i), 0.f));
        if (i > 0) {
            auto* cj = Link<CharacterJoint>(go, chain.back(), Vec3(0.f, 5.25f - 0.5f * static_cast<float>(i), 0.f));
            cj->SetAxis(Vec3(0, -1, 0));
        }
        chain.push_back(go);
    }
    Step(3);
    // The animation carries the whole chain along (relative pose unchanged).
    for (GameObject* go : chain) go->transform().SetPosition(go->transform().position() + Vec3(0.f, 0.f, 3.f));
    Step();
    std::vector<Vec3> pos;
    std::vector<Quat> rot;
    for (GameObject* go : chain) {
        pos.push_back(go->transform().position());
        rot.push_back(go->transform().rotation());
        go->GetComponent<Rigidbody>()->SetIsKinematic(false);
    }
    // Hold the top still so only the switch itself could move the rest.
    chain[0]->GetComponent<Rigidbody>()->SetIsKinematic(true);
    Step();
    for (size_t i = 0; i < chain.size(); ++i) {
        EXPECT_LT(glm::length(chain[i]->transform().position() - pos[i]), 0.01f) << chain[i]->name;
        EXPECT_GT(std::abs(glm::dot(chain[i]->transform().rotation(), rot[i])), 0.9995f) << chain[i]->name;
    }
    for (size_t i = 0; i < chain.size(); ++i) EXPECT_FALSE(chain[i]->GetComponent<Rigidbody>()->isKinematic() && i > 0);
}

TEST_F(JointTest, ContentBindsJointSettingsAndReportsBadLimits) {
    RegisterPhysicsComponents();
    Content::Get().Clear();
    const Json ok = Json::parse(R"({
      "name": "Arm",
      "components": [ { "type": "Rigidbody", "isKinematic": true }, { "type": "SphereCollider" } ],
      "children": [ { "name": "Fore", "position": [0, -1, 0],
        "components": [ { "type": "Rigidbody" }, { "type": "SphereCollider" },
          { "type": "HingeJoint", "connectedBody": "", "anchor": [0, 0.5, 0], "axis": [1, 0, 0],
            "useLimits": true, "limits": { "min": -5, "max": 120 } } ] },
        { "name": "Hand", "position": [0, -2, 0],
        "components": [ { "type": "Rigidbody" }, { "type": "SphereCollider" },
          { "type": "CharacterJoint", "connectedBody": "Fore", "swingAxis": [0, 0, 1], "lowTwistLimit": -30,
            "highTwistLimit": 10, "swing1Limit": 15, "swing2Limit": 25, "enableCollision": true } ] } ]
    })");
    ASSERT_TRUE(Content::Get().AddTemplate("Arm", ok).ok());
    GameObject* arm = Instantiate(TemplateRef{"Arm"}, Vec3(0.f, 3.f, 0.f), Quat(1, 0, 0, 0));
    ASSERT_NE(arm, nullptr);
    auto* h = arm->transform().Find("Fore")->gameObject()->GetComponent<HingeJoint>();
    auto* c = arm->transform().Find("Hand")->gameObject()->GetComponent<CharacterJoint>();
    ASSERT_TRUE(h && c);
    EXPECT_EQ(h->connectedBody(), arm->GetComponent<Rigidbody>());
    EXPECT_TRUE(h->useLimits());
    EXPECT_FLOAT_EQ(h->limits().max, 120.f);
    EXPECT_EQ(c->connectedBody(), h->body());
    EXPECT_FLOAT_EQ(c->lowTwistLimit(), -30.f);
    EXPECT_FLOAT_EQ(c->swing2Limit(), 25.f);
    EXPECT_TRUE(c->enableCollision());
    Step();
    EXPECT_TRUE(h->isConnected());
    EXPECT_TRUE(c->isConnected());

    Log::SetQuiet(true);
    const Json bad = Json::parse(R"({ "name": "Bad", "components": [ { "type": "Rigidbody" },
      { "type": "CharacterJoint", "lowTwistLimit": 40, "highTwistLimit": 10 } ] })");
    auto errors = Content::Get().AddTemplate("Bad", bad);
    Log::SetQuiet(false);
    EXPECT_FALSE(errors.ok());
    EXPECT_NE(errors.Joined().find("lowTwistLimit"), std::string::npos) << errors.Joined();
    Content::Get().Clear();
}

}  // namespace
}  // namespace engine::test
