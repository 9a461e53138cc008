// Bodies drawn between fixed steps in a real Bullet world: a 60 Hz frame clock over the 50 Hz
// step draws even motion while the transforms (what gameplay and queries read) keep the true step
// poses, and teleports, resets and new parents draw no pose between the old place and the new.
#include <cmath>

#include "PhysicsTestWorld.h"
#include "engine/core/DrawnPose.h"

namespace engine::test {
namespace {

constexpr float kFrame = 1.f / 60.f;

class DrawnPoseTest : public PhysicsTest {
protected:
    DrawnPoseTest() { DrawnPose::SetEnabled(true); }
    ~DrawnPoseTest() override { DrawnPose::SetEnabled(true); }

    // A free sphere (no gravity, no drag) moving at `velocity` and turning at `spin` rad/s.
    Rigidbody* Mover(Vec3 at, Vec3 velocity, Vec3 spin, bool interpolate) {
        GameObject* go = Sphere("Mover", at, 0.5f, true);
        auto* body = go->GetComponent<Rigidbody>();
        body->SetUseGravity(false);
        body->SetAngularDrag(0.f);
        body->SetVelocity(velocity);
        body->SetAngularVelocity(spin);
        if (interpolate) body->SetInterpolation(RigidbodyInterpolation::Interpolate);
        return body;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) eng.Frame(kFrame);
    }
};

float AngleBetween(Quat a, Quat b) {
    float d = std::fabs(glm::dot(glm::normalize(a), glm::normalize(b)));
    return 2.f * std::acos(std::min(1.f, d));
}

TEST_F(DrawnPoseTest, ConstantMotionIsDrawnInEqualStepsEveryFrameAtSixtyHertzOverFiftyHertzSteps) {
    const Vec3 v(0.f, 0.f, 10.f), w(0.f, 1.5f, 0.f);
    for (bool interpolate : {true, false}) {
        SCOPED_TRACE(interpolate ? "interpolated" : "not interpolated");
        Rigidbody* body = Mover({0.f, 0.f, 0.f}, v, w, interpolate);
        Transform& t = body->transform();
        Frames(6);  // two steps' poses exist
        Vec3 lastPos = DrawnPose::Position(t);
        Quat lastRot = DrawnPose::Rotation(t);
        int repeated = 0, uneven = 0;
        for (int i = 0; i < 60; ++i) {
            Frames(1);
            Vec3 p = DrawnPose::Position(t);
            Quat q = DrawnPose::Rotation(t);
            float moved = p.z - lastPos.z, turned = AngleBetween(lastRot, q);
            if (moved < 1e-6f) ++repeated;
            if (std::fabs(moved - v.z * kFrame) > 1e-3f || std::fabs(turned - w.y * kFrame) > 1e-3f) ++uneven;
            EXPECT_NEAR(p.x, 0.f, 1e-6f);
            lastPos = p;
            lastRot = q;
        }
        if (interpolate) {
            EXPECT_EQ(repeated, 0);
            EXPECT_EQ(uneven, 0) << "each frame advances a sixtieth of a second of motion";
        } else {
            // Five steps over six frames: every sixth frame shows the pose of the frame before.
            EXPECT_EQ(repeated, 10);
            EXPECT_GT(uneven, 0);
        }
        DestroyImmediate(body->gameObject());
    }
}

TEST_F(DrawnPoseTest, TransformsKeepTheTrueStepPoseAndWhatHangsBelowIsDrawnCarried) {
    Rigidbody* drawn = Mover({0.f, 0.f, 0.f}, {3.f, 0.f, 10.f}, {0.f, 2.f, 0.f}, true);
    Rigidbody* plain = Mover({0.f, 0.f, 0.f}, {3.f, 0.f, 10.f}, {0.f, 2.f, 0.f}, false);
    plain->gameObject()->SetLayer(2);  // the two spheres do not meet
    Physics::IgnoreLayerCollision(0, 2);
    GameObject* label = GameObject::Create("Label", &drawn->transform());
    label->transform().SetLocalPosition({0.f, 2.f, 1.f});
    int between = 0;
    for (int i = 0; i < 30; ++i) {
        Frames(1);
        // Gameplay, queries and every component read these: bit for bit the uninterpolated body.
        ASSERT_EQ(drawn->transform().position(), plain->transform().position()) << "frame " << i;
        ASSERT_EQ(drawn->transform().rotation(), plain->transform().rotation()) << "frame " << i;
        Vec3 d = DrawnPose::Position(drawn->transform());
        Quat q = DrawnPose::Rotation(drawn->transform());
        if (glm::length(d - drawn->transform().position()) > 1e-3f) ++between;
        // The child keeps its place on the drawn body.
        Vec3 expected = d + q * Vec3(0.f, 2.f, 1.f);
        EXPECT_LT(glm::length(DrawnPose::Position(label->transform()) - expected), 1e-4f);
        Mat4 m = DrawnPose::Matrix(label->transform());
        EXPECT_LT(glm::length(Vec3(m[3]) - expected), 1e-4f);
        // The uninterpolated body is drawn where it is.
        EXPECT_EQ(DrawnPose::Position(plain->transform()), plain->transform().position());
    }
    EXPECT_GT(between, 20) << "most frames fall between two steps";
    EXPECT_NEAR(DrawnPose::Fraction(), static_cast<float>(Time::State().fixedAccumulator / dt), 1e-6f);
}

// Moves the body far ahead at a chosen fixed step or frame, each way a game does it.
enum class Jump { UpdateSetPosition, FixedMovePosition, FixedSetPositionAndReset, FixedNewParent };

class Jumper : public Component {
    ENGINE_COMPONENT(Jumper)
public:
    Jump how = Jump::UpdateSetPosition;
    int atStep = 0;
    Transform* newParent = nullptr;
    bool done = false;
    void FixedUpdate() override {
        if (done || Time::State().fixedStepCount < static_cast<uint64_t>(atStep)) return;
        auto* body = GetComponent<Rigidbody>();
        switch (how) {
            case Jump::UpdateSetPosition:
                return;
            case Jump::FixedMovePosition:
                body->MovePosition(transform().position() + Vec3(0.f, 0.f, 100.f));
                break;
            case Jump::FixedSetPositionAndReset:
                transform().SetPosition(transform().position() + Vec3(0.f, 0.f, 100.f));
                body->ResetInterpolation();
                break;
            case Jump::FixedNewParent:
                transform().SetParent(newParent, false);  // keeps the local pose: the world pose jumps
                break;
        }
        done = true;
    }
    void Update() override {
        if (done || how != Jump::UpdateSetPosition || Time::State().fixedStepCount < static_cast<uint64_t>(atStep))
            return;
        transform().SetPosition(transform().position() + Vec3(0.f, 0.f, 100.f));
        done = true;
    }
};

TEST_F(DrawnPoseTest, TeleportsResetsAndNewParentsDrawNoPoseBetweenTheOldPlaceAndTheNew) {
    GameObject* far = GameObject::Create("Far");
    far->transform().SetPosition({0.f, 0.f, 100.f});
    for (Jump how :
         {Jump::UpdateSetPosition, Jump::FixedMovePosition, Jump::FixedSetPositionAndReset, Jump::FixedNewParent}) {
        SCOPED_TRACE(static_cast<int>(how));
        Rigidbody* body = Mover({0.f, 0.f, 0.f}, {0.f, 0.f, 10.f}, {0.f, 0.f, 0.f}, true);
        auto* jumper = body->gameObject()->AddComponent<Jumper>();
        jumper->how = how;
        jumper->newParent = &far->transform();
        jumper->atStep = static_cast<int>(Time::State().fixedStepCount) + 12;
        float lastBefore = 0.f;
        int after = 0;
        for (int i = 0; i < 40; ++i) {
            Frames(1);
            float z = DrawnPose::Position(body->transform()).z;
            if (!jumper->done) {
                lastBefore = z;
                continue;
            }
            ++after;
            // Ten units a second from about z = 2.4: the old place is below 10, the new one past 100.
            EXPECT_GT(z, 100.f) << "frame " << after << " after the jump drew z = " << z;
        }
        EXPECT_LT(lastBefore, 10.f);
        EXPECT_GT(after, 10);
        DestroyImmediate(body->gameObject());
    }
}

TEST_F(DrawnPoseTest, CountedUsersAndTheSwitch) {
    Rigidbody* body = Mover({0.f, 0.f, 0.f}, {0.f, 0.f, 10.f}, {0.f, 0.f, 0.f}, true);
    Transform& t = body->transform();
    const size_t before = DrawnPose::count();
    DrawnPose::Add(t);  // a camera following it
    body->SetInterpolation(RigidbodyInterpolation::None);
    EXPECT_TRUE(DrawnPose::IsInterpolated(t)) << "the camera still asks for it";
    DrawnPose::Remove(t);
    EXPECT_FALSE(DrawnPose::IsInterpolated(t));
    EXPECT_EQ(DrawnPose::count(), before - 1);
    body->SetInterpolation(RigidbodyInterpolation::Interpolate);
    Frames(7);
    ASSERT_GT(DrawnPose::Fraction(), 0.f);
    EXPECT_NE(DrawnPose::Position(t), t.position());
    DrawnPose::SetEnabled(false);
    EXPECT_EQ(DrawnPose::Position(t), t.position()) << "switched off, everything is drawn where it is";
    DrawnPose::SetEnabled(true);
    body->SetEnabled(false);
    EXPECT_FALSE(DrawnPose::IsInterpolated(t)) << "a disabled body is not drawn between steps";
    body->SetEnabled(true);
    EXPECT_TRUE(DrawnPose::IsInterpolated(t));
    DestroyImmediate(body->gameObject());
    EXPECT_EQ(DrawnPose::count(), before - 1);
}

}  // namespace
}  // namespace engine::test
