// The closed-form box and sphere sweeps answer what Bullet's general time-of-impact search
// answers (with boxes made sharp, as the closed forms see them), on thousands of random sweeps
// through a cluttered world of rotated boxes, capsules, spheres, triggers and body compounds.
#include <random>

#include "PhysicsTestWorld.h"
#include "engine/physics/internal/WorldImpl.h"

namespace engine::test {
namespace {

class SweepTest : public PhysicsTest {
protected:
    std::mt19937 rng{99};
    float U(float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); }

    SweepTest() {
        const int layers[] = {0, 3, 6, 9};
        for (int i = 0; i < 120; ++i) {
            GameObject* b = Box("Box" + std::to_string(i), Vec3(U(-30, 30), U(0, 8), U(-30, 30)),
                                Vec3(U(0.2f, 6), U(0.2f, 4), U(0.2f, 6)), layers[i % 4], i % 5 == 0);
            // Every third box axis-aligned: faces parallel to axis-aligned casts are the hard case.
            if (i % 3) b->transform().SetEulerAngles(Vec3(U(-40, 40), U(0, 360), U(-40, 40)));
        }
        for (int i = 0; i < 60; ++i) {
            GameObject* go = GameObject::Create("Cap" + std::to_string(i));
            go->SetLayer(layers[i % 4]);
            go->transform().SetPosition(Vec3(U(-30, 30), U(0, 8), U(-30, 30)));
            if (i % 2) go->transform().SetEulerAngles(Vec3(U(0, 90), U(0, 360), 0));
            auto* c = go->AddComponent<CapsuleCollider>();
            c->SetRadius(U(0.2f, 1.2f));
            c->SetHeight(U(0.5f, 5));
            c->SetDirection(i % 3);
            c->SetIsTrigger(i % 7 == 0);
        }
        for (int i = 0; i < 30; ++i) {
            GameObject* s = Sphere("Body" + std::to_string(i), Vec3(U(-30, 30), U(0, 8), U(-30, 30)), U(0.2f, 1.2f),
                                   true, layers[i % 4]);
            auto* rb = s->GetComponent<Rigidbody>();
            rb->SetIsKinematic(true);
            GameObject* child = GameObject::Create("Child" + std::to_string(i), &s->transform());
            child->transform().SetLocalPosition(Vec3(1.5f, 0, 0));
            child->transform().SetLocalEulerAngles(Vec3(0, U(0, 90), U(0, 90)));
            if (i % 2)
                child->AddComponent<BoxCollider>()->SetSize(Vec3(U(0.3f, 2), U(0.3f, 2), U(0.3f, 2)));
            else
                child->AddComponent<CapsuleCollider>()->SetHeight(U(0.5f, 3));
        }
        Step(2);
        Physics::SyncTransforms();
    }

