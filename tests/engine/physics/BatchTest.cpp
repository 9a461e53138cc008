// Batched parallel casts answer exactly what the one-by-one casts answer, and those match
// Bullet's own (serial) ray test, on a cluttered world with moving bodies and triggers.
#include <random>

#include "PhysicsTestWorld.h"
#include "engine/physics/internal/WorldImpl.h"

namespace engine::test {
namespace {

// Builds the world and both command lists in its constructor, which gtest runs anew for each test.
// The tests share no state and only read the lists.
class BatchTest : public PhysicsTest {
protected:
    BatchTest() {
        // A fixed seed makes a failing cast index reproducible. The order of the U calls within
        // one argument list is up to the compiler, so another compiler may build a different world
        // from the same seed.
        std::mt19937 rng(1234);
        auto U = [&](float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); };
        const int layers[] = {0, 3, 6, 9};
        // The layer cycles with i % 4 and the trigger flag with i % 5. These have no common
        // factor, so the 40 triggers are spread evenly, ten on each of the four layers.
        for (int i = 0; i < 200; ++i) {
            GameObject* b = Box("Box" + std::to_string(i), Vec3(U(-50, 50), U(0, 10), U(-50, 50)),
                                Vec3(U(0.5f, 6), U(0.5f, 4), U(0.5f, 6)), layers[i % 4], i % 5 == 0);
            b->transform().SetEulerAngles(Vec3(U(-30, 30), U(0, 360), U(-30, 30)));
        }
        for (int i = 0; i < 60; ++i) {
            GameObject* go = GameObject::Create("Cap" + std::to_string(i));
            go->SetLayer(layers[i % 4]);
            go->transform().SetPosition(Vec3(U(-50, 50), U(0, 10), U(-50, 50)));
            go->transform().SetEulerAngles(Vec3(U(0, 90), U(0, 360), 0));
            auto* c = go->AddComponent<CapsuleCollider>();
            c->SetRadius(U(0.3f, 1.5f));
            // The height may come out below twice the radius, for example 1.2 with a radius of
            // 1.4, so capsules with no straight part are in the mix too.
            c->SetHeight(U(1, 5));
            c->SetDirection(i % 3);
        }
        // Bodies start above the boxes, at 12 to 20, so that they are still moving or newly landed
        // when the casts run.
        for (int i = 0; i < 30; ++i) {
            GameObject* s = Sphere("Body" + std::to_string(i), Vec3(U(-40, 40), U(12, 20), U(-40, 40)), U(0.4f, 1.2f),
                                   true, layers[i % 4]);
            s->GetComponent<Rigidbody>()->SetVelocity(Vec3(U(-5, 5), 0, U(-5, 5)));
            // A child sphere joins the body's compound.
            GameObject* child = GameObject::Create("Child" + std::to_string(i), &s->transform());
            child->transform().SetLocalPosition(Vec3(1.5f, 0, 0));
            child->AddComponent<SphereCollider>()->SetRadius(0.5f);
        }
        GameObject* t = GameObject::Create("Terrain");
        t->SetLayer(3);
        PhysicsMesh m;
        // A grid of 21 x 21 vertices, 5 units apart, covering -50 to 50 in x and z.
        for (int z = 0; z <= 20; ++z)
            for (int x = 0; x <= 20; ++x)
                m.vertices.push_back(Vec3(x * 5 - 50, std::sin(x * 0.7f) * std::cos(z * 0.5f), z * 5 - 50));
        for (uint32_t z = 0; z < 20; ++z)
            for (uint32_t x = 0; x < 20; ++x) {
                // Index of the cell's first corner; adding 21 gives the same x one row on. For z =
                // 1, x = 2 it is 23, and the cell becomes the triangles 23, 44, 24 and 24, 44, 45,
                // both wound to face up.
                uint32_t a = z * 21 + x;
                m.indices.insert(m.indices.end(), {a, a + 21, a + 1, a + 1, a + 21, a + 22});
            }
        t->AddComponent<MeshCollider>()->SetMesh(m);
        Step(15);  // bodies falling, broadphase trees in both sets

