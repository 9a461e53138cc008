// Internal: the state of one scene's physics world, shared by the world's source files
// (sync and step, queries, events).
#pragma once
#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include "engine/core/Object.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/ConstantForce.h"
#include "engine/physics/Joint.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/internal/BodyCompoundAlgorithm.h"
#include "engine/physics/internal/PhysicsState.h"

namespace engine {

struct PhysicsWorld::Impl {
    Impl();
    ~Impl();

    btDefaultCollisionConfiguration config{physics_detail::BodyAlgorithmsConfiguration()};
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    btSphereShape placeholder{0.05f};  // shape of a body without solid colliders (never pairs)
    // Trigger colliders are kept out of Bullet's world, in trees of their own, one per layer:
    // Bullet never pairs them (their overlaps come from the event pass), the event pass looks
    // for a body's static triggers among triggers only, and a query that wants no triggers, or
    // none of a layer's, does not walk them (a level's coins and rings lie along every lane).
    // A leaf's data is the trigger's collision object.
    static constexpr int kLayers = 32;
    btDbvt triggerTrees[kLayers];
    int triggerTreeLeaves[kLayers] = {};  // population of each when it was last balanced
    uint32_t triggerLayers = 0;           // layers whose tree holds a trigger

    std::vector<Collider*> colliders;
    std::vector<Rigidbody*> bodies;
    std::vector<ConstantForce*> forces;
    std::vector<Joint*> joints;
    bool jointsDirty = false;  // a joint, or a body a joint may use, was added, removed or changed
    uint64_t nextOrder = 1;

    bool anyDirty = true;       // every body and collider must be visited at the next sync
    bool topologyDirty = true;  // owners must be recomputed for every collider
    bool filterDirty = true;    // every object must be re-added (layer matrix changed)
    // Bodies and colliders the next sync visits: moved (their transform or one above changed)
    // or marked changed. A sync without a full pass visits only these.
    std::vector<Rigidbody*> queuedBodies;
    std::vector<Collider*> queuedColliders;
    // Bodies whose compound must be rebuilt (compoundDirty) and whose settings must be applied
    // (settingsDirty), each listed once while its flag is set, so a sync touches only those.
    std::vector<Rigidbody*> rebuildBodies;
    std::vector<Rigidbody*> settingsBodies;
    uint64_t syncedHierarchyVersion = ~0ull;
    // Bumped whenever what a query can see may have changed (a collider or solid body moved,
    // placed or rebuilt, a step); equal values mean equal answers.
    uint64_t queryVersion = 1;
    size_t syncVisits = 0;  // bodies and colliders the last sync that ran looked at
    uint64_t layerVersion = ~0ull;
    bool syncing = false;
    int fixedTreeLeaves = 0;  // population of Bullet's fixed tree when it was last balanced

    // Pairs keyed by the registration order of their two colliders (smaller first).
    using PairKey = std::pair<uint64_t, uint64_t>;
    struct Pair {
        Ref<Collider> a, b;
    };
    // Pair tables as sorted arrays: a pair starting or ending reuses the array's room instead
    // of allocating a tree node (runners cross new trigger and ground pairs every step).
    struct PairTable : std::vector<std::pair<PairKey, Pair>> {
        size_t count(const PairKey& k) const {
            auto it = Find(k);
            return it != end() && it->first == k ? 1 : 0;
        }
        void emplace(const PairKey& k, const Pair& p) {
            auto it = Find(k);
            if (it != end() && it->first == k) return;
            insert(it, {k, p});
        }

    private:
        const_iterator Find(const PairKey& k) const {
            return std::lower_bound(begin(), end(), k, [](const auto& e, const PairKey& v) { return e.first < v; });
        }
    };
    PairTable triggerPairs;
    // Scratch of Remove's exits, one list per nesting level (an exit callback may remove more
    // colliders): a collider switched off and on again takes no heap memory once warm.
    static constexpr int kExitDepths = 4;
    std::vector<Pair> exitScratch[kExitDepths];
    int removeDepth = 0;
    // Bumped whenever something that does not move with an awake body may have changed (a
    // static or sleeping collider placed, moved, reshaped or re-layered; any full sync). While
    // it holds still, trigger pairs between two resting sides keep last step's answer untested.
    uint64_t restingVersion = 1;
    uint64_t eventsRestingVersion = 0;  // the value the last event pass saw
    PairTable contactPairs;
    bool delivering = false;

