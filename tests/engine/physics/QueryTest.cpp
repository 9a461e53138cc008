// Ray casts, all-hits casts, box and sphere casts and overlaps: tables of hit / miss,
// layer masks and triggers included or ignored.
#include "PhysicsTestWorld.h"

namespace engine::test {
namespace {

// Trigger, wall and sphere stand in a row on the line x 0, y 1, so a ray along +z from the
// origin's side meets them at 4.5, 9.5 and 14.5. The ground's top at 0.5 stays below that line.
// Nothing here has a Rigidbody, and many expected distances below follow from these positions, so
// moving an object means recomputing them.
class QueryTest : public PhysicsTest {
protected:
    QueryTest() {
        ground = Box("Ground", Vec3(0, 0, 0), Vec3(10, 1, 100), 3);       // top at y 0.5
        trigger = Box("Trigger", Vec3(0, 1, 5), Vec3(2, 2, 1), 0, true);  // near face z 4.5
        wall = Box("Wall", Vec3(0, 1, 10), Vec3(2, 2, 1), 0);             // near face z 9.5
        prop = Sphere("Prop", Vec3(0, 1, 15), 0.5f, false, 9);            // near side z 14.5
    }
    GameObject *ground, *trigger, *wall, *prop;
};

// Bit n selects layer n. kDefault covers both the trigger and the wall, which share layer 0, so
// telling those two apart takes the trigger setting and not the mask.
constexpr uint32_t kDefault = 1u << 0, kGround = 1u << 3, kBonus = 1u << 9;
constexpr auto Collide = QueryTriggerInteraction::Collide;
constexpr auto Ignore = QueryTriggerInteraction::Ignore;
constexpr auto Global = QueryTriggerInteraction::UseGlobal;

// Distances run from the ray's origin to the surface it enters. From z 10, inside the wall, the
// ray skips it and meets the sphere at 14.5, giving 4.5; from z 20 going back, the sphere's far
// side at 15.5 also gives 4.5. Downwards, 5 - 0.5 is 4.5 and 2000 - 0.5 is 1999.5.
TEST_F(QueryTest, RaycastTable) {
    struct Case {
        const char* label;
        Vec3 origin, dir;
        float maxDistance;
        uint32_t mask;
        QueryTriggerInteraction triggers;
        const char* hitName;  // null: miss
        float distance;
    } cases[] = {
        {"triggers hit", {0, 1, 0}, {0, 0, 1}, Physics::Infinity, ~0u, Collide, "Trigger", 4.5f},
        {"triggers ignored", {0, 1, 0}, {0, 0, 1}, Physics::Infinity, ~0u, Ignore, "Wall", 9.5f},
        {"global default hits triggers", {0, 1, 0}, {0, 0, 1}, Physics::Infinity, ~0u, Global, "Trigger", 4.5f},
        {"mask picks the far sphere", {0, 1, 0}, {0, 0, 1}, Physics::Infinity, kBonus, Collide, "Prop", 14.5f},
        {"too short", {0, 1, 0}, {0, 0, 1}, 9.f, kDefault, Ignore, nullptr, 0},
        {"just long enough", {0, 1, 0}, {0, 0, 1}, 9.6f, kDefault, Ignore, "Wall", 9.5f},
        {"mask without the layers on the line", {0, 1, 0}, {0, 0, 1}, Physics::Infinity, kGround, Collide, nullptr, 0},
        {"unnormalised direction", {0, 1, 0}, {0, 0, 7}, Physics::Infinity, ~0u, Ignore, "Wall", 9.5f},
        {"origin inside a collider skips it", {0, 1, 10}, {0, 0, 1}, Physics::Infinity, ~0u, Ignore, "Prop", 4.5f},
        {"backwards", {0, 1, 20}, {0, 0, -1}, Physics::Infinity, ~0u, Collide, "Prop", 4.5f},
        {"down onto the ground", {3, 5, 30}, {0, -1, 0}, 600.f, kGround, Ignore, "Ground", 4.5f},
        {"long ground probe stays precise",
         {3, 2000, 30},
         {0, -1, 0},
         Physics::Infinity,
         kGround,
         Ignore,
         "Ground",
         1999.5f},
        {"zero direction", {0, 1, 0}, {0, 0, 0}, Physics::Infinity, ~0u, Collide, nullptr, 0},
        {"zero distance", {0, 1, 0}, {0, 0, 1}, 0.f, ~0u, Collide, nullptr, 0},
    };
    for (const Case& c : cases) {
        RaycastHit hit;
        bool got = Physics::Raycast(c.origin, c.dir, hit, c.maxDistance, LayerMask(c.mask), c.triggers);
        EXPECT_EQ(got, c.hitName != nullptr) << c.label;
        // The overload without a hit result must give the same yes or no for the same arguments.
        EXPECT_EQ(Physics::Raycast(c.origin, c.dir, c.maxDistance, LayerMask(c.mask), c.triggers), got) << c.label;
        // EXPECT does not stop the loop, so this leaves when either side is a miss: hit would hold
        // no collider, or hitName would be null. It also keeps the zero direction row away from
        // the normalize calls below.
        if (!got || !c.hitName) continue;
        EXPECT_EQ(hit.gameObject()->name, c.hitName) << c.label;
        EXPECT_NEAR(hit.distance, c.distance, 1e-3f) << c.label;
        // The distance is in world units whatever the length of dir. For the direction (0, 0, 7),
        // multiplying by the raw vector would put the point at z 66.5 instead of 9.5.
        EXPECT_NEAR(glm::length(hit.point - (c.origin + glm::normalize(c.dir) * hit.distance)), 0.f, 1e-3f) << c.label;
        // The normal points back against the ray. A dot product of 1 holds for the sphere too,
        // because the rays that reach it pass through its centre.
        EXPECT_NEAR(glm::dot(hit.normal, -glm::normalize(c.dir)), 1.f, 1e-3f) << c.label;
        EXPECT_EQ(hit.rigidbody(), nullptr) << c.label;
    }
}

TEST_F(QueryTest, GlobalTriggerSettingDecidesForUseGlobal) {
    Physics::SetQueriesHitTriggers(false);
    RaycastHit hit;
    // No trigger mode is passed, so the default argument has to follow the global setting: the
    // trigger at 4.5 is passed through and the wall is hit.
    ASSERT_TRUE(Physics::Raycast(Vec3(0, 1, 0), Vec3(0, 0, 1), hit));
    EXPECT_EQ(hit.gameObject(), wall);
    // An explicit Collide wins over the global setting, which is still off here.
    ASSERT_TRUE(
        Physics::Raycast(Vec3(0, 1, 0), Vec3(0, 0, 1), hit, Physics::Infinity, LayerMask::Everything(), Collide));
    EXPECT_EQ(hit.gameObject(), trigger);
}

TEST_F(QueryTest, RaycastAllReturnsEveryColliderNearestFirst) {
    auto names = [](const std::vector<RaycastHit>& hits) {
        // Writes each hit as name@tenths, rounded to the nearest tenth so that small float errors
        // don't matter: 4.4999 becomes 45.499 and is cut to 45.
        std::vector<std::string> out;
        for (auto& h : hits)
            out.push_back(h.gameObject()->name + "@" + std::to_string(static_cast<int>(h.distance * 10 + 0.5f)));
        return out;
    };
    EXPECT_EQ(
        names(Physics::RaycastAll(Vec3(0, 1, 0), Vec3(0, 0, 1), Physics::Infinity, LayerMask::Everything(), Collide)),
        (std::vector<std::string>{"Trigger@45", "Wall@95", "Prop@145"}));
    // Cast from the other end, the order reverses. This tells sorting by distance from creation
    // order, which the forward cast alone could not, as the objects were created in that same
    // order.
    EXPECT_EQ(
        names(Physics::RaycastAll(Vec3(0, 1, 20), Vec3(0, 0, -1), Physics::Infinity, LayerMask::Everything(), Collide)),
        (std::vector<std::string>{"Prop@45", "Wall@95", "Trigger@145"}));
    // The limit of 12 drops the sphere at 14.5, and Ignore drops the trigger, leaving the wall.
    EXPECT_EQ(names(Physics::RaycastAll(Vec3(0, 1, 0), Vec3(0, 0, 1), 12.f, LayerMask::Everything(), Ignore)),
              (std::vector<std::string>{"Wall@95"}));
    EXPECT_TRUE(Physics::RaycastAll(Vec3(0, 1, 0), Vec3(0, 0, 1), 100.f, LayerMask(kGround), Collide).empty());
}

// The distance is how far the box's centre travels before contact, so it is the target's near face
// less the box's half depth along z: 9.5 - 0.5 is 9 for the wall, 4.5 - 0.5 is 4 for the trigger
// and 14.5 - 0.5 is 14 for the sphere.
TEST_F(QueryTest, BoxCastTable) {
    Quat none(1, 0, 0, 0);
    // A quarter turn about y swaps the box's x and z extents. With half extents (0.1, 0.25, 2),
    // contact with the trigger comes at 4.5 - 0.1 = 4.4 turned and at 4.5 - 2 = 2.5 unturned.
    Quat yaw90 = math::Euler(0, 90, 0);
    // half holds half extents, whereas the fixture's Box takes full sizes. The wall's side is at x
    // 1: a box centred at x 1.4 reaches in to 0.9 and hits, one at 1.6 reaches 1.1 and passes.
    // Centred at y 0.6, the box reaches down to 0.35, below the ground's top at 0.5, so it starts
    // overlapped and the ground must not be reported.
    struct Case {
        const char* label;
        Vec3 center, half;
        Quat rot;
        float maxDistance;
        uint32_t mask;
        QueryTriggerInteraction triggers;
        const char* hitName;
        float distance;
    } cases[] = {
        {"first solid", {0, 1, 0}, {0.5f, 0.25f, 0.5f}, none, Physics::Infinity, ~0u, Ignore, "Wall", 9.f},
        {"trigger included", {0, 1, 0}, {0.5f, 0.25f, 0.5f}, none, Physics::Infinity, ~0u, Collide, "Trigger", 4.f},
        {"orientation turns the box",
         {0, 1, 0},
         {0.1f, 0.25f, 2.f},
         yaw90,
         Physics::Infinity,
         ~0u,
         Collide,
         "Trigger",
         4.4f},
        {"unturned long box", {0, 1, 0}, {0.1f, 0.25f, 2.f}, none, Physics::Infinity, ~0u, Collide, "Trigger", 2.5f},
        {"grazes the wall's edge",
         {1.4f, 1, 0},
         {0.5f, 0.25f, 0.5f},
         none,
         Physics::Infinity,
         kDefault,
         Ignore,
         "Wall",
         9.f},
        {"passes beside the wall", {1.6f, 1, 0}, {0.5f, 0.25f, 0.5f}, none, 12.f, kDefault, Ignore, nullptr, 0},
        {"short of the wall", {0, 1, 0}, {0.5f, 0.25f, 0.5f}, none, 8.9f, kDefault, Ignore, nullptr, 0},
        {"ground overlapped at the start is skipped",
         {0, 0.6f, 0},
         {0.5f, 0.25f, 0.5f},
         none,
         Physics::Infinity,
         ~0u,
         Ignore,
         "Wall",
         9.f},
        {"only the overlapped ground in the mask",
         {0, 0.6f, 0},
         {0.5f, 0.25f, 0.5f},
         none,
         50.f,
         kGround,
         Ignore,
         nullptr,
         0},
        {"layer mask picks the sphere",
         {0, 1, 0},
         {0.5f, 0.25f, 0.5f},
         none,
         Physics::Infinity,
         kBonus,
         Collide,
         "Prop",
         14.f},
    };
    for (const Case& c : cases) {
        RaycastHit hit;
        bool got =
            Physics::BoxCast(c.center, c.half, Vec3(0, 0, 1), hit, c.rot, c.maxDistance, LayerMask(c.mask), c.triggers);
        EXPECT_EQ(got, c.hitName != nullptr) << c.label;
        if (!got || !c.hitName) continue;
        EXPECT_EQ(hit.gameObject()->name, c.hitName) << c.label;
        EXPECT_NEAR(hit.distance, c.distance, 2e-3f) << c.label;
        // Each cast goes along +z and meets a face or the sphere's front, so the normal points to
        // -z.
        EXPECT_NEAR(hit.normal.z, -1.f, 1e-2f) << c.label;
    }
}

TEST_F(QueryTest, SphereCastAndOverlaps) {
    RaycastHit hit;
    ASSERT_TRUE(Physics::SphereCast(Vec3(0, 1, 0), 0.5f, Vec3(0, 0, 1), hit, Physics::Infinity, LayerMask::Everything(),
                                    Ignore));
    EXPECT_EQ(hit.gameObject(), wall);
    // The centre stops one radius short of the wall, at 9.5 - 0.5, while the reported point lies
    // on the wall's surface at 9.5.
    EXPECT_NEAR(hit.distance, 9.f, 2e-3f);
    EXPECT_NEAR(hit.point.z, 9.5f, 1e-2f);

    // The sphere reaches from y 0 to 2 and z 9 to 11, so it takes in the ground's top at 0.5 and
    // the wall, but neither the trigger, which ends at z 5.5, nor the prop. The indexes below also
    // fix the result order, ground before wall.
    auto all = Physics::OverlapSphere(Vec3(0, 1, 10), 1.f);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0]->gameObject(), ground);
    EXPECT_EQ(all[1]->gameObject(), wall);
    auto walls = Physics::OverlapSphere(Vec3(0, 1, 10), 1.f, LayerMask(kDefault));
    ASSERT_EQ(walls.size(), 1u);
    EXPECT_EQ(walls[0]->gameObject(), wall);
    // This box lies wholly inside the trigger and clear of the ground, so the trigger setting
    // alone decides between no result and one.
    EXPECT_TRUE(
        Physics::OverlapBox(Vec3(0, 1, 5), Vec3(0.2f), Quat(1, 0, 0, 0), LayerMask::Everything(), Ignore).empty());
    auto trig = Physics::OverlapBox(Vec3(0, 1, 5), Vec3(0.2f), Quat(1, 0, 0, 0), LayerMask::Everything(), Collide);
    ASSERT_EQ(trig.size(), 1u);
    EXPECT_EQ(trig[0]->gameObject(), trigger);
}

