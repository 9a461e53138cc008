// Bodies: resting height, queued velocity changes, drag, constraints, explosions, kinematic
// and teleported bodies, run-time capsule resizing, constant force, compounds.
#include "PhysicsTestWorld.h"

namespace engine::test {
namespace {

using BodyTest = PhysicsTest;

// An upright capsule body that cannot tip over. The height is the full one, round ends included,
// so a resting runner's centre lies half of it above the ground.
GameObject* Runner(Vec3 pos, float height, float radius) {
    GameObject* go = GameObject::Create("Runner");
    go->transform().SetPosition(pos);
    auto* cap = go->AddComponent<CapsuleCollider>();
    cap->SetHeight(height);
    cap->SetRadius(radius);
    auto* rb = go->AddComponent<Rigidbody>();
    rb->SetConstraints(RigidbodyConstraints::FreezeRotation);
    return go;
}

// The ground's top at 0.5 plus half of the height 2 gives the expected 1.5. The small offsets in x
// and z would show a capsule that slides or is pulled to the origin.
TEST_F(BodyTest, CapsuleWithFrozenRotationRestsOnBoxAtHalfItsHeight) {
    Box("Ground", Vec3(0, 0, 0), Vec3(20, 1, 20));  // top at y = 0.5
    GameObject* r = Runner(Vec3(0.3f, 4, -0.2f), 2.f, 0.5f);
    // 150 steps of 0.02 s are 3 s. The fall of 2.5 units takes about 0.7 s, and the rest is time
    // to settle.
    Step(150);
    EXPECT_NEAR(r->transform().position().y, 1.5f, 0.02f);
    EXPECT_NEAR(r->transform().position().x, 0.3f, 1e-3f);
    EXPECT_NEAR(glm::length(r->GetComponent<Rigidbody>()->velocity()), 0.f, 0.05f);
    // Frozen rotation: still upright.
    EXPECT_NEAR(glm::dot(r->transform().up(), math::kUp), 1.f, 1e-5f);
}

// Changes the shape of a live body again and again without recreating it. Each resting height is
// 0.5 for the ground plus half of the new height, and the solver has to find it from the pose the
// previous shape left.
TEST_F(BodyTest, ResizedCapsuleSettlesAtItsNewHeight) {
    Box("Ground", Vec3(0, 0, 0), Vec3(20, 1, 20));
    GameObject* r = Runner(Vec3(0, 1.5f, 0), 2.f, 0.5f);
    auto* cap = r->GetComponent<CapsuleCollider>();
    Step(50);
    ASSERT_NEAR(r->transform().position().y, 1.5f, 0.02f);
    cap->SetHeight(1.f);  // now a sphere of radius 0.5
    // Checked before any step, so the bounds must follow the new size at once.
    EXPECT_NEAR(cap->bounds().size().y, 1.f, 1e-3f);
    Step(80);
    EXPECT_NEAR(r->transform().position().y, 1.0f, 0.02f);
    // The capsule grows about its centre at 1.0, so its lower end starts at -0.5, inside the
    // ground. The contact has to push it up to 0.5 + 1.5 = 2.0.
    cap->SetHeight(3.f);
    Step(80);
    EXPECT_NEAR(r->transform().position().y, 2.0f, 0.02f);
    EXPECT_NEAR(cap->bounds().min().y, 0.5f, 0.02f);
    // The height 3 is still more than twice the radius, so the capsule gets wider, from 1 to 2,
    // while its resting height stays as it was.
    cap->SetRadius(1.f);
    Step(80);
    EXPECT_NEAR(cap->bounds().size().x, 2.f, 1e-3f);
    EXPECT_NEAR(r->transform().position().y, 2.0f, 0.02f);
}

// Queues a velocity change in every fixed step and records what the body reports.
class Pusher : public Component {
    ENGINE_COMPONENT(Pusher)
public:
    // Must be set before the first step, since FixedUpdate uses it unchecked.
    Rigidbody* rb = nullptr;
    std::vector<float> before, after;
    // Reads the velocity on both sides of AddForce in the same call, so the two lists show whether
    // the queued change leaks out before the simulation has run.
    void FixedUpdate() override {
        before.push_back(rb->velocity().x);
        rb->AddForce(Vec3(1, 0, 0), ForceMode::VelocityChange);
        after.push_back(rb->velocity().x);
    }
};

TEST_F(BodyTest, QueuedVelocityChangeIsInvisibleInItsStepAndPresentAfterIt) {
    GameObject* go = Sphere("Ball", Vec3(0, 10, 0), 0.5f, true);
    auto* rb = go->GetComponent<Rigidbody>();
    rb->SetUseGravity(false);
    auto* p = go->AddComponent<Pusher>();
    p->rb = rb;
    Step(4);
    ASSERT_EQ(p->before.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        // Before step i the body has taken i earlier pushes of 1, and the push queued in this step
        // must not show in either reading.
        EXPECT_FLOAT_EQ(p->before[i], static_cast<float>(i));
        EXPECT_FLOAT_EQ(p->after[i], static_cast<float>(i)) << "step " << i;
    }
    EXPECT_FLOAT_EQ(rb->velocity().x, 4.f);
    // Position moves with the velocity already updated in that step: 1, 2, 3 and 4 units/s for
    // 0.02 s each give 0.2. Using the old velocities would give 0.12.
    EXPECT_NEAR(go->transform().position().x, (1 + 2 + 3 + 4) * dt, 1e-5f);
}

// A change queued for a step the body then missed (its object switched off before the step, as
// a pooled runner is) belongs to that step: switched on again later, the body must not take it
// as a kick.
TEST_F(BodyTest, AChangeQueuedBeforeTheObjectWasSwitchedOffIsDropped) {
    GameObject* go = Sphere("Ball", Vec3(0, 10, 0), 0.5f, true);
    auto* rb = go->GetComponent<Rigidbody>();
    rb->SetUseGravity(false);
    Step();
    // A linear velocity change, a force and a turn are queued together, so each kind of pending
    // change has to be dropped. The two linear ones point in opposite directions but differ in
    // mode and size.
    rb->AddForce(Vec3(0, 0, -30), ForceMode::VelocityChange);
    rb->AddForce(Vec3(0, 0, 500), ForceMode::Force);
    rb->AddTorque(Vec3(0, 40, 0), ForceMode::VelocityChange);
    go->SetActive(false);
    Step(3);
    go->SetActive(true);
    Step();
    EXPECT_NEAR(glm::length(rb->velocity()), 0.f, 1e-5f);
    EXPECT_NEAR(glm::length(rb->angularVelocity()), 0.f, 1e-5f);
    EXPECT_NEAR(go->transform().position().z, 0.f, 1e-5f);
    // What is queued once it is back still acts.
    rb->AddForce(Vec3(0, 0, 2), ForceMode::VelocityChange);
    Step();
    EXPECT_NEAR(rb->velocity().z, 2.f, 1e-5f);
}

TEST_F(BodyTest, ImpulseForceAndAccelerationScaleAsTheirModesSay) {
    // With mass 4 and a step of 0.02 s: a velocity change gives 2, an impulse 2 / 4 = 0.5, an
    // acceleration 2 x 0.02 = 0.04 and a force 2 / 4 x 0.02 = 0.01. Two modes ignore the mass and
    // two leave out the time step.
    struct Case {
        ForceMode mode;
        float expected;  // velocity after one step for 2 units along x, mass 4
    } cases[] = {
        {ForceMode::VelocityChange, 2.f},
        {ForceMode::Impulse, 0.5f},
        {ForceMode::Acceleration, 2.f * dt},
        {ForceMode::Force, 0.5f * dt},
    };
    for (const Case& c : cases) {
        GameObject* go = Sphere("Ball", Vec3(0, 10, 0), 0.5f, true);
        auto* rb = go->GetComponent<Rigidbody>();
        rb->SetUseGravity(false);
        rb->SetMass(4.f);
        rb->AddForce(Vec3(2, 0, 0), c.mode);
        Step();
        EXPECT_NEAR(rb->velocity().x, c.expected, 1e-6f) << static_cast<int>(c.mode);
        // The next case puts its ball at the same place, so this one must be gone at once or the
        // two would push each other apart.
        DestroyImmediate(go);
    }
}

TEST_F(BodyTest, LinearDragDividesVelocityByOnePlusDragTimesStep) {
    // The large value tells the formulas apart. With drag 50 the factor is 1 / (1 + 50 x 0.02) =
    // 0.5, where a plain 1 - drag x dt would stop the body dead.
    for (float drag : {0.f, 0.5f, 2.f, 5.f, 50.f}) {
        GameObject* go = Sphere("Ball", Vec3(0, 10, 0), 0.5f, true);
        auto* rb = go->GetComponent<Rigidbody>();
        rb->SetUseGravity(false);
        rb->SetDrag(drag);
        rb->SetVelocity(Vec3(10, 0, -4));
        Step();
        float k = 1.f / (1.f + drag * dt);
        EXPECT_NEAR(rb->velocity().x, 10.f * k, 1e-4f) << "drag " << drag;
        EXPECT_NEAR(rb->velocity().z, -4.f * k, 1e-4f) << "drag " << drag;
        Step();
        // The second step applies the same factor to what the first one left: for drag 5 the speed
        // goes from 10 to 9.09 and then 8.26.
        EXPECT_NEAR(rb->velocity().x, 10.f * k * k, 1e-4f) << "drag " << drag;
        DestroyImmediate(go);
    }
}

TEST_F(BodyTest, DragActsAfterGravityInTheStep) {
    GameObject* go = Sphere("Ball", Vec3(0, 10, 0), 0.5f, true);
    auto* rb = go->GetComponent<Rigidbody>();
    rb->SetDrag(5.f);
    Step();
    // Gravity adds -0.1962 in the step and drag then divides it by 1.1, giving about -0.178. If
    // drag came first, it would act on a body at rest and leave the full -0.1962.
    EXPECT_NEAR(rb->velocity().y, -9.81f * dt / (1.f + 5.f * dt), 1e-5f);
}

TEST_F(BodyTest, FrozenPositionAxesHoldUnderImpulsesAndContacts) {
    using RC = RigidbodyConstraints;
    // The flags x, y and z say which axes the constraint must hold; the others are required to
    // move.
    struct Case {
        RC freeze;
        bool x, y, z;
    } cases[] = {
        {RC::FreezePositionX, true, false, false}, {RC::FreezePositionY, false, true, false},
        {RC::FreezePositionZ, false, false, true}, {RC::FreezePositionX | RC::FreezePositionZ, true, false, true},
        {RC::FreezePosition, true, true, true},    {RC::FreezeAll, true, true, true},
    };
    for (const Case& c : cases) {
        GameObject* ground = Box("Ground", Vec3(0, 0, 0), Vec3(20, 1, 20));
        // A tilted wedge under the ball pushes it sideways when it lands.
        GameObject* ramp = Box("Ramp", Vec3(0, 1, 0), Vec3(4, 0.5f, 4));
        ramp->transform().SetEulerAngles(Vec3(0, 0, 30));
        GameObject* go = Sphere("Ball", Vec3(0.5f, 3, 0.5f), 0.5f, true);
        auto* rb = go->GetComponent<Rigidbody>();
        rb->SetConstraints(c.freeze);
        Vec3 start = go->transform().position();
        // Contacts, direct impulses and explosions reach the body by different ways, and a frozen
        // axis has to resist them all, in each of the 40 steps.
        for (int i = 0; i < 40; ++i) {
            rb->AddForce(Vec3(3, 4, -5), ForceMode::Impulse);
            rb->AddExplosionForce(50.f, Vec3(0, 0, 0), 10.f, 0.f, ForceMode::Impulse);
            Step();
        }
        Vec3 p = go->transform().position();
        // A frozen axis must keep its value to within float rounding, so slow drift fails too. A
        // free axis must move by more than 0.1, which catches a constraint that freezes more than
        // it was asked to.
        auto check = [&](bool frozen, float now, float was, const char* axis) {
            if (frozen)
                EXPECT_FLOAT_EQ(now, was) << axis << " case " << static_cast<int>(c.freeze);
            else
                EXPECT_GT(std::abs(now - was), 0.1f) << axis << " case " << static_cast<int>(c.freeze);
        };
        check(c.x, p.x, start.x, "x");
        check(c.y, p.y, start.y, "y");
        check(c.z, p.z, start.z, "z");
        // The next case builds its own ground, ramp and ball in the same places.
        DestroyImmediate(go);
        DestroyImmediate(ramp);
        DestroyImmediate(ground);
    }
}

TEST_F(BodyTest, ExplosionPushesAwayFromCentreWithLinearFallOff) {
    Vec3 centre(0, 0, 0);
    const float radius = 4.f, strength = 10.f;
    // The speed is strength x (1 - distance / radius): 7.5 at distance 1, 5 at 2 and 2.5 at 3. The
    // diagonal point has length 2 after its scaling, so it must match the axis point at 2, and
    // beyond the radius nothing is pushed.
    struct Case {
        Vec3 pos;
        float expectedSpeed;
    } cases[] = {
        {Vec3(1, 0, 0), strength * (1 - 1 / radius)},
        {Vec3(0, 0, -2), strength * (1 - 2 / radius)},
        {Vec3(0, 3, 0), strength * (1 - 3 / radius)},
        {Vec3(2, 2, 2) * (1.f / std::sqrt(3.f)), strength * (1 - 2 / radius)},
        {Vec3(5, 0, 0), 0.f},  // beyond the radius
    };
    for (const Case& c : cases) {
        // The ball has a size of its own, yet the distance counts from its centre. At distance 1
        // its near surface is 0.8 away, which would give 8 instead of 7.5.
        GameObject* go = Sphere("Part", c.pos, 0.2f, true);
        auto* rb = go->GetComponent<Rigidbody>();
        rb->SetUseGravity(false);
        rb->AddExplosionForce(strength, centre, radius, 0.f, ForceMode::VelocityChange);
        Step();
        Vec3 v = rb->velocity();
        EXPECT_NEAR(glm::length(v), c.expectedSpeed, 1e-4f);
        // A body left at rest has no direction, and normalising a zero vector would give NaN.
        if (c.expectedSpeed > 0) {
            EXPECT_NEAR(glm::dot(glm::normalize(v), glm::normalize(c.pos - centre)), 1.f, 1e-5f);
        }
        DestroyImmediate(go);
    }
    // The upwards modifier lowers the apparent centre: a body level with it is pushed upward too.
    GameObject* go = Sphere("Part", Vec3(2, 0, 0), 0.2f, true);
    auto* rb = go->GetComponent<Rigidbody>();
    rb->SetUseGravity(false);
    rb->AddExplosionForce(strength, centre, radius, 1.f, ForceMode::VelocityChange);
    Step();
    EXPECT_GT(rb->velocity().y, 0.1f);
    // The modifier turns the push but must not weaken it: the fall-off still uses the true
    // distance, 2 of 4, so the speed stays 5.
    EXPECT_NEAR(glm::length(rb->velocity()), strength * 0.5f, 1e-4f);
}

TEST_F(BodyTest, GravityIsAProjectSettingAndCanBeOffPerBody) {
    GameObject* a = Sphere("A", Vec3(0, 10, 0), 0.5f, true);
    GameObject* b = Sphere("B", Vec3(5, 10, 0), 0.5f, true);
    b->GetComponent<Rigidbody>()->SetUseGravity(false);
    Step();
    EXPECT_NEAR(a->GetComponent<Rigidbody>()->velocity().y, -9.81f * dt, 1e-5f);
    // Exact zero: a body with gravity off must not receive even a rounding error from it.
    EXPECT_EQ(b->GetComponent<Rigidbody>()->velocity().y, 0.f);
    Physics::SetGravity(Vec3(0, -20, 0));
    EXPECT_EQ(Physics::gravity(), Vec3(0, -20, 0));
    Step();
    // The new gravity counts from the next step on, and the speed already gained stays: -0.1962 -
    // 0.4 = -0.5962.
    EXPECT_NEAR(a->GetComponent<Rigidbody>()->velocity().y, (-9.81f - 20.f) * dt, 1e-4f);
    EXPECT_EQ(b->GetComponent<Rigidbody>()->velocity().y, 0.f);
    b->GetComponent<Rigidbody>()->SetUseGravity(true);
    Step();
    // Turned on late, the body gets one step of the present gravity and nothing for the steps it
    // missed.
    EXPECT_NEAR(b->GetComponent<Rigidbody>()->velocity().y, -20.f * dt, 1e-5f);
}

// The transform is set while the simulation holds the body elsewhere. The new position must win
// over the old pose, and the body must find its contact with the ground there, 0.5 + 0.5 = 1 above
// zero.
TEST_F(BodyTest, MovingATransformTeleportsItsBody) {
    Box("Ground", Vec3(0, 0, 0), Vec3(100, 1, 100));
    GameObject* go = Sphere("Ball", Vec3(0, 1, 0), 0.5f, true);
    Step(20);
    go->transform().SetPosition(Vec3(30, 1, 30));
    Step(20);
    EXPECT_NEAR(go->transform().position().x, 30.f, 1e-3f);
    EXPECT_NEAR(go->transform().position().y, 1.f, 0.02f);
}

TEST_F(BodyTest, KinematicBodyFollowsItsTransformAndIgnoresForces) {
    GameObject* plat = Box("Platform", Vec3(0, 0, 0), Vec3(4, 0.5f, 4));
    auto* rb = plat->AddComponent<Rigidbody>();
    rb->SetIsKinematic(true);
    GameObject* ball = Sphere("Ball", Vec3(0, 2, 0), 0.5f, true);
    Step(60);
    EXPECT_NEAR(plat->transform().position().y, 0.f, 1e-6f);
    // The platform's top is at 0.25, and the ball's radius adds 0.5.
    EXPECT_NEAR(ball->transform().position().y, 0.75f, 0.02f);
    rb->AddForce(Vec3(0, 1000, 0), ForceMode::VelocityChange);
    // Moves 0.02 per step of 0.02 s, so the platform climbs at 1 unit/s and ends at 1.0. Small
    // moves let the contact carry the ball, which should end 1 higher, at 1.75.
    for (int i = 1; i <= 50; ++i) {
        plat->transform().SetPosition(Vec3(0, i * 0.02f, 0));
        Step();
    }
    EXPECT_NEAR(plat->transform().position().y, 1.f, 1e-6f);
    // The ball rode up on it.
    EXPECT_NEAR(ball->transform().position().y, 1.75f, 0.05f);
    // Dynamic again: it falls.
    rb->SetIsKinematic(false);
    Step(10);
    EXPECT_LT(plat->transform().position().y, 0.9f);
}

// A kinematic body left still sleeps like a resting one (a pile of crates waiting on the track,
// touching its neighbours and the zones around it, then costs nothing a step), yet a body
// landing on it or entering its trigger still meets it, and moving it wakes it to carry what
// rests on it.
TEST_F(BodyTest, AKinematicBodyThatHoldsStillSleepsAndMovingItWakesIt) {
    GameObject* plat = Box("Platform", Vec3(0, 0, 0), Vec3(4, 0.5f, 4));
    auto* rb = plat->AddComponent<Rigidbody>();
    rb->SetIsKinematic(true);
    // The platform ends at x = 2 and this box starts there, so the two share a face without
    // overlapping.
    GameObject* neighbour = Box("Neighbour", Vec3(4, 0, 0), Vec3(4, 0.5f, 4));  // touching it
    auto* nb = neighbour->AddComponent<Rigidbody>();
    nb->SetIsKinematic(true);
    // A trigger away from the platform, spanning 1 to 3 in y, with a kinematic body so that it can
    // fall asleep like the others.
    GameObject* zone = Box("Zone", Vec3(10, 2, 0), Vec3(2, 2, 2), 0, true);
    auto* zb = zone->AddComponent<Rigidbody>();
    zb->SetIsKinematic(true);
    std::vector<std::string> log;
    zone->AddComponent<EventLog>()->log = &log;
    Step(150);  // 3 s: still for longer than a resting body needs to fall asleep
    EXPECT_TRUE(rb->IsSleeping());
    EXPECT_TRUE(nb->IsSleeping());
    EXPECT_TRUE(zb->IsSleeping());

    GameObject* ball = Sphere("Ball", Vec3(0, 3, 0), 0.5f, true);
    // Starts above the zone, where there is no ground below, so it passes through and goes on
    // falling.
    GameObject* faller = Sphere("Faller", Vec3(10, 5, 0), 0.3f, true);
    Step(60);
    EXPECT_NEAR(ball->transform().position().y, 0.75f, 0.02f) << "lands on the sleeping platform";
    // The log is not cleared after the first 150 steps, so a count of one also shows that the
    // bodies at rest caused no enter event.
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const std::string& l) { return l.find(" enter ") != std::string::npos; }),
              1)
        << "the sleeping zone still sees a body fall in";
    EXPECT_LT(faller->transform().position().y, 0.f) << "a trigger does not hold it up";

    for (int i = 1; i <= 50; ++i) {
        plat->transform().SetPosition(Vec3(0, i * 0.02f, 0));
        Step();
        // Checked in every step, since a body that dozed off between moves would stop carrying the
        // ball.
        ASSERT_FALSE(rb->IsSleeping()) << "moving wakes it, step " << i;
    }
    EXPECT_NEAR(ball->transform().position().y, 1.75f, 0.05f) << "the ball rode up on it";
    // Only the moved body may wake. Waking what it touches would rouse a whole pile for one moving
    // crate.
    EXPECT_TRUE(nb->IsSleeping()) << "its still neighbour sleeps on";
}

