/*
 * Fixes the rotation conventions, the conversion between local and world poses, what reparenting
 * changes, and how the angle helpers wrap and round. Rotations are mostly compared by the
 * directions they turn, because different angle triples can describe the same rotation. Tests that
 * create objects build an Engine first and keep it for their whole scope.
 */
#include <gtest/gtest.h>

#include "engine/core/Engine.h"

using namespace engine;

namespace {
// Compares per axis with a tolerance, since the trigonometry leaves rounding errors such as a tiny
// value in place of 0.
void ExpectVec(Vec3 a, Vec3 b, float tol = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}
}  // namespace

TEST(Transform, HeadingConvention) {
    // A heading of +90 degrees turns forward (+z) toward +x; positive x pitches down.
    ExpectVec(math::Euler(0, 90, 0) * math::kForward, {1, 0, 0});
    ExpectVec(math::Euler(90, 0, 0) * math::kForward, {0, -1, 0});
    // Positive z rolls right toward up.
    ExpectVec(math::Euler(0, 0, 90) * math::kRight, {0, 1, 0});
}

TEST(Transform, EulerRoundTrip) {
    for (Vec3 e : {Vec3(10, 20, 30), Vec3(350, 5, 0), Vec3(0, 270, 45), Vec3(80, 190, 300)}) {
        Vec3 back = math::ToEuler(math::Euler(e));
        // A pitch of 350 may come back as -10. Forward and up together determine the rotation, so
        // comparing both accepts such equivalents.
        ExpectVec(math::Euler(back) * math::kForward, math::Euler(e) * math::kForward);
        ExpectVec(math::Euler(back) * math::kUp, math::Euler(e) * math::kUp);
    }
    // For small angles like these the very same triple is expected back.
    ExpectVec(math::ToEuler(math::Euler(10, 20, 30)), {10, 20, 30});
}

TEST(Transform, WorldPoseThroughParents) {
    Engine eng;
    GameObject* parent = GameObject::Create("parent");
    parent->transform().SetPosition({10, 0, 0});
    parent->transform().SetRotation(math::Euler(0, 90, 0));
    parent->transform().SetLocalScale(Vec3(2.f));
    GameObject* child = GameObject::Create("child", &parent->transform());
    child->transform().SetLocalPosition({0, 0, 1});
    // Scale, then rotation, then position: (0, 0, 1) doubles to (0, 0, 2), the heading of 90 turns
    // it to (2, 0, 0), and the parent's position makes it (12, 0, 0).
    ExpectVec(child->transform().position(), {12, 0, 0});
    ExpectVec(child->transform().forward(), {1, 0, 0});
    ExpectVec(parent->transform().InverseTransformPoint({12, 0, 0}), {0, 0, 1});
    child->transform().SetPosition({10, 4, 0});
    // The way back: (10, 4, 0) less the parent's position is (0, 4, 0), the heading leaves y
    // alone, and halving gives 2.
    ExpectVec(child->transform().localPosition(), {0, 2, 0});
}

TEST(Transform, SetParentKeepsOrResetsTheWorldPose) {
    Engine eng;
    GameObject* a = GameObject::Create("a");
    a->transform().SetPosition({5, 0, 0});
    GameObject* b = GameObject::Create("b");
    b->transform().SetPosition({1, 2, 3});
    b->transform().SetParent(&a->transform(), true);
    ExpectVec(b->transform().position(), {1, 2, 3});
    // Keeping the world pose rewrites the local one: 1 - 5 = -4.
    ExpectVec(b->transform().localPosition(), {-4, 2, 3});
    GameObject* c = GameObject::Create("c");
    c->transform().SetPosition({1, 2, 3});
    c->transform().SetParent(&a->transform(), false);
    ExpectVec(c->transform().localPosition(), {1, 2, 3});
    // With false the local position stays and the world one moves: 1 + 5 = 6.
    ExpectVec(c->transform().position(), {6, 2, 3});
    EXPECT_EQ(a->transform().Find("b"), &b->transform());
    EXPECT_EQ(a->transform().Find("missing"), nullptr);
}

TEST(Transform, ReparentingUnderAnInactiveParentDeactivates) {
    Engine eng;
    GameObject* off = GameObject::Create("off");
    off->SetActive(false);
    GameObject* x = GameObject::Create("x");
    x->transform().SetParent(&off->transform());
    // SetActive was never called on x: its state in the hierarchy follows the parent and recovers
    // once it is a root again.
    EXPECT_FALSE(x->activeInHierarchy());
    x->transform().SetParent(nullptr);
    EXPECT_TRUE(x->activeInHierarchy());
}

TEST(Transform, AngleHelpers) {
    EXPECT_FLOAT_EQ(math::DeltaAngle(359.f, 1.f), 2.f);
    EXPECT_FLOAT_EQ(math::DeltaAngle(1.f, 359.f), -2.f);
    // The shortest turn wraps at 360, so 359 to 1 is 2, not -358; exactly half a turn comes out
    // positive.
    EXPECT_FLOAT_EQ(math::DeltaAngle(0.f, 180.f), 180.f);
    // Ties go to the even neighbour: 36.5 falls to 36 while 37.5 rises to 38.
    EXPECT_EQ(math::RoundToInt(36.5f), 36);
    EXPECT_EQ(math::RoundToInt(37.5f), 38);
    EXPECT_EQ(math::RoundToInt(-0.5f), 0);
}