// After the single Step no further step runs, so the queries themselves have to pick up the new
// position, scale and enabled state. The trigger is ignored because it stands in front of the
// wall.
TEST_F(QueryTest, QueriesSeeTransformsMovedSinceTheLastStep) {
    Step();
    wall->transform().SetPosition(Vec3(0, 1, 7));
    RaycastHit hit;
    ASSERT_TRUE(
        Physics::Raycast(Vec3(0, 1, 0), Vec3(0, 0, 1), hit, Physics::Infinity, LayerMask::Everything(), Ignore));
    // Wall centre 7 less half its depth, 0.5.
    EXPECT_NEAR(hit.distance, 6.5f, 1e-3f);
    wall->transform().SetLocalScale(Vec3(1, 1, 3));  // 3 deep now
    ASSERT_TRUE(
        Physics::Raycast(Vec3(0, 1, 0), Vec3(0, 0, 1), hit, Physics::Infinity, LayerMask::Everything(), Ignore));
    // The scale multiplies the collider's size, so the half depth is 1.5 and the near face is at 7
    // - 1.5.
    EXPECT_NEAR(hit.distance, 5.5f, 1e-3f);
    EXPECT_NEAR(wall->GetComponent<BoxCollider>()->bounds().size().z, 3.f, 1e-3f);
    wall->GetComponent<BoxCollider>()->SetEnabled(false);
    ASSERT_TRUE(
        Physics::Raycast(Vec3(0, 1, 0), Vec3(0, 0, 1), hit, Physics::Infinity, LayerMask::Everything(), Ignore));
    EXPECT_EQ(hit.gameObject(), prop);
}