        // The periods 7, 5 and 3 for distance, mask and trigger mode have no common factor, so all
        // 105 combinations occur. Directions are left unnormalised on purpose of coverage: both
        // paths must treat their length alike. The mask 0 selects no layer, so those 800 rays have
        // to miss.
        for (int i = 0; i < 4000; ++i) {
            RaycastCommand c;
            c.from = Vec3(U(-60, 60), U(-2, 25), U(-60, 60));
            c.direction = Vec3(U(-1, 1), U(-1, 1), U(-1, 1));
            c.distance = i % 7 == 0 ? Physics::Infinity : U(1, 150);
            uint32_t masks[] = {~0u, 1u, 1u << 3, (1u << 6) | (1u << 9), 0u};
            c.layerMask = LayerMask(masks[i % 5]);
            // Relies on the enum's values being 0, 1 and 2; a new or renumbered mode needs a
            // change here.
            c.queryTriggerInteraction = static_cast<QueryTriggerInteraction>(i % 3);
            rays.push_back(c);
        }
        for (int i = 0; i < 2000; ++i) {
            BoxcastCommand c;
            c.center = Vec3(U(-60, 60), U(-2, 25), U(-60, 60));
            c.halfExtents = Vec3(U(0.1f, 1.5f), U(0.1f, 1.5f), U(0.1f, 1.5f));
            c.orientation = math::Euler(U(0, 360), U(0, 360), U(0, 360));
            c.direction = Vec3(U(-1, 1), U(-0.3f, 0.3f), U(-1, 1));
            c.distance = U(1, 80);
            // A quarter of the casts see all layers, a quarter see layer 0 and half see layer 3,
            // where the terrain lies.
            c.layerMask = LayerMask(i % 4 == 0 ? ~0u : (1u << (i % 4 == 1 ? 0 : 3)));
            c.queryTriggerInteraction = static_cast<QueryTriggerInteraction>(i % 3);
            boxes.push_back(c);
        }
    }
    std::vector<RaycastCommand> rays;
    std::vector<BoxcastCommand> boxes;
};

// The serial answers are the reference. A miss is stored too, as a hit with a null collider, so
// index i means the same ray in both lists.
TEST_F(BatchTest, ParallelRaysEqualSerialRays) {
    std::vector<RaycastHit> serial;
    int hits = 0;
    for (auto& c : rays) {
        RaycastHit h;
        Physics::Raycast(c.from, c.direction, h, c.distance, c.layerMask, c.queryTriggerInteraction);
        serial.push_back(h);
        hits += h.collider != nullptr;
    }
    ASSERT_GT(hits, 400) << "the world should be cluttered enough to test something";
    // The upper bound makes sure that misses are compared as well as hits.
    ASSERT_LT(hits, 3800);
    // Covers the limits of the splitting: 0 and 1 as the smallest sizes, 7 and 64, which do not
    // divide 4000 evenly and leave a short last job, and a size larger than the whole list.
    for (int minPerJob : {0, 1, 7, 64, 100000}) {
        std::vector<RaycastHit> batch;
        Physics::RaycastBatch(rays, batch, minPerJob);
        ASSERT_EQ(batch.size(), rays.size());
        for (size_t i = 0; i < rays.size(); ++i) {
            ASSERT_EQ(batch[i].collider, serial[i].collider) << "ray " << i << " minPerJob " << minPerJob;
            // For a miss the null collider is the whole answer, so the other fields are not
            // compared.
            if (!batch[i].collider) continue;
            // Exact equality is meant. A tolerance would hide a batch path that computes its hits
            // differently from the single cast.
            ASSERT_EQ(batch[i].distance, serial[i].distance) << i;
            ASSERT_EQ(batch[i].point, serial[i].point) << i;
            ASSERT_EQ(batch[i].normal, serial[i].normal) << i;
        }
    }
}

TEST_F(BatchTest, ParallelBoxCastsEqualSerialBoxCasts) {
    std::vector<RaycastHit> serial;
    int hits = 0;
    for (auto& c : boxes) {
        RaycastHit h;
        Physics::BoxCast(c.center, c.halfExtents, c.direction, h, c.orientation, c.distance, c.layerMask,
                         c.queryTriggerInteraction);
        serial.push_back(h);
        hits += h.collider != nullptr;
    }
    // Without enough hits the comparison below could pass on misses alone.
    ASSERT_GT(hits, 300);
    std::vector<RaycastHit> batch;
    Physics::BoxcastBatch(boxes, batch, 16);
    ASSERT_EQ(batch.size(), boxes.size());
    for (size_t i = 0; i < boxes.size(); ++i) {
        ASSERT_EQ(batch[i].collider, serial[i].collider) << "box " << i;
        if (batch[i].collider) {
            ASSERT_EQ(batch[i].distance, serial[i].distance) << i;
        }
    }
}

// Bullet's own closest-ray test, told to skip triggers, as the reference for our traversal.
struct BulletClosest : btCollisionWorld::RayResultCallback {
    // Stays null until a hit is accepted, so the test below also reads it as the hit flag.
    Collider* collider = nullptr;
    // Replaces Bullet's own group and mask filter, so layers play no part here. That is why the
    // test casts our rays with every layer and triggers ignored.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* info = physics_detail::InfoOf(static_cast<btCollisionObject*>(proxy->m_clientObject));
        return info && !info->trigger;
    }
    // Keeps the nearest hit. Returning the closest fraction lets Bullet cut the rest of the ray
    // there, and a hit at the same fraction as the present one does not replace it.
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool) override {
        if (r.m_hitFraction >= m_closestHitFraction) return m_closestHitFraction;
        m_closestHitFraction = r.m_hitFraction;
        m_collisionObject = r.m_collisionObject;
        auto* info = physics_detail::InfoOf(r.m_collisionObject);
        // An object with one collider names it directly. For a compound, Bullet reports the
        // child's index in the triangle index field, and that index picks the collider.
        collider = physics_detail::ResolveCollider(
            info, info->collider ? -1 : (r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1));
        return m_closestHitFraction;
    }
};