    PhysicsWorld::Impl& impl() { return PhysicsWorld::Of(eng.scenes().activeScene()).impl(); }
};

// Signed distance from a point to a collider's surface (negative inside), from its debug shape.
float SurfaceDistance(const Collider* c, Vec3 p) {
    std::vector<ColliderDebugShape> shapes;
    PhysicsWorld::Of(*c->gameObject()->scene()).DebugShapes(shapes);
    for (auto& s : shapes) {
        if (s.collider != c) continue;
        Vec3 local = glm::inverse(s.rotation) * (p - s.position);
        switch (s.kind) {
            case ColliderShapeKind::Box: {
                Vec3 q = glm::abs(local) - s.halfExtents;
                return glm::length(glm::max(q, Vec3(0.f))) + std::min(std::max({q.x, q.y, q.z}), 0.f);
            }
            case ColliderShapeKind::Sphere:
                return glm::length(local) - s.radius;
            case ColliderShapeKind::Capsule: {
                float core = std::max(0.f, s.height * 0.5f - s.radius);
                Vec3 onAxis(0.f);
                onAxis[s.axis] = std::clamp(local[s.axis], -core, core);
                return glm::length(local - onAxis) - s.radius;
            }
            default:
                return 0.f;
        }
    }
    return 1e9f;
}

// Within a few millimetres of the caster box posed at the hit, and of the hit collider.
void ExpectPointOnBoth(const RaycastHit& h, Vec3 center, Vec3 half, Quat q, Vec3 dir, float radius) {
    Vec3 at = center + dir * h.distance;
    if (radius > 0.f) {
        EXPECT_NEAR(glm::length(h.point - at), radius, 5e-3f);
    } else {
        Vec3 local = glm::inverse(q) * (h.point - at);
        Vec3 out = glm::max(glm::abs(local) - half, Vec3(0.f));
        EXPECT_LT(glm::length(out), 5e-3f);
    }
    EXPECT_LT(std::abs(SurfaceDistance(h.collider, h.point)), 5e-3f) << h.collider->name();
}

TEST_F(SweepTest, ClosedFormSweepsMatchTheTimeOfImpactSearch) {
    auto& I = impl();
    int hits = 0, agree = 0, grazes = 0;
    const int n = 4000;
    for (int i = 0; i < n; ++i) {
        bool sphere = i % 4 == 3;
        Vec3 c(U(-35, 35), U(-1, 9), U(-35, 35));
        Vec3 half(U(0.05f, 1.5f), U(0.05f, 1.5f), U(0.05f, 1.5f));
        float radius = sphere ? U(0.05f, 1.2f) : 0.f;
        Quat q = glm::normalize(Quat(U(-1, 1), U(-1, 1), U(-1, 1), U(-1, 1)));
        if (i % 5 == 0) q = Quat(1, 0, 0, 0);
        Vec3 dir = glm::normalize(Vec3(U(-1, 1), U(-0.4f, 0.4f), U(-1, 1)));
        if (i % 6 == 0) dir = Vec3(0, 0, 1);
        float dist = U(1, 60);
        uint32_t masks[] = {~0u, 1u, (1u << 3) | (1u << 6), ~0u};
        uint32_t mask = masks[i % 4];
        bool triggers = i % 2 == 0;
        RaycastHit exact, ref;
        bool he = physics_detail::ClosestSweepOn(I, c, half, radius, q, dir, dist, mask, triggers, exact);
        bool hr = physics_detail::ClosestSweepReferenceOn(I, c, half, radius, q, dir, dist, mask, triggers, ref);
        if (he) {
            ++hits;
            ExpectPointOnBoth(exact, c, half, q, dir, radius);
        }
        if (he != hr) {
            // Only a graze may differ: the hit one side reports must be nearly tangential, so
            // a slightly thinner caster misses it (or a slightly fatter one finds it).
            const RaycastHit& h = he ? exact : ref;
            float d = std::abs(glm::dot(h.normal, dir));
            EXPECT_LT(d, 0.05f) << "sweep " << i << " exact " << he << " reference " << hr << " at " << h.distance
                                << " on " << h.collider->name();
            ++grazes;
            continue;
        }
        if (!he) continue;
        ++agree;
        // The search stops within about a millimetre of contact, measured along the normal: on a
        // grazing contact that is a longer way along the sweep.
        float facing = std::max(std::abs(glm::dot(exact.normal, dir)), 0.01f);
        EXPECT_NEAR(exact.distance, ref.distance, std::max(4e-3f, 1e-3f / facing))
            << "sweep " << i << (sphere ? " sphere " : " box ") << exact.collider->name() << " / "
            << ref.collider->name();
        if (exact.collider != ref.collider) {
            // Two colliders touched within the tolerance of each other.
            continue;
        }
        // Normals agree unless the contact is edge-on (then any normal between the faces is right).
        float cosine = glm::dot(exact.normal, ref.normal);
        if (cosine < 0.99f) {
            EXPECT_GT(cosine, 0.f) << "sweep " << i << " on " << exact.collider->name();
        }
    }
    EXPECT_GT(hits, n / 4);
    EXPECT_LT(grazes, n / 100);
    RecordProperty("hits", hits);
    std::printf("hits %d agree %d grazes %d\n", hits, agree, grazes);
}

}  // namespace
}  // namespace engine::test