TEST_F(BodyTest, ConstantForceIsAppliedEveryStep) {
    GameObject* go = Sphere("Balloon", Vec3(0, 10, 0), 0.5f, true);
    auto* rb = go->GetComponent<Rigidbody>();
    // With mass 2 the upward force 2 x 9.81 just balances the weight, and the sideways force of 2
    // gives an acceleration of 1.
    rb->SetMass(2.f);
    auto* cf = go->AddComponent<ConstantForce>();
    cf->force = Vec3(0, 2 * 9.81f, 0);               // cancels gravity
    cf->relativeForce = Vec3(2, 0, 0);               // 1 unit/s² along the local x
    go->transform().SetEulerAngles(Vec3(0, 90, 0));  // local x is world -z
    Step(50);
    EXPECT_NEAR(rb->velocity().y, 0.f, 1e-4f);
    // An acceleration of 1 over 50 steps of 0.02 s gives a speed of 1 along -z. Had the force been
    // applied in world axes, the speed would show up in x instead.
    EXPECT_NEAR(rb->velocity().z, -50 * dt, 1e-4f);
    cf->SetEnabled(false);
    // One step without the component must show a full step of gravity, so no force may linger from
    // the step before.
    Step();
    EXPECT_NEAR(rb->velocity().y, -9.81f * dt, 1e-4f);
}

