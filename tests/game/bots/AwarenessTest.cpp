// Obstacle awareness: the kd-tree scan against a brute-force search, obstacle boxes and side
// tests, and the batched ray caster on a real physics world and engine frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "engine/content/ComponentRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Physics.h"
#include "engine/render/MeshRenderer.h"
#include "game/bots/BotObstacleData.h"
#include "game/bots/GlobalRaycast.h"
#include "game/bots/ObstacleCoordinator.h"

using namespace engine;
using game::BotObstacleData;
using game::GlobalRaycast;
using game::ObstacleCoordinator;
using game::RayReceiver;

namespace {

// Gives each test its own engine with default layers and the physics components registered. The
// engine is a member, so it exists before the constructor body runs and outlives the destructor
// body. Declare it first in a test: the objects created afterwards need it.
struct AwareWorld {
    Engine eng;
    AwareWorld() {
        Log::SetQuiet(true);
        LayerSetup::Get().ResetToDefaults();
        RegisterPhysicsComponents();
    }
    // The quiet flag is global to the log, so it is switched back for the tests that follow.
    ~AwareWorld() { Log::SetQuiet(false); }
};

TEST(ObstacleCoordinator, ScanMatchesABruteForceSearch) {
    AwareWorld w;
    // A fixed seed repeats the same points and queries on every run.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> x(-10.f, 10.f), y(0.f, 3.f), z(0.f, 1500.f);
    std::vector<Vec3> points(500);
    for (Vec3& p : points) p = Vec3(x(rng), y(rng), z(rng));
    ObstacleCoordinator* c = GameObject::Create("Coordinator")->AddComponent<ObstacleCoordinator>();
    c->Build(points);
    int nonEmpty = 0;
    for (int q = 0; q < 200; ++q) {
        Vec3 at(x(rng), 1.f, z(rng));
        // The points lie about one per 60 square units of track. A radius of 30 spans the whole
        // width and usually holds around 20 of them; a radius of 5 holds one or so, which brings
        // in empty and nearly empty results.
        float radius = q % 4 == 0 ? 5.f : 30.f;
        std::vector<Vec3> expected;
        for (const Vec3& p : points)
            if (glm::distance(p, at) < radius) expected.push_back(p);
        std::vector<Vec3> got = c->Scan(at, radius);
        // Nearest first.
        for (size_t i = 1; i < got.size(); ++i)
            ASSERT_LE(glm::distance(got[i - 1], at), glm::distance(got[i], at) + 1e-4f);
        // The scan answers by distance and the brute-force list by index, so both are put into one
        // order before the exact comparison. This relies on the random z values being distinct, as
        // ties could land either way round.
        auto byZ = [](const Vec3& a, const Vec3& b) { return a.z < b.z; };
        std::sort(expected.begin(), expected.end(), byZ);
        std::sort(got.begin(), got.end(), byZ);
        ASSERT_EQ(got, expected) << "query " << q;
        nonEmpty += !got.empty();
    }
    // Keeps the comparison from passing on empty lists alone: more than half of the 200 queries
    // must find something.
    EXPECT_GT(nonEmpty, 100);
    // A radius holding no obstacle gives an empty array.
    EXPECT_TRUE(c->Scan({500.f, 0.f, -500.f}, 30.f).empty());
    // The distance test is strict, so a zero radius excludes even the point it is centred on.
    EXPECT_TRUE(c->Scan(points[0], 0.f).empty());
}

TEST(ObstacleCoordinator, TakesTheSceneObstaclesItFindsWhenCreated) {
    AwareWorld w;
    for (float z : {10.f, 40.f, 70.f}) {
        GameObject* o = GameObject::Create("Obstacle");
        o->transform().SetPosition({0.f, 1.f, z});
        o->AddComponent<BotObstacleData>();
        // An inactive obstacle is not collected, which leaves the two at z 10 and 40.
        if (z == 70.f) o->SetActive(false);
    }
    // Created after the obstacles because it gathers them at this moment.
    ObstacleCoordinator* c = GameObject::Create("Coordinator")->AddComponent<ObstacleCoordinator>();
    EXPECT_EQ(ObstacleCoordinator::Instance.Get(), c);
    ASSERT_EQ(c->_obstacles.size(), 2u);
    GameObject* late = GameObject::Create("Late");
    late->transform().SetPosition({0.f, 1.f, 12.f});
    late->AddComponent<BotObstacleData>();
    // The late obstacle at z 12 is as near to the query as the one at z 10, one unit away, so only
    // its late creation keeps it out.
    EXPECT_EQ(c->Scan({0.f, 1.f, 11.f}, 5.f), (std::vector<Vec3>{{0.f, 1.f, 10.f}})) << "later obstacles are not in it";
    w.eng.DestroyImmediate(c->gameObject());
    // The static reference must test as empty once its object is destroyed, not keep pointing at
    // it.
    EXPECT_FALSE(ObstacleCoordinator::Instance);
}

TEST(BotObstacleData, BoxAroundItsMeshesAndSideTests) {
    AwareWorld w;
    GameObject* bare = GameObject::Create("Bare");
    bare->transform().SetPosition({3.f, 1.f, 50.f});
    auto* none = bare->AddComponent<BotObstacleData>();
    GameObject* wall = GameObject::Create("Wall");
    wall->transform().SetPosition({0.f, 0.f, 100.f});
    GameObject* part = GameObject::Create("Part", &wall->transform());
    // Centred on x 4 and y 1 with a scale of 2, the mesh covers x 3 to 5 and y 0 to 2. Joined with
    // the wall's pivot at x 0, the box runs from 0 to 5, so its centre is at x 2.5.
    part->transform().SetLocalPosition({4.f, 1.f, 0.f});
    part->transform().SetLocalScale({2.f, 2.f, 1.f});
    part->AddComponent<MeshRenderer>()->mesh = Mesh::Primitive("box");
    auto* data = wall->AddComponent<BotObstacleData>();
    w.eng.RunFrames(1);
    EXPECT_EQ(none->bounds.center, Vec3(3.f, 1.f, 50.f));
    // With no mesh to enclose, the box shrinks to a point at the object's own position.
    EXPECT_EQ(none->bounds.extents, Vec3(0.f));
    EXPECT_NE(none->id, data->id);
    // The box holds the pivot and the child's mesh.
    EXPECT_NEAR(data->bounds.min().x, 0.f, 1e-5f);
    EXPECT_NEAR(data->bounds.max().x, 5.f, 1e-5f);
    EXPECT_NEAR(data->bounds.max().y, 2.f, 1e-5f);
    EXPECT_NEAR(data->bounds.center.z, 100.f, 1e-5f);
    struct Case {
        float botX;
        bool reverse, pivot;
        float expected;
    } cases[] = {
        {4.f, false, false, -1.f}, {4.f, true, false, -1.f},  // obstacle centre (2.5) left of the bot
        {1.f, false, false, 1.f},  {1.f, true, false, -1.f},  // right of the bot: reverse flips it
        {1.f, false, true, -1.f},                             // the pivot (0) is left of 1
    };
    for (const Case& c : cases) {
        // Both flags are set for each case, as all cases share one component.
        data->reverseDirection = c.reverse;
        data->useCenterFromPivot = c.pivot;
        EXPECT_EQ(data->CalculateAvoidDirection({c.botX, 0.f, 90.f}), c.expected) << c.botX << c.reverse << c.pivot;
    }
    // The last case left the pivot option on, while the vector below is expected to lead to the
    // box centre.
    data->useCenterFromPivot = false;
    EXPECT_EQ(data->CalculateAvoidDirectionVector({0.f, 0.f, 90.f}), data->bounds.center - Vec3(0.f, 0.f, 90.f));
    // The wall stands at z 100, so it is ahead of a bot at 90 and behind one at 110.
    EXPECT_FALSE(data->IsObstacleBack({0.f, 0.f, 90.f}, true));
    EXPECT_TRUE(data->IsObstacleBack({0.f, 0.f, 110.f}, false));
}

TEST(GlobalRaycast, OneBatchAfterTheFrameWithCallbacksInOrderAndOnCastedEveryFrame) {
    AwareWorld w;
    GameObject* wall = GameObject::Create("Wall");
    // Layer 3 is bit 3 of a mask, the value 8 that the requests use below.
    wall->SetLayer(3);
    wall->transform().SetPosition({0.f, 0.f, 20.f});
    // One unit thick around z 20, so rays coming from z 0 meet the front face at 19.5.
    wall->AddComponent<BoxCollider>()->SetSize({10.f, 10.f, 1.f});
    GlobalRaycast* caster = GameObject::Create("Caster")->AddComponent<GlobalRaycast>();
    EXPECT_EQ(GlobalRaycast::Instance.Get(), caster);
    EXPECT_GE(caster->_jobsCount, 1);
    int casted = 0;
    std::vector<int> order;
    caster->AddActionOnCasted([&] { ++casted; });
    // A frame without requests still fires OnCasted once.
    w.eng.RunFrames(1);
    EXPECT_EQ(casted, 1);
    std::vector<std::shared_ptr<RayReceiver>> requests;
    // Sized up front because each callback writes to the slot of its own request.
    std::vector<RaycastHit> hits(40);
    for (int i = 0; i < 40; ++i) {
        auto r = std::make_shared<RayReceiver>();
        // Each third request, 14 of the 40, starts at x 50, far outside the wall's half width of
        // 5, and must miss. The other 26 start between x -2 and 2 and hit.
        bool aimed = i % 3 != 0;
        r->ray.origin = Vec3(aimed ? float(i % 5) - 2.f : 50.f, 0.f, 0.f);
        r->ray.direction = Vec3(0.f, 0.f, 1.f);
        r->distance = 100.f;
        r->layerMask = LayerMask(8);
        // The index is captured by value since it changes with the loop; the two result lists are
        // captured by reference and must outlive the callbacks.
        r->onReceive.AddListener([&, i](const RaycastHit& h) {
            order.push_back(i);
            hits[i] = h;
        });
        requests.push_back(r);
    }
    // Requests made during the frame's updates are answered after them, in the same frame.
    for (auto& r : requests) caster->EnqueueData(r);
    w.eng.RunFrames(1);
    EXPECT_EQ(casted, 2);
    std::vector<int> expected;
    for (int i = 0; i < 40; ++i)
        if (i % 3 != 0) expected.push_back(i);
    EXPECT_EQ(order, expected) << "a miss gets no callback; hits come in request order";
    for (int i : expected) {
        EXPECT_NEAR(hits[i].point.z, 19.5f, 1e-3f);
        EXPECT_EQ(hits[i].collider->gameObject(), wall);
    }
    // The caster has let go of the answered requests; the test's own list keeps them alive for
    // reuse.
    EXPECT_TRUE(caster->_dataToProcess.empty());
    // The queue lives one frame: nothing is cast again unless enqueued again.
    order.clear();
    w.eng.RunFrames(2);
    EXPECT_TRUE(order.empty());
    // Two more frames without requests add two more notifications to the earlier two.
    EXPECT_EQ(casted, 4);
    // A layer the wall is not on: no hit.
    requests[1]->layerMask = LayerMask(1);
    // Request 1 is one of the aimed ones, starting at x -1, so only its mask, now bit 0, keeps it
    // from hitting the wall on layer 3.
    caster->EnqueueData(requests[1]);
    w.eng.RunFrames(1);
    EXPECT_TRUE(order.empty());
    EXPECT_EQ(casted, 5);
}

}  // namespace
