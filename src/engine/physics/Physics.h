// Physics queries and project settings for game code: ray casts (closest and all hits), box and
// sphere casts, overlaps, batched parallel ray and box casts, gravity, the layer matrix and a
// debug listing of every collider. Queries search the active scene's world (and the persistent
// scene's, if it has colliders) as of the last step plus any transform moved since.
#pragma once
#include <limits>
#include <vector>

#include "engine/core/Layers.h"
#include "engine/core/Math.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RaycastHit.h"

namespace engine {

enum class QueryTriggerInteraction {
    UseGlobal,  // Physics::queriesHitTriggers() decides
    Ignore,
    Collide,
};

// One request of a batched ray cast.
struct RaycastCommand {
    Vec3 from{0.f};
    Vec3 direction{0.f, 0.f, 1.f};
    float distance = std::numeric_limits<float>::infinity();
    LayerMask layerMask = LayerMask::Everything();
    QueryTriggerInteraction queryTriggerInteraction = QueryTriggerInteraction::UseGlobal;
};

// One request of a batched box cast.
struct BoxcastCommand {
    Vec3 center{0.f};
    Vec3 halfExtents{0.5f};
    Quat orientation{1.f, 0.f, 0.f, 0.f};
    Vec3 direction{0.f, 0.f, 1.f};
    float distance = std::numeric_limits<float>::infinity();
    LayerMask layerMask = LayerMask::Everything();
    QueryTriggerInteraction queryTriggerInteraction = QueryTriggerInteraction::UseGlobal;
};

// A collider's shape and world pose for a wireframe drawer.
struct ColliderDebugShape {
    ColliderShapeKind kind = ColliderShapeKind::Box;
    Vec3 position{0.f};  // world centre of the shape
    Quat rotation{1.f, 0.f, 0.f, 0.f};
    Vec3 halfExtents{0.f};                            // box (scaled)
    float radius = 0.f;                               // sphere, capsule (scaled)
    float height = 0.f;                               // capsule total height (scaled)
    int axis = 1;                                     // capsule axis 0/1/2 in the shape's rotation
    const std::vector<Vec3>* meshVertices = nullptr;  // mesh: world = position + rotation * v (scale baked)
    const std::vector<uint32_t>* meshIndices = nullptr;
    bool isTrigger = false;
    bool hasBody = false;
    Collider* collider = nullptr;
};

class Physics {
public:
    static constexpr float Infinity = std::numeric_limits<float>::infinity();
    static constexpr int AllLayers = -1;

    // Project settings (per Engine). Gravity defaults to (0, -9.81, 0).
    static Vec3 gravity();
    static void SetGravity(Vec3 g);
    // Whether queries hit trigger colliders when a query says UseGlobal (default true).
    static bool queriesHitTriggers();
    static void SetQueriesHitTriggers(bool on);

    // Layer matrix (engine::LayerSetup): changes refilter every body and collider at once.
    static void IgnoreLayerCollision(int layer1, int layer2, bool ignore = true);
    static bool GetIgnoreLayerCollision(int layer1, int layer2);

    // Closest hit along the ray (a zero direction hits nothing). A ray starting inside a
    // convex collider does not hit that collider.
    static bool Raycast(Vec3 origin, Vec3 direction, RaycastHit& hit, float maxDistance = Infinity,
                        LayerMask layerMask = LayerMask::Everything(),
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    static bool Raycast(Vec3 origin, Vec3 direction, float maxDistance = Infinity,
                        LayerMask layerMask = LayerMask::Everything(),
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    // Every collider on the ray (one hit per collider, its nearest), nearest first.
    static std::vector<RaycastHit> RaycastAll(Vec3 origin, Vec3 direction, float maxDistance = Infinity,
                                              LayerMask layerMask = LayerMask::Everything(),
                                              QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    // The same hits written into `out` (cleared first): a caller that keeps its vector asks
    // every frame without taking heap memory.
    static void RaycastAll(Vec3 origin, Vec3 direction, float maxDistance, LayerMask layerMask,
                           QueryTriggerInteraction triggers, std::vector<RaycastHit>& out);

    // Sweeps an oriented box from `center` along `direction`; first hit. Colliders the box
    // already overlaps where it starts are not reported.
    static bool BoxCast(Vec3 center, Vec3 halfExtents, Vec3 direction, RaycastHit& hit,
                        Quat orientation = Quat(1.f, 0.f, 0.f, 0.f), float maxDistance = Infinity,
                        LayerMask layerMask = LayerMask::Everything(),
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    // Sweeps a sphere; same rules as BoxCast.
    static bool SphereCast(Vec3 origin, float radius, Vec3 direction, RaycastHit& hit, float maxDistance = Infinity,
                           LayerMask layerMask = LayerMask::Everything(),
                           QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);

    // Colliders overlapping the sphere / box (each once, in a stable order).
    static std::vector<Collider*> OverlapSphere(Vec3 center, float radius,
                                                LayerMask layerMask = LayerMask::Everything(),
                                                QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    static std::vector<Collider*> OverlapBox(Vec3 center, Vec3 halfExtents, Quat orientation = Quat(1.f, 0.f, 0.f, 0.f),
                                             LayerMask layerMask = LayerMask::Everything(),
                                             QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);

    // Runs every command in parallel (worker threads; the call returns when all are done) and
    // writes results[i] for commands[i] (collider null when it hit nothing). Each worker job
    // takes at least minCommandsPerJob commands (values below 1 count as 1). Same answers as
    // calling Raycast / BoxCast one by one.
    static void RaycastBatch(const std::vector<RaycastCommand>& commands, std::vector<RaycastHit>& results,
                             int minCommandsPerJob = 1);
    static void BoxcastBatch(const std::vector<BoxcastCommand>& commands, std::vector<RaycastHit>& results,
                             int minCommandsPerJob = 1);

    // Pushes moved transforms and changed colliders into the physics world now (queries and the
    // step do this themselves).
    static void SyncTransforms();
    // Syncs, then a number that changes whenever a query could answer differently than before
    // (a collider or a solid body moved or changed, a step ran, a scene's world came or went):
    // answers cast under one value hold for as long as it stays the same.
    static uint64_t QueryVersion();

    // Every enabled collider of the active and persistent scenes with its world pose.
    static std::vector<ColliderDebugShape> DebugShapes();
};

// Registers the physics component types with the content registry.
void RegisterPhysicsComponents();

}  // namespace engine