// A body resting on the ground falls asleep even with a constant-force component at zero (a
// prop waiting to be knocked away); giving the component a force wakes it and moves it.
TEST_F(BodyTest, ZeroConstantForceLetsARestingBodySleepAndAForceWakesIt) {
    // The ball starts exactly at its resting height, 0.5 + 0.5, so nearly all of the wait counts
    // towards falling asleep.
    Box("Ground", Vec3(0, 0, 0), Vec3(20, 1, 20));
    GameObject* go = Sphere("Prop", Vec3(0, 1.f, 0), 0.5f, true);
    auto* rb = go->GetComponent<Rigidbody>();
    auto* cf = go->AddComponent<ConstantForce>();
    Step(200);  // 4 s: settled for longer than the 2 s a body needs to fall asleep
    EXPECT_TRUE(rb->IsSleeping());
    float restZ = go->transform().position().z;
    // The body is asleep at this point, so the force has to wake it as well as push it; a force
    // merely added to a sleeping body would leave it in place.
    cf->force = Vec3(0, 0, 5.f);
    Step(10);
    EXPECT_FALSE(rb->IsSleeping());
    EXPECT_GT(go->transform().position().z, restZ + 0.01f);
}

TEST_F(BodyTest, ChildCollidersJoinTheBodyAboveThem) {
    Box("Ground", Vec3(0, 0, 0), Vec3(40, 1, 40));
    GameObject* root = GameObject::Create("Car");
    root->transform().SetPosition(Vec3(0, 3, 0));
    auto* rb = root->AddComponent<Rigidbody>();
    // Keeps the wheel straight below the root. A free body balanced on one sphere could tip over
    // and change the height that is checked.
    rb->SetConstraints(RigidbodyConstraints::FreezeRotation);
    GameObject* wheel = GameObject::Create("Wheel", &root->transform());
    wheel->transform().SetLocalPosition(Vec3(0, -1, 0));
    // The wheel has no body of its own, so its collider has to find the one on its parent.
    auto* sc = wheel->AddComponent<SphereCollider>();
    sc->SetRadius(0.5f);
    Step(100);
    EXPECT_EQ(sc->attachedRigidbody(), rb);
    // The child sphere (1 below the root) rests on the ground: root at 0.5 + 0.5 + 1.
    EXPECT_NEAR(root->transform().position().y, 2.f, 0.02f);
    // The root has no collider, so a ray from above reaches the wheel. The hit must name the child
    // as collider and object but the parent's body as the body.
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Vec3(0, 10, 0), Vec3(0, -1, 0), hit));
    EXPECT_EQ(hit.collider, sc);
    EXPECT_EQ(hit.rigidbody(), rb);
    EXPECT_EQ(hit.gameObject(), wheel);
    // Unparented, the wheel becomes static and the car falls onto the ground.
    wheel->transform().SetParent(nullptr);
    Step(100);
    EXPECT_EQ(sc->attachedRigidbody(), nullptr);
    // Only an upper bound is checked: with the wheel gone the root has no collider of its own that
    // would set a resting height.
    EXPECT_LT(root->transform().position().y, 0.6f);
}