TEST_F(BatchTest, RaysMatchBulletsOwnRayTest) {
    // Bullet's serial ray test is the reference for our lock-free traversal. Its convex ray cast
    // is iterative and errs by centimetres near the edges of boxes and capsules (it reports
    // grazes that miss by millimetres, or a slightly wrong distance), while ours is exact on
    // primitives (QueryTest checks the distances); so a few such grazes are allowed, and in
    // none of them may ours report a hit well before Bullet's (a missed object would show so).
    auto& world = PhysicsWorld::Of(eng.scenes().activeScene()).impl().world;
    int compared = 0, hits = 0, grazes = 0;
    for (auto& c : rays) {
        // Bullet needs a finite end point, so the infinite rays are left out. They are every
        // seventh, 572 in all, which leaves 3428 to compare.
        if (!(c.distance < 200.f)) continue;
        RaycastHit ours;
        bool got = Physics::Raycast(c.from, c.direction, ours, c.distance, LayerMask::Everything(),
                                    QueryTriggerInteraction::Ignore);
        // The end point must lie the full distance away whatever the direction's length: (0, 0,
        // 0.5) with distance 10 has to end 10 units off, not 5.
        Vec3 dir = glm::normalize(c.direction);
        BulletClosest ref;
        world.rayTest(physics_detail::ToBt(c.from), physics_detail::ToBt(c.from + dir * c.distance), ref);
        ++compared;
        hits += got;
        // Bullet answers with a fraction of the segment: 0.25 of an 80 unit ray is 20 units.
        float refDistance = ref.m_closestHitFraction * c.distance;
        // Both must miss, or both must hit within 0.06 of each other. Different colliders are
        // accepted only when the distances differ by less than 0.001, where two surfaces
        // practically coincide and either may be named first.
        bool agree = got == (ref.collider != nullptr) &&
                     (!got || (std::abs(ours.distance - refDistance) < 0.06f &&
                               (ours.collider == ref.collider || std::abs(ours.distance - refDistance) < 1e-3f)));
        if (agree) continue;
        ++grazes;
        if (got && ref.collider) {
            ASSERT_GE(ours.distance, refDistance - 0.06f) << "ours hit something well before Bullet's hit";
        }
    }
    EXPECT_GT(compared, 3000);
    EXPECT_GT(hits, 400);
    // At most one ray in 200 may disagree; with 3428 compared, the integer division allows 17.
    EXPECT_LE(grazes, compared / 200);
}

}  // namespace
}  // namespace engine::test
