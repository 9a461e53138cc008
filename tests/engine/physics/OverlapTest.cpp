// The trigger pass's quick overlap answer (core segments for spheres and capsules, the core
// segment against the core box or GJK on the cores for a box against a round shape, separating
// axes for two boxes) agrees with Bullet's own closest-point algorithms, which report a
// penetration, on thousands of random pairs of the shapes colliders build.
#include <btBulletCollisionCommon.h>

#include <memory>
#include <random>
#include <string>

#include "PhysicsTestWorld.h"
#include "engine/physics/internal/WorldImpl.h"

namespace engine::test {
namespace {

struct PenetrationSeen : btCollisionWorld::ContactResultCallback {
    bool hit = false;
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper*, int, int,
                             const btCollisionObjectWrapper*, int, int) override {
        if (cp.getDistance() < 0.f) hit = true;
        return 0;
    }
};

class QuickOverlapTest : public ::testing::Test {
protected:
    std::mt19937 rng{1234};
    float U(float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); }

    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btCollisionWorld world{&dispatcher, &broadphase, &config};

    // The shapes the world builds for box (margin inside, as for small boxes), sphere and
    // capsule colliders along each axis.
    std::unique_ptr<btConvexShape> RandomShape(int kind) {
        switch (kind) {
            case 0: {
                btVector3 half(U(0.05f, 3.f), U(0.05f, 3.f), U(0.05f, 3.f));
                auto box = std::make_unique<btBoxShape>(half);
                box->setMargin(std::min(0.04f, half.minAxis() * 0.1f));
                return box;
            }
            case 1:
                return std::make_unique<btSphereShape>(U(0.05f, 2.f));
            case 2:
                return std::make_unique<btCapsuleShapeX>(U(0.05f, 1.f), U(0.f, 3.f));
            case 3:
                return std::make_unique<btCapsuleShape>(U(0.05f, 1.f), U(0.f, 3.f));
            default:
                return std::make_unique<btCapsuleShapeZ>(U(0.05f, 1.f), U(0.f, 3.f));
        }
    }
    btTransform RandomPose(float spread) {
        btQuaternion q(btVector3(U(-1, 1), U(-1, 1), U(-1, 1)).normalized(), U(0.f, 6.2831853f));
        if (U(0, 1) < 0.3f) q = btQuaternion::getIdentity();  // axis-aligned faces and edges
        return btTransform(q, btVector3(U(-spread, spread), U(-spread, spread), U(-spread, spread)));
    }
};

TEST_F(QuickOverlapTest, AgreesWithBulletsPenetrationOnRandomPairs) {
    const char* names[5] = {"box", "sphere", "capsuleX", "capsuleY", "capsuleZ"};
    int checked[5][5] = {}, overlapping = 0, separate = 0;
    for (int i = 0; i < 20000; ++i) {
        int ka = i % 5, kb = (i / 5) % 5;
        auto sa = RandomShape(ka);
        auto sb = RandomShape(kb);
        btTransform xa = RandomPose(0.5f), xb = RandomPose(3.f);
        int quick = physics_detail::QuickShapeOverlap(sa.get(), xa, sb.get(), xb);
        if (quick < 0) {
            // Only a box against a box is left to the general algorithm.
            EXPECT_TRUE(ka == 0 && kb == 0) << names[ka] << " vs " << names[kb] << " not answered";
            continue;
        }
        btCollisionObject a, b;
        a.setCollisionShape(sa.get());
        a.setWorldTransform(xa);
        b.setCollisionShape(sb.get());
        b.setWorldTransform(xb);
        PenetrationSeen seen;
        world.contactPairTest(&a, &b, seen);
        ASSERT_EQ(quick == 1, seen.hit) << "pair " << i << ": " << names[ka] << " vs " << names[kb];
        ++checked[ka][kb];
        (seen.hit ? overlapping : separate)++;
    }
    // Both answers occur often enough for the comparison to mean something.
    EXPECT_GT(overlapping, 2000);
    EXPECT_GT(separate, 2000);
    for (int a = 0; a < 5; ++a)
        for (int b = 0; b < 5; ++b)
            if (a || b) {
                EXPECT_GT(checked[a][b], 100) << names[a] << " vs " << names[b];
            }
}

// Box against box: the separating-axis and corner answers agree with Bullet's general algorithm
// wherever they answer, also for long boxes far down a track (where float poses are coarse) and
// for axis-aligned pairs with parallel edges, and they answer nearly every pair, leaving only
// contacts within the rounding of the edges to the general algorithm.
TEST_F(QuickOverlapTest, BoxPairsAreAnsweredBySeparatingAxesAsBulletWould) {
    int answered = 0, overlapping = 0, separate = 0;
    const int n = 12000;
    for (int i = 0; i < n; ++i) {
        const bool far = i % 3 == 0;      // a track piece thousands of units from the origin
        const bool aligned = i % 4 == 0;  // both boxes unrotated: every pair of edges parallel
        btVector3 ha(U(0.05f, 3.f), U(0.05f, 3.f), far ? U(5.f, 60.f) : U(0.05f, 3.f));
        btVector3 hb(U(0.05f, 1.5f), U(0.05f, 1.5f), U(0.05f, 1.5f));
        btBoxShape sa(ha), sb(hb);
        sa.setMargin(std::min(0.04f, ha.minAxis() * 0.1f));
        sb.setMargin(std::min(0.04f, hb.minAxis() * 0.1f));
        btTransform xa = RandomPose(0.5f), xb = RandomPose(3.f);
        if (aligned) {
            xa.setRotation(btQuaternion::getIdentity());
            xb.setRotation(btQuaternion::getIdentity());
        }
        if (far) {
            const btVector3 shift(0.f, 0.f, U(1500.f, 3000.f));
            xa.setOrigin(xa.getOrigin() + shift);
            xb.setOrigin(xb.getOrigin() + shift + btVector3(0.f, 0.f, U(-ha.z(), ha.z())));
        }
        int quick = physics_detail::QuickShapeOverlap(&sa, xa, &sb, xb);
        if (quick < 0) continue;
        ++answered;
        btCollisionObject a, b;
        a.setCollisionShape(&sa);
        a.setWorldTransform(xa);
        b.setCollisionShape(&sb);
        b.setWorldTransform(xb);
        PenetrationSeen seen;
        world.contactPairTest(&a, &b, seen);
        ASSERT_EQ(quick == 1, seen.hit) << "pair " << i << (far ? " far" : "") << (aligned ? " aligned" : "");
        (seen.hit ? overlapping : separate)++;
    }
    EXPECT_GT(answered, n * 9 / 10);
    EXPECT_GT(overlapping, 1500);
    EXPECT_GT(separate, 1500);
}

}  // namespace
}  // namespace engine::test