TEST_F(BodyTest, MeshColliderHoldsABodyAndIsRebuiltWhenSet) {
    GameObject* g = GameObject::Create("Terrain");
    auto* mc = g->AddComponent<MeshCollider>();
    PhysicsMesh quad;
    quad.vertices = {{-10, 0, -10}, {10, 0, -10}, {10, 0, 10}, {-10, 0, 10}};
    // Both triangles are wound to face up, the side that the ball lands on and that the normal
    // below is checked against.
    quad.indices = {0, 2, 1, 0, 3, 2};
    mc->SetMesh(quad);
    GameObject* ball = Sphere("Ball", Vec3(0, 2, 0), 0.5f, true);
    Step(60);
    EXPECT_NEAR(ball->transform().position().y, 0.5f, 0.02f);
    // Raises the same quad by 1 and hands it over again. A stale shape would still answer the ray
    // at height 0.
    for (auto& v : quad.vertices) v.y = 1.f;
    mc->SetMesh(quad);
    RaycastHit hit;
    // Cast at x = 3, z = 3, well clear of the ball at the origin, so that the mesh is what it
    // meets.
    ASSERT_TRUE(Physics::Raycast(Vec3(3, 5, 3), Vec3(0, -1, 0), hit));
    EXPECT_NEAR(hit.point.y, 1.f, 1e-4f);
    EXPECT_NEAR(hit.normal.y, 1.f, 1e-4f);
    EXPECT_NEAR(mc->bounds().max().y, 1.f, 0.05f);
}

