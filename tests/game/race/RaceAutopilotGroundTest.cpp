#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/Layers.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "game/race/RaceAutopilotGround.h"

using namespace engine;
using game::GroundBoxBelow;
using game::GroundBoxesBelow;

namespace {

// Boxes posed the ways the track holds them (flat pieces, pieces turned about the vertical,
// ramps pitched up, pieces under a scaled or turned parent, off-centre and on a kinematic body):
// over a grid of points above and around each, whatever the box's pose claims is what a real
// downward ray finds, and it claims most points well inside its top.
TEST(GroundBoxBelow, ClaimsOnlyWhatARealDownwardRayFinds) {
    struct Case {
        const char* what;
        Vec3 position;
        Vec3 euler;
        Vec3 size;
        Vec3 center;
        Vec3 parentScale;
        Vec3 parentEuler;
        bool kinematicBody;
        bool claims = true;  // a plate thinner than twice the margin has no inside to claim
    };
    const Case cases[] = {
        {"flat piece", {0.f, -0.5f, 20.f}, {0.f, 0.f, 0.f}, {14.f, 1.f, 8.f}, {0.f, 0.f, 0.f}, {1, 1, 1}, {}, false},
        {"turned about the vertical", {1.f, -0.5f, 20.f}, {0.f, 25.f, 0.f}, {14.f, 1.f, 8.f}, {}, {1, 1, 1}, {}, false},
        {"ramp pitched up", {0.f, 1.f, 20.f}, {-20.f, 0.f, 0.f}, {10.f, 0.5f, 12.f}, {}, {1, 1, 1}, {}, false},
        {"rolled and turned", {0.f, 0.f, 20.f}, {-10.f, 30.f, 8.f}, {10.f, 2.f, 10.f}, {}, {1, 1, 1}, {}, false},
        {"off-centre under a scaled parent",
         {2.f, -1.f, 18.f},
         {},
         {4.f, 0.5f, 2.f},
         {0.5f, 0.f, 0.5f},
         {3, 2, 4},
         {},
         false},
        {"under a turned parent",
         {0.f, -1.f, 20.f},
         {0.f, 0.f, 0.f},
         {6.f, 1.f, 9.f},
         {},
         {1, 1, 1},
         {0, -35, 0},
         false},
        {"on a kinematic body", {0.f, -0.5f, 20.f}, {0.f, 10.f, 0.f}, {12.f, 1.f, 6.f}, {}, {1, 1, 1}, {}, true},
        {"thin plate", {0.f, -0.5f, 20.f}, {0.f, 0.f, 0.f}, {8.f, 0.08f, 8.f}, {}, {1, 1, 1}, {}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Engine eng;
        LayerSetup::Get().ResetToDefaults();
        const int groundLayer = 3;
        GameObject* parent = GameObject::Create("Parent");
        parent->transform().SetLocalScale(c.parentScale);
        parent->transform().SetEulerAngles(c.parentEuler);
        GameObject* piece = GameObject::Create("Piece", &parent->transform());
        piece->SetLayer(groundLayer);
        piece->transform().SetPosition(c.position);
        piece->transform().SetEulerAngles(c.euler);
        if (c.kinematicBody) piece->AddComponent<Rigidbody>()->SetIsKinematic(true);
        auto* box = piece->AddComponent<BoxCollider>();
        box->SetSize(c.size);
        box->SetCenter(c.center);
        // Something else on the ground layer beside it, so a ray that misses the box can still
        // hit: a claim must hold for the box itself, not by luck.
        GameObject* other = GameObject::Create("Other");
        other->SetLayer(groundLayer);
        other->transform().SetPosition(c.position + Vec3(30.f, 0.f, 0.f));
        other->AddComponent<SphereCollider>()->SetRadius(2.f);
        eng.RunFrames(1, 0.02f);

        const LayerMask mask(1u << groundLayer);
        RaycastHit centre;
        ASSERT_TRUE(Physics::Raycast(c.position + Vec3(0.f, 10.f, 0.f), -math::kUp, centre, 40.f, mask));
        ASSERT_EQ(centre.collider, box);
        GroundBoxBelow below;
        below.Set(*box);
        ASSERT_EQ(below.collider(), box);
        const Bounds b = box->bounds();
        int claimed = 0, inner = 0, innerClaimed = 0;
        for (float fx = -0.7f; fx <= 0.7f; fx += 0.05f)
            for (float fz = -0.7f; fz <= 0.7f; fz += 0.05f)
                for (float height : {0.3f, 3.f, 38.f, 60.f}) {
                    const Vec3 origin(b.center.x + fx * 2.f * b.extents.x, b.max().y + height,
                                      b.center.z + fz * 2.f * b.extents.z);
                    const float length = 40.f;
                    RaycastHit real;
                    const bool hits = Physics::Raycast(origin, -math::kUp, real, length, mask);
                    const bool onBox = hits && real.collider == box;
                    if (below.SurelyMeetsDownwardRay(origin, length)) {
                        ++claimed;
                        ASSERT_TRUE(onBox) << "claimed at " << origin.x << ", " << origin.y << ", " << origin.z;
                    }
                    // Well inside the top and well within reach: the box ought to say so itself.
                    RaycastHit shorter;
                    const bool deepInside = std::abs(fx) < 0.3f && std::abs(fz) < 0.3f && height < 30.f &&
                                            Physics::Raycast(origin, -math::kUp, shorter, length - 3.f, mask) &&
                                            shorter.collider == box;
                    if (deepInside) {
                        ++inner;
                        innerClaimed += below.SurelyMeetsDownwardRay(origin, length);
                    }
                }
        EXPECT_GT(inner, 0);
        if (c.claims) {
            EXPECT_GE(innerClaimed, inner * 9 / 10) << innerClaimed << " of " << inner;
        } else {
            EXPECT_EQ(claimed, 0);
        }
    }
}

// A ray that starts inside the box, one that ends above it and one beside it are never claimed,
// and neither is anything for a shape other than a box.
TEST(GroundBoxBelow, ClaimsNothingFromInsideOutOfReachBesideOrForOtherShapes) {
    Engine eng;
    LayerSetup::Get().ResetToDefaults();
    GameObject* piece = GameObject::Create("Piece");
    piece->transform().SetPosition({0.f, -2.f, 0.f});
    piece->AddComponent<BoxCollider>()->SetSize({10.f, 4.f, 10.f});
    GameObject* ball = GameObject::Create("Ball");
    ball->transform().SetPosition({0.f, -2.f, 30.f});
    auto* sphere = ball->AddComponent<SphereCollider>();
    sphere->SetRadius(3.f);
    eng.RunFrames(1, 0.02f);

    GroundBoxBelow below;
    EXPECT_FALSE(below.SurelyMeetsDownwardRay({0.f, 5.f, 0.f}, 40.f)) << "nothing set yet";
    below.Set(*piece->GetComponent<BoxCollider>());
    EXPECT_TRUE(below.SurelyMeetsDownwardRay({0.f, 5.f, 0.f}, 40.f));
    EXPECT_TRUE(Physics::Raycast({0.f, 5.f, 0.f}, -math::kUp, 40.f));
    // The box's top is at 0.
    EXPECT_FALSE(below.SurelyMeetsDownwardRay({0.f, -1.f, 0.f}, 40.f)) << "inside";
    EXPECT_FALSE(below.SurelyMeetsDownwardRay({0.f, 0.02f, 0.f}, 40.f)) << "on the top face";
    EXPECT_FALSE(below.SurelyMeetsDownwardRay({0.f, 5.f, 0.f}, 4.9f)) << "ends short of the top";
    EXPECT_FALSE(below.SurelyMeetsDownwardRay({0.f, 5.f, 0.f}, 5.02f)) << "ends at the top";
    EXPECT_FALSE(below.SurelyMeetsDownwardRay({5.01f, 5.f, 0.f}, 40.f)) << "beside it";
    EXPECT_FALSE(below.SurelyMeetsDownwardRay({4.98f, 5.f, 0.f}, 40.f)) << "over its edge";
    below.Set(*sphere);
    EXPECT_EQ(below.collider(), sphere);
    EXPECT_FALSE(below.SurelyMeetsDownwardRay({0.f, 5.f, 30.f}, 40.f)) << "a sphere answers nothing";
    EXPECT_TRUE(Physics::Raycast({0.f, 5.f, 30.f}, -math::kUp, 40.f));
}

// A run of track pieces as a level lays them (8-long boxes, one turned, a ramp, a gap): the set
// learns boxes only from real rays, and afterwards whatever it claims over the whole run is what
// a real downward ray finds. A piece that moves changes the physics world's version, and the set
// forgets what it knew, so the old place of the piece is not claimed.
TEST(GroundBoxesBelow, ClaimsOnlyWhatRealRaysFindAndForgetsWhenTheWorldChanges) {
    Engine eng;
    LayerSetup::Get().ResetToDefaults();
    const int groundLayer = 3;
    const LayerMask mask(1u << groundLayer);
    struct Piece {
        Vec3 position, euler, size;
    };
    const Piece pieces[] = {
        {{0.f, -0.5f, 4.f}, {}, {10.f, 1.f, 8.f}},
        {{0.f, -0.5f, 12.f}, {0.f, 12.f, 0.f}, {10.f, 1.f, 8.f}},
        {{0.f, 0.5f, 20.f}, {-15.f, 0.f, 0.f}, {8.f, 0.5f, 8.f}},
        {{0.f, -0.5f, 36.f}, {}, {10.f, 1.f, 8.f}},
    };
    std::vector<BoxCollider*> boxes;
    for (const Piece& p : pieces) {
        GameObject* go = GameObject::Create("Piece");
        go->SetLayer(groundLayer);
        go->transform().SetPosition(p.position);
        go->transform().SetEulerAngles(p.euler);
        auto* box = go->AddComponent<BoxCollider>();
        box->SetSize(p.size);
        boxes.push_back(box);
    }
    eng.RunFrames(1, 0.02f);

    GroundBoxesBelow known;
    known.Refresh(Physics::QueryVersion(), mask.value);
    // Learn from the rays down the middle, as the look-ahead does.
    for (float z = 0.f; z <= 40.f; z += 2.5f) {
        RaycastHit g;
        if (Physics::Raycast({0.f, 4.f, z}, -math::kUp, g, 40.f, mask)) known.Add(*g.collider);
    }
    EXPECT_EQ(known.size(), 4);
    int claimed = 0, hits = 0;
    for (float x = -7.f; x <= 7.f; x += 0.25f)
        for (float z = -2.f; z <= 42.f; z += 0.25f) {
            const Vec3 origin(x, 4.f, z);
            const bool real = Physics::Raycast(origin, -math::kUp, 40.f, mask);
            hits += real;
            if (known.SurelyMeetsDownwardRay(origin, 40.f)) {
                ++claimed;
                ASSERT_TRUE(real) << "claimed at " << x << ", " << z;
            }
        }
    // Most of what the pieces cover is answered without a ray.
    EXPECT_GT(claimed, hits * 3 / 4) << claimed << " of " << hits;

    // The same version keeps what it knew; a moved piece is a new version.
    known.Refresh(Physics::QueryVersion(), mask.value);
    EXPECT_EQ(known.size(), 4);
    ASSERT_TRUE(known.SurelyMeetsDownwardRay({0.f, 4.f, 36.f}, 40.f));
    boxes[3]->transform().SetPosition({30.f, -0.5f, 36.f});
    known.Refresh(Physics::QueryVersion(), mask.value);
    EXPECT_EQ(known.size(), 0);
    EXPECT_FALSE(known.SurelyMeetsDownwardRay({0.f, 4.f, 36.f}, 40.f));
    EXPECT_FALSE(Physics::Raycast({0.f, 4.f, 36.f}, -math::kUp, 40.f, mask));
    // Rays for other layers start from nothing too.
    known.Add(*boxes[0]);
    known.Refresh(Physics::QueryVersion(), mask.value | 1u);
    EXPECT_EQ(known.size(), 0);
}

// More boxes than the set holds: it keeps the newest ones, each box once, and answers for them.
TEST(GroundBoxesBelow, KeepsTheNewestBoxesOnceEach) {
    Engine eng;
    LayerSetup::Get().ResetToDefaults();
    std::vector<BoxCollider*> boxes;
    for (int i = 0; i < GroundBoxesBelow::kCapacity + 4; ++i) {
        GameObject* go = GameObject::Create("Piece");
        go->transform().SetPosition({0.f, -0.5f, 10.f * static_cast<float>(i)});
        auto* box = go->AddComponent<BoxCollider>();
        box->SetSize({6.f, 1.f, 6.f});
        boxes.push_back(box);
    }
    eng.RunFrames(1, 0.02f);
    GroundBoxesBelow known;
    known.Refresh(Physics::QueryVersion(), LayerMask::Everything().value);
    for (int k = 0; k < 3; ++k) known.Add(*boxes[0]);
    EXPECT_EQ(known.size(), 1);
    for (BoxCollider* b : boxes) known.Add(*b);
    EXPECT_EQ(known.size(), GroundBoxesBelow::kCapacity);
    auto over = [](int i) { return Vec3(0.f, 4.f, 10.f * static_cast<float>(i)); };
    for (int i = 0; i < static_cast<int>(boxes.size()); ++i)
        EXPECT_EQ(known.SurelyMeetsDownwardRay(over(i), 40.f), i >= 4) << "box " << i;
}

}  // namespace