TEST_F(QueryTest, BodyCollidersAreHitWhereTheBodyIsNow) {
    GameObject* ball = Sphere("Ball", Vec3(0, 5, 30), 0.5f, true);
    Step(10);
    float y = ball->transform().position().y;
    // Makes sure the ball has really fallen; otherwise the checks below would also pass for a
    // query that used its starting place.
    ASSERT_LT(y, 4.9f);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Vec3(0, 20, 30), Vec3(0, -1, 0), hit));
    EXPECT_EQ(hit.gameObject(), ball);
    // The ray comes from above, so it meets the ball's top, one radius over the centre.
    EXPECT_NEAR(hit.point.y, y + 0.5f, 1e-3f);
    EXPECT_EQ(hit.rigidbody(), ball->GetComponent<Rigidbody>());
}

// Triggers are queried where they are now and on the layer they are on now: moved by code,
// carried by a moving body, re-layered, switched off and on. Rays and sweeps with triggers see
// them at their new place, never at the old one; with triggers ignored, or a mask without their
// layer, they are passed through to the wall behind; overlaps find them by layer too.
TEST_F(QueryTest, TriggersAreFoundWhereAndOnTheLayerTheyAreNow) {
    // Created without a body so that the one added next can be made kinematic before the first
    // step; it then moves when told to and does not fall.
    GameObject* carrier = Sphere("Carrier", Vec3(3, 1, 20), 0.3f, false, 9);
    auto* body = carrier->AddComponent<Rigidbody>();
    body->SetIsKinematic(true);
    // The child has no Rigidbody of its own, so its trigger moves with the carrier's body. Its
    // radius of 1 encloses the carrier's solid sphere of 0.3, so with triggers included a ray
    // along z meets the trigger first, at 20 - 1 = 19.
    GameObject* carried = GameObject::Create("Carried", &carrier->transform());
    carried->SetLayer(9);
    carried->transform().SetLocalPosition(Vec3(0, 0, 0));
    carried->AddComponent<SphereCollider>()->SetRadius(1.f);
    carried->GetComponent<SphereCollider>()->SetIsTrigger(true);
    Step();
    // Both lambdas below write to this one result, so a check that reads hit.distance refers to
    // the latest cast and must directly follow it.
    RaycastHit hit;
    // A ray along z from x, y: the first collider and where it is met, with triggers or not.
    auto first = [&](float x, float y, uint32_t mask, QueryTriggerInteraction t) -> std::pair<GameObject*, float> {
        if (!Physics::Raycast(Vec3(x, y, 0), Vec3(0, 0, 1), hit, 100.f, LayerMask(mask), t)) return {nullptr, 0.f};
        return {hit.gameObject(), hit.distance};
    };
    auto sweep = [&](float x, float y, QueryTriggerInteraction t) -> GameObject* {
        if (!Physics::BoxCast(Vec3(x, y, 0), Vec3(0.2f), Vec3(0, 0, 1), hit, Quat(1, 0, 0, 0), 100.f,
                              LayerMask::Everything(), t))
            return nullptr;
        return hit.gameObject();
    };
    EXPECT_EQ(first(0, 1, ~0u, Collide).first, trigger);
    EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
    EXPECT_EQ(first(0, 1, ~0u, Ignore).first, wall);
    EXPECT_EQ(sweep(0, 1, Collide), trigger);
    EXPECT_EQ(sweep(0, 1, Ignore), wall);

    // Moved by code beyond the wall: the ray meets the wall first, and nothing where it was.
    trigger->transform().SetPosition(Vec3(0, 1, 12));
    // The trigger's near face is now at 11.5, behind the wall's at 9.5. A stale position would
    // still give the trigger at 4.5.
    EXPECT_EQ(first(0, 1, ~0u, Collide).first, wall);
    trigger->transform().SetPosition(Vec3(-3, 1, 8));
    // x -3 is a clear lane: the trigger spans -4 to -2 and the wall begins at -1. Its near face is
    // at 8 - 0.5. The pair is compared exactly, without a tolerance.
    EXPECT_EQ(first(-3, 1, ~0u, Collide), std::make_pair(trigger, 7.5f));
    EXPECT_EQ(sweep(-3, 1, Collide), trigger);
    // No solid collider stands in this lane at ray height, so ignoring the trigger leaves nothing
    // to hit.
    EXPECT_EQ(first(-3, 1, ~0u, Ignore).first, nullptr);
    EXPECT_EQ(Physics::OverlapSphere(Vec3(-3, 1, 8), 0.3f, LayerMask(kDefault), Collide).size(), 1u);
    EXPECT_TRUE(Physics::OverlapSphere(Vec3(0, 1, 5), 0.3f, LayerMask::Everything(), Collide).empty());

    // Re-layered: found through its new layer's mask only.
    trigger->SetLayer(9);
    EXPECT_EQ(first(-3, 1, kDefault, Collide).first, nullptr);
    EXPECT_EQ(first(-3, 1, kBonus, Collide).first, trigger);
    auto bonus = Physics::OverlapSphere(Vec3(-3, 1, 8), 0.3f, LayerMask(kBonus), Collide);
    ASSERT_EQ(bonus.size(), 1u);
    EXPECT_EQ(bonus[0]->gameObject(), trigger);
    EXPECT_TRUE(Physics::OverlapSphere(Vec3(-3, 1, 8), 0.3f, LayerMask(kDefault), Collide).empty());

    // Switched off and on.
    trigger->GetComponent<BoxCollider>()->SetEnabled(false);
    EXPECT_EQ(first(-3, 1, ~0u, Collide).first, nullptr);
    trigger->GetComponent<BoxCollider>()->SetEnabled(true);
    EXPECT_EQ(first(-3, 1, ~0u, Collide).first, trigger);

    // A trigger carried by a body, step by step and teleported: met where the body has it.
    EXPECT_EQ(first(3, 1, kBonus, Collide), std::make_pair(carried, 19.f));
    // MovePosition is followed by a Step before each query. The trigger's front is one radius
    // before the body's target: 23 - 1 = 22 after the first move, 35 - 1 = 34 after the fifth.
    for (int i = 1; i <= 5; ++i) {
        body->MovePosition(Vec3(3, 1, 20.f + 3.f * static_cast<float>(i)));
        Step();
        EXPECT_EQ(first(3, 1, kBonus, Collide).first, carried);
        EXPECT_NEAR(hit.distance, 19.f + 3.f * static_cast<float>(i), 1e-3f) << "step " << i;
    }
    // Set on the transform with no Step after it, so the queries have to bring both the body and
    // the trigger it carries to the new place.
    carrier->transform().SetPosition(Vec3(6, 1, 30));
    // At x 6 with radius 1 the trigger spans 5 to 7, so the old lane at x 3 must be empty.
    EXPECT_EQ(first(3, 1, kBonus, Collide).first, nullptr);
    EXPECT_EQ(first(6, 1, kBonus, Collide), std::make_pair(carried, 29.f));
    EXPECT_EQ(first(6, 1, kBonus, Ignore).first, carrier);  // its body's own solid sphere
    // With the trigger ignored, the ray goes on to the solid sphere of radius 0.3: 30 - 0.3.
    EXPECT_NEAR(hit.distance, 29.7f, 1e-3f);
    // The probe covers z 30.4 to 30.6 on its axis, beyond the solid sphere's end at 30.3 but
    // inside the trigger, which reaches 31. Hence the single result, though both colliders are on
    // the masked layer.
    auto near = Physics::OverlapSphere(Vec3(6, 1, 30.5f), 0.1f, LayerMask(kBonus), Collide);
    ASSERT_EQ(near.size(), 1u);
    EXPECT_EQ(near[0]->gameObject(), carried);
}

}  // namespace
}  // namespace engine::test