TEST_F(BodyTest, DebugShapesListEveryColliderWithItsWorldPose) {
    Box("Ground", Vec3(0, -1, 0), Vec3(10, 2, 10));
    GameObject* r = Runner(Vec3(1, 5, 2), 2.f, 0.5f);
    // Scaling by 2 must reach the reported shape: the radius goes from 0.5 to 1 and the height
    // from 2 to 4.
    r->transform().SetLocalScale(Vec3(2.f));
    // No step has run, so the poses have to come from the transforms as they are now. The checks
    // below also rely on the list being in order of creation, with the ground first.
    auto shapes = Physics::DebugShapes();
    ASSERT_EQ(shapes.size(), 2u);
    EXPECT_EQ(shapes[0].kind, ColliderShapeKind::Box);
    // Half of the box's full size of 10, 2 and 10.
    EXPECT_EQ(shapes[0].halfExtents, Vec3(5, 1, 5));
    EXPECT_FALSE(shapes[0].hasBody);
    EXPECT_EQ(shapes[1].kind, ColliderShapeKind::Capsule);
    EXPECT_EQ(shapes[1].position, Vec3(1, 5, 2));
    EXPECT_FLOAT_EQ(shapes[1].radius, 1.f);
    EXPECT_FLOAT_EQ(shapes[1].height, 4.f);
    EXPECT_TRUE(shapes[1].hasBody);
}

}  // namespace
}  // namespace engine::test
