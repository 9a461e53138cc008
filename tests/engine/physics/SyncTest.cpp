// The sync before a query or step visits only what moved: a changed transform queues the
// colliders and bodies on it and below it (through objects without physics, after reparenting),
// and a query with nothing changed since the last one visits nothing.
#include "PhysicsTestWorld.h"
#include "engine/physics/internal/WorldImpl.h"

namespace engine::test {
namespace {

class SyncTest : public PhysicsTest {
protected:
    SyncTest() {
        for (int i = 0; i < 200; ++i) Box("Static" + std::to_string(i), Vec3(i * 3.f, -10, 0), Vec3(1, 1, 1));
        Step(2);
        Physics::SyncTransforms();
    }
    PhysicsWorld::Impl& impl() { return PhysicsWorld::Of(eng.scenes().activeScene()).impl(); }
    // The object the downward ray at (x, 5, z) hits first, or "".
    std::string Below(float x, float z) {
        RaycastHit hit;
        if (!Physics::Raycast(Vec3(x, 5, z), Vec3(0, -1, 0), hit)) return "";
        return hit.collider->gameObject()->name;
    }
};

TEST_F(SyncTest, MovedTransformsAreSyncedAndNothingElseIsVisited) {
    // A collider two levels below objects without any physics.
    GameObject* root = GameObject::Create("Root");
    GameObject* mid = GameObject::Create("Mid", &root->transform());
    GameObject* leaf = Box("Leaf", Vec3(0, 0, 20), Vec3(1, 1, 1));
    leaf->transform().SetParent(&mid->transform());
    EXPECT_EQ(Below(0, 20), "Leaf");

    // Nothing changed since the last query: nothing is looked at again.
    impl().syncVisits = 12345;
    EXPECT_EQ(Below(0, 20), "Leaf");
    EXPECT_EQ(impl().syncVisits, 12345u);

    // Moving the grandparent moves the collider; the sync looks at it alone.
    root->transform().SetPosition(Vec3(100, 0, 0));
    EXPECT_EQ(Below(0, 20), "");
    EXPECT_EQ(impl().syncVisits, 1u);
    EXPECT_EQ(Below(100, 20), "Leaf");

    // Under a new parent, moving the new parent moves it; the old one no longer does.
    GameObject* other = GameObject::Create("Other");
    mid->transform().SetParent(&other->transform());
    Physics::SyncTransforms();
    other->transform().SetPosition(Vec3(0, 0, 40));
    EXPECT_EQ(Below(100, 60), "Leaf");
    impl().syncVisits = 12345;
    root->transform().SetPosition(Vec3(-50, 0, 0));
    Physics::SyncTransforms();
    EXPECT_EQ(impl().syncVisits, 12345u);
    EXPECT_EQ(Below(100, 60), "Leaf");

    // A moved transform destroyed before the next sync is simply gone.
    other->transform().SetPosition(Vec3(0, 0, 80));
    DestroyImmediate(other);
    EXPECT_EQ(Below(100, 100), "");
    EXPECT_EQ(Below(100, 60), "");
}

TEST_F(SyncTest, ShapeAndLayerChangesAloneAreSynced) {
    GameObject* box = Box("Changing", Vec3(0, 0, 20), Vec3(1, 1, 1));
    EXPECT_EQ(Below(1.5f, 20), "");
    box->GetComponent<BoxCollider>()->SetSize(Vec3(4, 1, 1));
    EXPECT_EQ(Below(1.5f, 20), "Changing");
    EXPECT_EQ(impl().syncVisits, 1u);
    box->SetLayer(5);
    RaycastHit hit;
    EXPECT_FALSE(Physics::Raycast(Vec3(1.5f, 5, 20), Vec3(0, -1, 0), hit, Physics::Infinity, LayerMask(1u << 0)));
    EXPECT_TRUE(Physics::Raycast(Vec3(1.5f, 5, 20), Vec3(0, -1, 0), hit, Physics::Infinity, LayerMask(1u << 5)));
}

// Answers cast under one query version hold while it stays: moves of things no query sees
// (a body with nothing solid on it, an object without physics) keep it; a collider's move, a
// shape change and a step change it.
TEST_F(SyncTest, QueryVersionChangesExactlyWhenAQueryCouldAnswerDifferently) {
    GameObject* box = Box("Mover", Vec3(0, 0, 20), Vec3(1, 1, 1));
    GameObject* bare = GameObject::Create("BareBody");
    bare->AddComponent<Rigidbody>()->SetIsKinematic(true);
    GameObject* plain = GameObject::Create("Plain");
    uint64_t v = Physics::QueryVersion();
    EXPECT_EQ(Physics::QueryVersion(), v);
    bare->transform().SetPosition(Vec3(5, 5, 5));
    plain->transform().SetPosition(Vec3(1, 2, 3));
    EXPECT_EQ(Physics::QueryVersion(), v);
    box->transform().SetPosition(Vec3(0, 0, 21));
    uint64_t moved = Physics::QueryVersion();
    EXPECT_NE(moved, v);
    box->GetComponent<BoxCollider>()->SetSize(Vec3(2, 1, 1));
    uint64_t resized = Physics::QueryVersion();
    EXPECT_NE(resized, moved);
    Step();
    EXPECT_NE(Physics::QueryVersion(), resized);
}

// A kinematic body with nothing on it that could touch anything (a switched-off ragdoll's limb
// riding on an animated bone) is out of the Bullet world: its moves cost no sync at all, and
// whatever brings it back (a collider switched on, the body made dynamic) finds it where its
// transform is by then, not where it was parked.
TEST_F(SyncTest, ParkedBodyCostsNothingWhileMovedAndComesBackWhereItIsNow) {
    Physics::SetGravity(Vec3(0, -30, 0));
    Box("Floor", Vec3(0, -1, 60), Vec3(10, 1, 10));  // top at y = -0.5
    GameObject* bone = GameObject::Create("Bone");
    bone->transform().SetPosition(Vec3(0, 3, 20));
    GameObject* limb = GameObject::Create("Limb", &bone->transform());
    auto* body = limb->AddComponent<Rigidbody>();
    body->SetIsKinematic(true);
    auto* collider = limb->AddComponent<SphereCollider>();
    collider->SetRadius(0.5f);
    collider->SetEnabled(false);
    Step();
    EXPECT_EQ(Below(0, 60), "Floor");

    // The bone moves between queries, as an animated rig does: nothing is visited.
    for (int i = 1; i <= 5; ++i) {
        impl().syncVisits = 12345;
        bone->transform().SetPosition(Vec3(0, 3, 20.f + 8.f * i));
        EXPECT_EQ(Below(0, 60), "Floor");
        EXPECT_EQ(impl().syncVisits, 12345u) << "move " << i;
    }

    // Its collider switched on: it is hit at the bone's pose of now.
    collider->SetEnabled(true);
    EXPECT_EQ(Below(0, 60), "Limb");
    EXPECT_EQ(Below(0, 20), "");
    collider->SetEnabled(false);

    // Parked again, carried on, then made dynamic with its collider on in one go: the body and
    // its collider are both where the bone has carried it, and it falls from there.
    Step();
    for (float z : {64.f, 63.f, 62.f}) {
        bone->transform().SetPosition(Vec3(1, 6, z));
        EXPECT_EQ(Below(0, 60), "Floor");
    }
    body->SetIsKinematic(false);
    collider->SetEnabled(true);
    Physics::SyncTransforms();
    EXPECT_NEAR(glm::distance(collider->bounds().center, Vec3(1, 6, 62)), 0.f, 1e-3f);
    Step();
    EXPECT_NEAR(limb->transform().position().z, 62.f, 1e-3f);
    EXPECT_NEAR(limb->transform().position().x, 1.f, 1e-3f);
    EXPECT_LT(limb->transform().position().y, 6.f);
    EXPECT_GT(limb->transform().position().y, 5.f);
    Step(80);
    EXPECT_NEAR(limb->transform().position().y, 0.f, 0.05f);
    EXPECT_NEAR(limb->transform().position().z, 62.f, 0.05f);

    // The same with nothing on it: made dynamic, it falls from where it is now (it fell 6 below
    // the bone before, so it rides there).
    collider->SetEnabled(false);
    body->SetIsKinematic(true);
    Step();
    bone->transform().SetPosition(Vec3(-2, 8, 40));
    EXPECT_EQ(Below(0, 60), "Floor");
    body->SetIsKinematic(false);
    Step();
    EXPECT_NEAR(limb->transform().position().x, -2.f, 1e-3f);
    EXPECT_NEAR(limb->transform().position().z, 40.f, 1e-3f);
    EXPECT_LT(limb->transform().position().y, 2.f);
    EXPECT_GT(limb->transform().position().y, 1.9f);
}

}  // namespace
}  // namespace engine::test