    // Scratch of the event pass, reused every step so a steady step allocates nothing.
    struct PairEntry {
        PairKey key;
        Pair pair;
        int kind = 0;  // 0 enter, 1 stay
    };
    std::vector<PairEntry> overlapsNow;
    btAlignedObjectArray<const btDbvtNode*> overlapStack;  // tree walk of the trigger pass
    struct PendingEvent {
        int kind;
        Pair pair;
    };
    std::vector<PendingEvent> pendingEvents;
    struct ContactRecord {
        PairKey key;
        uint32_t sequence;
        Collider* a;
        Collider* b;
        float distance;
        ContactPoint point;  // as seen from a
    };
    std::vector<ContactRecord> contactRecords;
    std::vector<PairKey> touchingKeys;
    std::vector<PairKey> stillKeys;                        // touching pairs of manifolds the step left alone
    std::vector<ContactPoint> contactScratch;              // room for the contacts of a collision enter
    std::vector<std::pair<size_t, size_t>> enteredGroups;  // ranges of contactRecords
};

namespace physics_detail {

inline ObjectInfo* InfoOf(const btCollisionObject* o) { return static_cast<ObjectInfo*>(o->getUserPointer()); }

// The collider behind a Bullet object and a compound child index (-1 when not a child).
inline Collider* ResolveCollider(const ObjectInfo* info, int childIndex) {
    if (!info) return nullptr;
    if (info->collider) return info->collider;
    if (info->body) {
        auto& ch = info->body->state().children;
        if (childIndex >= 0 && static_cast<size_t>(childIndex) < ch.size()) return ch[static_cast<size_t>(childIndex)];
        if (ch.size() == 1) return ch[0];
    }
    return nullptr;
}

// A body Bullet has put to sleep: it has not moved since it fell asleep and will not move
// until something wakes it (a force, a contact, a teleport).
inline bool Resting(const Rigidbody* b) {
    if (!b) return false;
    const auto& bs = b->state();
    return bs.inWorld && bs.body && bs.body->getActivationState() == ISLAND_SLEEPING;
}

inline PhysicsWorld::Impl::PairKey MakeKey(const Collider* a, const Collider* b) {
    uint64_t x = a->state().order, y = b->state().order;
    return x < y ? std::make_pair(x, y) : std::make_pair(y, x);
}

// Read-only queries of one world, safe to run on many threads at once (after a Sync).
bool ClosestRayOn(const PhysicsWorld::Impl& I, Vec3 origin, Vec3 direction, float maxDistance, uint32_t mask,
                  bool triggers, RaycastHit& hit);
bool ClosestSweepOn(const PhysicsWorld::Impl& I, Vec3 center, Vec3 halfExtents, float radius, Quat orientation,
                    Vec3 direction, float maxDistance, uint32_t mask, bool triggers, RaycastHit& hit);
// The same sweep through Bullet's general time-of-impact search for every shape, with boxes
// nearly sharp: the slow path the closed-form tests are checked against.
bool ClosestSweepReferenceOn(const PhysicsWorld::Impl& I, Vec3 center, Vec3 halfExtents, float radius, Quat orientation,
                             Vec3 direction, float maxDistance, uint32_t mask, bool triggers, RaycastHit& hit);

// Whether two shapes as the world builds them overlap (what a penetrating closest point of
// Bullet's closest-point algorithms says): 1 yes, 0 no, -1 when only those algorithms can
// tell (box against box, meshes).
int QuickShapeOverlap(const btCollisionShape* a, const btTransform& xa, const btCollisionShape* b,
                      const btTransform& xb);

// A standalone collider's object (a static solid, or any trigger) into, out of, or moved in
// whichever holds it: Bullet's world, or its layer's trigger tree.
void AddStandalone(PhysicsWorld::Impl& I, ColliderState& st, int group, int mask);
void RemoveStandalone(PhysicsWorld::Impl& I, ColliderState& st);
void MoveStandalone(PhysicsWorld::Impl& I, ColliderState& st);
// Rebuilds a trigger tree balanced when its population changed by more than a few since.
void BalanceTriggerTrees(PhysicsWorld::Impl& I);

// The collision object behind a leaf of one of Bullet's broadphase trees or of a trigger tree.
inline const btCollisionObject* ProxyLeafObject(const btDbvtNode* leaf) {
    return static_cast<const btCollisionObject*>(static_cast<btBroadphaseProxy*>(leaf->data)->m_clientObject);
}
inline const btCollisionObject* TriggerLeafObject(const btDbvtNode* leaf) {
    return static_cast<const btCollisionObject*>(leaf->data);
}

// Delivers trigger / collision callbacks to every live component of an object.
void DeliverTrigger(int kind, Collider* self, Collider* other);  // kind: 0 enter, 1 stay, 2 exit

}  // namespace physics_detail
}  // namespace engine
