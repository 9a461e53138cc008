// The per-scene world: registration, sync of transforms into Bullet, the fixed step and the
// write-back of poses. Queries are in PhysicsQueries.cpp, events in PhysicsEvents.cpp.
#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Joint.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/SphereCollider.h"
#include "engine/physics/internal/BodyCompoundAlgorithm.h"
#include "engine/physics/internal/WorldImpl.h"

namespace engine {

using namespace physics_detail;

namespace {

constexpr float kMinSize = 1e-4f;

Vec3 AbsScale(Vec3 s) { return glm::abs(s); }

// Builds the Bullet shape of a collider at the given world scale (scale is baked in).
void BuildShape(Collider* c, ColliderState& st, Vec3 scale) {
    Vec3 s = AbsScale(scale);
    st.shape.reset();
    st.meshInterface.reset();
    st.builtScale = scale;
    switch (c->shapeKind()) {
        case ColliderShapeKind::Box: {
            Vec3 half = glm::max(glm::abs(static_cast<BoxCollider*>(c)->size()) * s * 0.5f, Vec3(kMinSize));
            auto box = std::make_unique<btBoxShape>(ToBt(half));
            // Keep the margin inside small boxes (Bullet subtracts it from the half extents).
            box->setMargin(std::min(0.04f, std::min({half.x, half.y, half.z}) * 0.1f));
            st.shape = std::move(box);
            break;
        }
        case ColliderShapeKind::Sphere: {
            float r = std::abs(static_cast<SphereCollider*>(c)->radius()) * std::max({s.x, s.y, s.z});
            st.shape = std::make_unique<btSphereShape>(std::max(r, kMinSize));
            break;
        }
        case ColliderShapeKind::Capsule: {
            auto* cap = static_cast<CapsuleCollider*>(c);
            int a = cap->direction();
            float sa = s[a], so = std::max(s[(a + 1) % 3], s[(a + 2) % 3]);
            float r = std::max(std::abs(cap->radius()) * so, kMinSize);
            float cyl = std::max(0.f, std::abs(cap->height()) * sa - 2.f * r);
            if (a == 0)
                st.shape = std::make_unique<btCapsuleShapeX>(r, cyl);
            else if (a == 2)
                st.shape = std::make_unique<btCapsuleShapeZ>(r, cyl);
            else
                st.shape = std::make_unique<btCapsuleShape>(r, cyl);
            break;
        }
        case ColliderShapeKind::Mesh: {
            const PhysicsMesh& m = static_cast<MeshCollider*>(c)->mesh();
            st.meshVertices.clear();
            st.meshIndices.clear();
            st.debugVertices.clear();
            st.debugIndices = m.indices;
            for (Vec3 v : m.vertices) {
                st.meshVertices.push_back(ToBt(v * scale));
                st.debugVertices.push_back(v * scale);
            }
            for (uint32_t i : m.indices) st.meshIndices.push_back(static_cast<int>(i));
            if (st.meshIndices.empty()) {
                st.shape = std::make_unique<btEmptyShape>();
                break;
            }
            btIndexedMesh im;
            im.m_numTriangles = static_cast<int>(st.meshIndices.size() / 3);
            im.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(st.meshIndices.data());
            im.m_triangleIndexStride = 3 * sizeof(int);
            im.m_numVertices = static_cast<int>(st.meshVertices.size());
            im.m_vertexBase = reinterpret_cast<const unsigned char*>(st.meshVertices.data());
            im.m_vertexStride = sizeof(btVector3);
            im.m_indexType = PHY_INTEGER;
            im.m_vertexType = PHY_FLOAT;
            st.meshInterface = std::make_unique<btTriangleIndexVertexArray>();
            st.meshInterface->addIndexedMesh(im, PHY_INTEGER);
            st.shape = std::make_unique<btBvhTriangleMeshShape>(st.meshInterface.get(), true);
            break;
        }
    }
    st.shapeDirty = false;
}

// World pose of a collider's shape: the object's pose with the (scaled) centre applied.
void ComputePose(Collider* c, ColliderState& st) {
    const Transform& t = c->transform();
    st.worldPos = t.TransformPoint(c->center());
    st.worldRot = t.rotation();
}

Rigidbody* FindOwner(Collider* c) {
    // Reused (main thread only): a sync of moved colliders allocates nothing.
    static std::vector<Rigidbody*> list;
    for (Transform* t = &c->transform(); t; t = t->parent()) {
        list.clear();
        t->gameObject()->GetComponents(list);
        for (Rigidbody* b : list)
            if (b->state().registered) return b;
    }
    return nullptr;
}

int Depth(const Transform& t) {
    int d = 0;
    for (const Transform* p = t.parent(); p; p = p->parent()) ++d;
    return d;
}

uint32_t LayerBit(int layer) { return 1u << (layer & 31); }

// A body whose compound must be rebuilt, or whose settings must be applied, at the next sync:
// flagged and listed once, so the sync visits the listed bodies instead of every body.
void NeedRebuild(PhysicsWorld::Impl& I, Rigidbody* b) {
    auto& bs = b->state();
    if (bs.compoundDirty) return;
    bs.compoundDirty = true;
    I.rebuildBodies.push_back(b);
}
void NeedSettings(PhysicsWorld::Impl& I, Rigidbody* b) {
    auto& bs = b->state();
    if (bs.settingsDirty) return;
    bs.settingsDirty = true;
    I.settingsBodies.push_back(b);
}
// Bodies in the order of the world's body list (the order a full pass visits them in).
void SortByIndex(std::vector<Rigidbody*>& list) {
    if (list.size() > 1)
        std::sort(list.begin(), list.end(),
                  [](Rigidbody* x, Rigidbody* y) { return x->state().index < y->state().index; });
}
void Reindex(std::vector<Rigidbody*>& bodies, size_t from) {
    for (size_t i = from; i < bodies.size(); ++i) bodies[i]->state().index = i;
}

bool SamePose(const btTransform& a, const btTransform& b) {
    constexpr float eps = 1e-4f;
    if ((a.getOrigin() - b.getOrigin()).length2() > eps * eps) return false;
    for (int r = 0; r < 3; ++r)
        if ((a.getBasis()[r] - b.getBasis()[r]).length2() > eps * eps) return false;
    return true;
}

// Takes a collider's body out of the Bullet world before the collider's shape goes away
// (the compound points at it); the body is rebuilt and re-added at the sync.
void DetachFromBody(PhysicsWorld::Impl& I, ColliderState& st) {
    if (!st.owner) return;
    auto& bs = st.owner->state();
    if (bs.inWorld && st.childIndex >= 0) {
        I.world.removeRigidBody(bs.body.get());
        bs.inWorld = false;
    }
    NeedRebuild(I, st.owner);
}

}  // namespace

namespace physics_detail {

namespace {
btDbvtVolume ObjectBounds(const btCollisionObject* o) {
    btVector3 mn, mx;
    o->getCollisionShape()->getAabb(o->getWorldTransform(), mn, mx);
    return btDbvtVolume::FromMM(mn, mx);
}
// A trigger on a body moves every step: its leaf is kept a little larger than the trigger, so
// small moves leave the tree alone (Bullet's broadphase does the same for moving objects).
constexpr btScalar kMovingTriggerMargin = 0.05f;
}  // namespace

void AddStandalone(PhysicsWorld::Impl& I, ColliderState& st, int group, int mask) {
    btCollisionObject* o = st.object.get();
    if (st.info.trigger) {
        const int layer = st.layer & 31;
        btDbvtVolume bounds = ObjectBounds(o);
        if (st.owner) bounds.Expand(btVector3(kMovingTriggerMargin, kMovingTriggerMargin, kMovingTriggerMargin));
        st.triggerLeaf = I.triggerTrees[layer].insert(bounds, o);
        st.triggerTree = layer;
        I.triggerLayers |= 1u << layer;
    } else {
        I.world.addCollisionObject(o, group, mask);
    }
    st.inWorld = true;
}

void RemoveStandalone(PhysicsWorld::Impl& I, ColliderState& st) {
    if (!st.inWorld) return;
    if (st.triggerLeaf) {
        btDbvt& tree = I.triggerTrees[st.triggerTree];
        tree.remove(st.triggerLeaf);
        if (tree.m_leaves == 0) I.triggerLayers &= ~(1u << st.triggerTree);
        st.triggerLeaf = nullptr;
    } else {
        I.world.removeCollisionObject(st.object.get());
    }
    st.inWorld = false;
}

void MoveStandalone(PhysicsWorld::Impl& I, ColliderState& st) {
    if (!st.inWorld) return;
    if (!st.triggerLeaf) {
        I.world.updateSingleAabb(st.object.get());
        return;
    }
    btDbvt& tree = I.triggerTrees[st.triggerTree];
    btDbvtVolume bounds = ObjectBounds(st.object.get());
    if (st.owner)
        tree.update(st.triggerLeaf, bounds, kMovingTriggerMargin);
    else
        tree.update(st.triggerLeaf, bounds);
}

void BalanceTriggerTrees(PhysicsWorld::Impl& I) {
    for (int layer = 0; layer < PhysicsWorld::Impl::kLayers; ++layer) {
        btDbvt& tree = I.triggerTrees[layer];
        int& balanced = I.triggerTreeLeaves[layer];
        const int change = std::abs(tree.m_leaves - balanced);
        if (change == 0 || change < std::max(8, balanced / 8)) continue;
        balanced = tree.m_leaves;
        if (tree.m_root) tree.optimizeTopDown();
    }
}

}  // namespace physics_detail

PhysicsWorld::Impl::Impl() {
    world.setGravity(btVector3(0, -9.81f, 0));
    // Statics are moved by hand (updateSingleAabb); only active bodies need new bounds each step.
    world.setForceUpdateAllAabbs(false);
    physics_detail::RegisterBodyCompoundAlgorithm(dispatcher);
}

PhysicsWorld::Impl::~Impl() {
    // Constraints first: each is registered with both of its bodies.
    for (Joint* j : joints) {
        auto& js = j->state();
        if (js.inWorld) world.removeConstraint(js.constraint.get());
        js.inWorld = false;
        js.constraint.reset();
        js.bodyA = js.bodyB = nullptr;
        js.registered = false;
    }
    for (Collider* c : colliders) {
        auto& st = c->state();
        RemoveStandalone(*this, st);
        st.object.reset();
        st.registered = false;
        st.owner = nullptr;
    }
    for (Rigidbody* b : bodies) {
        auto& bs = b->state();
        if (bs.inWorld) world.removeRigidBody(bs.body.get());
        bs.inWorld = false;
        bs.registered = false;
    }
}

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) {
    // Versions of a new world never repeat those of an earlier one.
    static uint64_t worldsMade = 0;
    impl_->queryVersion = ++worldsMade << 40;
    auto& sys = PhysicsSystem::Get();
    sys.Register(this);
    impl_->world.setGravity(ToBt(sys.gravity()));
}

PhysicsWorld::~PhysicsWorld() {
    for (Collider* c : impl_->colliders) c->world_ = nullptr;
    for (Joint* j : impl_->joints) j->world_ = nullptr;
    for (Rigidbody* b : impl_->bodies) {
        b->velocity_ = b->velocity();
        b->world_ = nullptr;
    }
    impl_.reset();
    if (Engine::HasCurrent())
        if (auto* sys = Engine::Current().GetSystem<PhysicsSystem>()) sys->Unregister(this);
}

PhysicsWorld& PhysicsWorld::Of(Scene& scene) {
    if (auto* w = scene.GetService<PhysicsWorld>()) return *w;
    return scene.AddService<PhysicsWorld>();
}

PhysicsWorld* PhysicsWorld::Find(Scene& scene) { return scene.GetService<PhysicsWorld>(); }

void PhysicsWorld::SetGravity(Vec3 g) {
    impl_->world.setGravity(ToBt(g));
    // Bodies with gravity switched off keep their zero gravity (BT_DISABLE_WORLD_GRAVITY).
    for (Rigidbody* b : impl_->bodies)
        if (b->state().body) NeedSettings(*impl_, b);
    impl_->anyDirty = true;
}

void PhysicsWorld::GetTouching(const Rigidbody& body, std::vector<Collider*>& out) const {
    const size_t first = out.size();
    for (const auto& [key, pair] : impl_->contactPairs) {
        Collider* a = pair.a.Get();
        Collider* b = pair.b.Get();
        if (!a || !b) continue;
        Collider* other = a->state().owner == &body ? b : b->state().owner == &body ? a : nullptr;
        if (other && std::find(out.begin() + static_cast<std::ptrdiff_t>(first), out.end(), other) == out.end())
            out.push_back(other);
    }
}

size_t PhysicsWorld::bodyCount() const { return impl_->bodies.size(); }
size_t PhysicsWorld::colliderCount() const { return impl_->colliders.size(); }

// ---- registration ----

void PhysicsWorld::Add(Collider* c) {
    auto& I = *impl_;
    auto& st = c->state();
    if (st.registered) return;
    st.registered = true;
    st.order = I.nextOrder++;
    st.owner = nullptr;
    st.placementDirty = true;
    st.shapeDirty = true;
    st.stamp = ~0ull;
    st.info = ObjectInfo{};
    I.colliders.push_back(c);
    c->transform().AddPhysicsUser(1);
    I.anyDirty = true;
    I.topologyDirty = true;
}

void PhysicsWorld::Remove(Collider* c) {
    auto& I = *impl_;
    auto& st = c->state();
    if (!st.registered) return;
    st.registered = false;
    // Pairs end now: their exits are delivered at once, while both colliders still exist.
    std::vector<Impl::Pair> deep;
    const int depth = I.removeDepth++;
    std::vector<Impl::Pair>& exits = depth < Impl::kExitDepths ? I.exitScratch[depth] : deep;
    exits.clear();
    struct DepthGuard {
        int& d;
        ~DepthGuard() { --d; }
    } guard{I.removeDepth};
    for (auto it = I.triggerPairs.begin(); it != I.triggerPairs.end();) {
        if (it->first.first == st.order || it->first.second == st.order) {
            exits.push_back(it->second);
            it = I.triggerPairs.erase(it);
        } else {
            ++it;
        }
    }
    std::erase_if(I.contactPairs,
                  [&](const auto& kv) { return kv.first.first == st.order || kv.first.second == st.order; });
    RemoveStandalone(I, st);
    st.object.reset();
    DetachFromBody(I, st);
    st.owner = nullptr;
    st.childIndex = -1;
    std::erase(I.colliders, c);
    c->transform().AddPhysicsUser(-1);
    if (st.queued) {
        std::erase(I.queuedColliders, c);
        st.queued = false;
    }
    I.anyDirty = true;
    I.topologyDirty = true;
    for (auto& p : exits) {
        Collider* a = p.a.Get();
        Collider* b = p.b.Get();
        if (a && b) {
            DeliverTrigger(2, a, b);
            DeliverTrigger(2, b, a);
        }
    }
    exits.clear();
}

void PhysicsWorld::Add(Rigidbody* b) {
    auto& I = *impl_;
    auto& bs = b->state();
    if (bs.registered) return;
    bs.registered = true;
    bs.order = I.nextOrder++;
    bs.info = ObjectInfo{};
    bs.info.body = b;
    bs.children.clear();
    bs.triggers.clear();
    btRigidBody::btRigidBodyConstructionInfo ci(b->mass_, nullptr, &I.placeholder, btVector3(1, 1, 1));
    bs.body = std::make_unique<btRigidBody>(ci);
    bs.body->setUserPointer(&bs.info);
    btTransform t = MakeBt(b->transform().position(), b->transform().rotation());
    bs.body->setWorldTransform(t);
    bs.body->setInterpolationWorldTransform(t);
    bs.body->setLinearVelocity(ToBt(b->velocity_));
    bs.body->setAngularVelocity(ToBt(b->angularVelocity_));
    bs.stamp = ~0ull;
    bs.compoundDirty = bs.settingsDirty = false;
    NeedRebuild(I, b);
    NeedSettings(I, b);
    bs.index = I.bodies.size();
    I.bodies.push_back(b);
    b->transform().AddPhysicsUser(1);
    I.anyDirty = true;
    I.topologyDirty = true;
    I.jointsDirty = true;
}

void PhysicsWorld::Remove(Rigidbody* b) {
    auto& I = *impl_;
    auto& bs = b->state();
    if (!bs.registered) return;
    bs.registered = false;
    b->velocity_ = ToGlm(bs.body->getLinearVelocity());
    b->angularVelocity_ = ToGlm(bs.body->getAngularVelocity());
    // What was queued for a step this body now misses goes with that step: kept, it would land
    // as a kick whenever the object is switched on again (a pooled runner's last drive, seconds
    // later and a hundred metres away).
    bs.dv = bs.dw = bs.force = bs.torque = bs.accel = bs.angAccel = bs.angImpulse = Vec3(0.f);
    // No constraint may outlive the Bullet body it points at.
    DropJointsOf(bs.body.get());
    I.jointsDirty = true;
    if (bs.inWorld) I.world.removeRigidBody(bs.body.get());
    bs.inWorld = false;
    // Its colliders become static (or join a body further up) at the next sync.
    for (Collider* c : I.colliders)
        if (c->state().owner == b) {
            c->state().owner = nullptr;
            c->state().childIndex = -1;
            c->state().placementDirty = true;
        }
    bs.children.clear();
    bs.triggers.clear();
    bs.body.reset();
    bs.compound.reset();
    I.bodies.erase(I.bodies.begin() + static_cast<std::ptrdiff_t>(bs.index));
    Reindex(I.bodies, bs.index);
    b->transform().AddPhysicsUser(-1);
    if (bs.queued) {
        std::erase(I.queuedBodies, b);
        bs.queued = false;
    }
    if (bs.compoundDirty) std::erase(I.rebuildBodies, b);
    if (bs.settingsDirty) std::erase(I.settingsBodies, b);
    bs.compoundDirty = bs.settingsDirty = false;
    I.anyDirty = true;
    I.topologyDirty = true;
}

void PhysicsWorld::Add(ConstantForce* f) {
    if (std::find(impl_->forces.begin(), impl_->forces.end(), f) == impl_->forces.end()) impl_->forces.push_back(f);
}
void PhysicsWorld::Remove(ConstantForce* f) { std::erase(impl_->forces, f); }

void PhysicsWorld::MarkTopologyDirty() {
    impl_->topologyDirty = true;
    impl_->anyDirty = true;
}
void PhysicsWorld::MarkColliderDirty(Collider* c) {
    c->state().placementDirty = true;
    Queue(c);
}
void PhysicsWorld::MarkBodyDirty(Rigidbody* b) {
    if (!b->state().registered) return;
    NeedSettings(*impl_, b);
    Queue(b);
}
void PhysicsWorld::MarkBodyRebuild(Rigidbody* b) {
    if (!b->state().registered) return;
    NeedRebuild(*impl_, b);
    Queue(b);
}
void PhysicsWorld::Queue(Collider* c) {
    auto& st = c->state();
    if (!st.registered || st.queued) return;
    st.queued = true;
    impl_->queuedColliders.push_back(c);
}
void PhysicsWorld::Queue(Rigidbody* b) {
    auto& bs = b->state();
    if (!bs.registered || bs.queued) return;
    bs.queued = true;
    impl_->queuedBodies.push_back(b);
}

void PhysicsWorld::TakeMovedTransforms() {
    // Every world's bodies and colliders on or below a changed transform join their world's
    // queue; the walk skips branches with no physics in them.
    static std::vector<Transform*> moved, stack;
    Transform::TakeMovedPhysics(moved);
    for (Transform* root : moved) {
        stack.clear();
        stack.push_back(root);
        while (!stack.empty()) {
            Transform* t = stack.back();
            stack.pop_back();
            if (t->physicsUsersHere() > 0)
                for (auto& comp : t->gameObject()->components()) {
                    if (comp->physicsRole() == Component::PhysicsRole::Collider) {
                        auto* c = static_cast<Collider*>(comp.get());
                        if (c->world_) c->world_->Queue(c);
                    } else if (comp->physicsRole() == Component::PhysicsRole::Body) {
                        auto* b = static_cast<Rigidbody*>(comp.get());
                        // A parked body's move waits for it to leave the parking (see Sync).
                        if (b->world_ && !b->state().parked) b->world_->Queue(b);
                    }
                }
            for (Transform* ch : t->children())
                if (ch->hasPhysicsBelow()) stack.push_back(ch);
        }
    }
    moved.clear();
}
void PhysicsWorld::MarkFilterDirty() {
    impl_->filterDirty = true;
    impl_->anyDirty = true;
}

// ---- sync ----

namespace {

// Brings a body's Bullet pose to its transform's (a teleport) when the transform changed since.
void PoseBody(PhysicsWorld::Impl& I, Rigidbody* b) {
    auto& bs = b->state();
    const Transform& t = b->transform();
    uint64_t hs = t.HierarchyStamp();
    if (hs == bs.stamp) return;
    btTransform x = MakeBt(t.position(), t.rotation());
    bs.body->setWorldTransform(x);
    // A kinematic body keeps its last step's pose as the interpolation pose: Bullet
    // derives its velocity from the move, so it carries and pushes what it touches.
    if (!b->isKinematic() || bs.stamp == ~0ull) bs.body->setInterpolationWorldTransform(x);
    bs.body->activate(true);
    if (bs.inWorld) I.world.updateSingleAabb(bs.body.get());
    if (bs.hasSolid) ++I.queryVersion;
    bs.stamp = hs;
    bs.depth = Depth(t);
}

void ApplyBodySettings(PhysicsWorld::Impl& I, Rigidbody* b) {
    auto& bs = b->state();
    btRigidBody* body = bs.body.get();
    bool kinematic = b->isKinematic();
    if (kinematic) {
        body->setMassProps(0, btVector3(0, 0, 0));
    } else {
        btVector3 inertia(0, 0, 0);
        if (bs.hasSolid)
            bs.compound->calculateLocalInertia(b->mass(), inertia);
        else
            inertia = btVector3(1, 1, 1) * (0.4f * b->mass() * 0.25f);
        body->setMassProps(b->mass(), inertia);
    }
    body->updateInertiaTensor();
    if (b->useGravity() && !kinematic) {
        body->setFlags(body->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        body->setGravity(I.world.getGravity());
    } else {
        body->setFlags(body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
        body->setGravity(btVector3(0, 0, 0));
    }
    RigidbodyConstraints c = b->constraints();
    using RC = RigidbodyConstraints;
    body->setLinearFactor(btVector3(HasConstraint(c, RC::FreezePositionX) ? 0.f : 1.f,
                                    HasConstraint(c, RC::FreezePositionY) ? 0.f : 1.f,
                                    HasConstraint(c, RC::FreezePositionZ) ? 0.f : 1.f));
    body->setAngularFactor(btVector3(HasConstraint(c, RC::FreezeRotationX) ? 0.f : 1.f,
                                     HasConstraint(c, RC::FreezeRotationY) ? 0.f : 1.f,
                                     HasConstraint(c, RC::FreezeRotationZ) ? 0.f : 1.f));
    body->activate(true);
    bs.settingsDirty = false;
}

bool HasEnabledJoint(const PhysicsWorld::Impl& I, const Rigidbody* b) {
    for (const Joint* j : I.joints)
        if (j->isActiveAndEnabled() && (j->body() == b || j->connectedBody() == b)) return true;
    return false;
}

void RebuildBody(PhysicsWorld::Impl& I, Rigidbody* b) {
    auto& bs = b->state();
    btRigidBody* body = bs.body.get();
    if (bs.inWorld) I.world.removeRigidBody(body);
    bs.inWorld = false;
    std::sort(bs.children.begin(), bs.children.end(),
              [](Collider* x, Collider* y) { return x->state().order < y->state().order; });
    bs.compound = std::make_unique<btCompoundShape>(true, static_cast<int>(bs.children.size()));
    uint32_t bits = 0;
    for (size_t i = 0; i < bs.children.size(); ++i) {
        auto& st = bs.children[i]->state();
        st.childIndex = static_cast<int>(i);
        bs.compound->addChildShape(st.localToBody, st.shape.get());
        bits |= LayerBit(st.layer);
    }
    bs.hasSolid = !bs.children.empty();
    bs.info.layerBits = bits;
    bs.layer = b->gameObject()->layer();
    body->setCollisionShape(bs.hasSolid ? static_cast<btCollisionShape*>(bs.compound.get()) : &I.placeholder);
    bool kinematic = b->isKinematic();
    int flags =
        body->getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
    if (kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    body->setCollisionFlags(flags);
    // Kinematic bodies sleep too once they hold still (see Step); moving one wakes it.
    body->forceActivationState(ACTIVE_TAG);
    ApplyBodySettings(I, b);
    // Continuous collision so a fast runner cannot pass through thin ground in one step.
    if (bs.hasSolid && !kinematic) {
        btVector3 mn, mx;
        bs.compound->getAabb(btTransform::getIdentity(), mn, mx);
        btVector3 e = (mx - mn) * 0.5f;
        float minExtent = std::max(1e-3f, std::min({e.x(), e.y(), e.z()}));
        body->setCcdMotionThreshold(minExtent * 0.5f);
        body->setCcdSweptSphereRadius(minExtent * 0.4f);
    } else {
        body->setCcdMotionThreshold(0);
    }
    bs.compoundDirty = false;
    bs.parked = kinematic && !bs.hasSolid && bs.triggers.empty() && !HasEnabledJoint(I, b);
    if (bs.parked) return;
    // While parked its pose was left behind (nothing could see it); it joins at its pose now.
    PoseBody(I, b);
    int group = bs.hasSolid ? static_cast<int>(LayerBit(bs.layer)) : 0;
    int mask = bs.hasSolid ? static_cast<int>(LayerSetup::Get().collides[bs.layer & 31]) : 0;
    I.world.addRigidBody(body, group, mask);
    // addRigidBody hands every body the world's gravity; restore the per-body setting.
    ApplyBodySettings(I, b);
    bs.inWorld = true;
    bs.compoundDirty = false;
}

// Bullet moves objects that stay still into its fixed tree one insertion at a time; scenery
// laid out along the track makes that tree a chain hundreds deep, which every query then walks.
// Rebuilt top-down when its population changed by more than a few (a body falling asleep adds
// one leaf, which a balanced tree takes well; a rebuild allocates its nodes anew).
void BalanceFixedTree(PhysicsWorld::Impl& I) {
    btDbvt& fixed = I.broadphase.m_sets[1];
    int change = std::abs(fixed.m_leaves - I.fixedTreeLeaves);
    if (change == 0 || change < std::max(8, I.fixedTreeLeaves / 8)) return;
    I.fixedTreeLeaves = fixed.m_leaves;
    if (fixed.m_root) fixed.optimizeTopDown();
}

void PlaceStandalone(PhysicsWorld::Impl& I, Collider* c) {
    auto& st = c->state();
    RemoveStandalone(I, st);
    if (st.owner && !c->isTrigger()) {
        st.object.reset();
        return;
    }
    st.childIndex = -1;
    if (!st.object) st.object = std::make_unique<btCollisionObject>();
    btCollisionObject* o = st.object.get();
    o->setCollisionShape(st.shape.get());
    st.info = ObjectInfo{};
    st.info.collider = c;
    st.info.body = st.owner;
    st.info.layerBits = LayerBit(st.layer);
    st.info.trigger = c->isTrigger();
    o->setUserPointer(&st.info);
    int flags = btCollisionObject::CF_STATIC_OBJECT;
    if (c->isTrigger()) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    o->setCollisionFlags(flags);
    o->setWorldTransform(MakeBt(st.worldPos, st.worldRot));
    // Moved by hand; sleeping keeps the per-step bounds update away from the static scenery.
    o->forceActivationState(ISLAND_SLEEPING);
    AddStandalone(I, st, static_cast<int>(LayerBit(st.layer)),
                  static_cast<int>(LayerSetup::Get().collides[st.layer & 31]));
}

}  // namespace

void PhysicsWorld::Sync() {
    auto& I = *impl_;
    if (I.syncing) return;
    TakeMovedTransforms();
    const auto& layers = LayerSetup::Get();
    if (!I.anyDirty && I.queuedBodies.empty() && I.queuedColliders.empty() && I.rebuildBodies.empty() &&
        I.settingsBodies.empty() && !I.jointsDirty && layers.version == I.layerVersion)
        return;
    I.syncing = true;
    if (layers.version != I.layerVersion) {
        I.layerVersion = layers.version;
        I.filterDirty = true;
    }
    bool filter = I.filterDirty;
    // A full pass after registrations, topology and filter changes; otherwise only what moved
    // or was marked. Owners can only change when a parent chain or the set of bodies did.
    const bool full = I.anyDirty || filter;
    const uint64_t hierarchy = Transform::HierarchyVersion();
    const bool ownersMayChange = I.topologyDirty || hierarchy != I.syncedHierarchyVersion;

    if (full) ++I.restingVersion;

    // Bodies: teleports, layer changes, depth.
    I.syncVisits = 0;
    // A parked body (out of the Bullet world, touching nothing) is not posed: a switched-off
    // ragdoll's limbs follow the animated bones every frame, and no query or step can see them.
    // It takes its pose when it leaves the parking (RebuildBody) or a collider joins it.
    auto syncBody = [&](Rigidbody* b) {
        ++I.syncVisits;
        auto& bs = b->state();
        if (!bs.parked) PoseBody(I, b);
        if (I.topologyDirty) bs.depth = Depth(b->transform());
        if (b->gameObject()->layer() != bs.layer || filter) NeedRebuild(I, b);
    };

    // Colliders: owners, poses, shapes, placement.
    auto syncCollider = [&](Collider* c) {
        ++I.syncVisits;
        auto& st = c->state();
        const Transform& t = c->transform();
        uint64_t hs = t.HierarchyStamp();
        bool moved = hs != st.stamp;
        if (I.topologyDirty || (moved && ownersMayChange)) {
            Rigidbody* o = FindOwner(c);
            if (o != st.owner) {
                DetachFromBody(I, st);
                st.childIndex = -1;
                st.owner = o;
                st.placementDirty = true;
            }
        }
        int layer = c->gameObject()->layer();
        if (layer != st.layer || filter) {
            st.layer = layer;
            st.placementDirty = true;
        }
        if (moved || st.shapeDirty || st.placementDirty) {
            ComputePose(c, st);
            Vec3 scale = t.lossyScale();
            if (scale != st.builtScale) st.shapeDirty = true;
            st.stamp = hs;
        }
        if (st.shapeDirty) {
            // Nothing in Bullet may keep pointing at the old shape.
            RemoveStandalone(I, st);
            DetachFromBody(I, st);
            BuildShape(c, st, t.lossyScale());
            st.placementDirty = true;
        }
        if (st.owner && (moved || st.placementDirty)) {
            // Pose in the body's frame; a real change rebuilds the body's compound.
            auto& bs = st.owner->state();
            if (bs.parked) PoseBody(I, st.owner);
            btTransform local = bs.body->getWorldTransform().inverse() * MakeBt(st.worldPos, st.worldRot);
            if (!c->isTrigger() && (st.placementDirty || !SamePose(local, st.localToBody))) {
                NeedRebuild(I, st.owner);
                st.localToBody = local;
            }
        }
        if (moved || st.placementDirty || st.shapeDirty) {
            ++I.queryVersion;
            if (!st.owner || Resting(st.owner)) ++I.restingVersion;
        }
        if (st.placementDirty) {
            PlaceStandalone(I, c);
            if (st.owner) NeedRebuild(I, st.owner);
            st.placementDirty = false;
        } else if (moved && st.inWorld) {
            st.object->setWorldTransform(MakeBt(st.worldPos, st.worldRot));
            MoveStandalone(I, st);
        }
    };

    // Both passes visit in the order of the full lists (the order of the updates reaches
    // Bullet's broadphase tree, so it must not depend on what happened to be queued first).
    if (full) {
        for (Rigidbody* b : I.bodies) syncBody(b);
    } else {
        SortByIndex(I.queuedBodies);
        for (Rigidbody* b : I.queuedBodies) syncBody(b);
    }
    for (Rigidbody* b : I.queuedBodies) b->state().queued = false;
    I.queuedBodies.clear();
    if (full) {
        for (Collider* c : I.colliders) syncCollider(c);
    } else {
        // The collider list is in registration order.
        if (I.queuedColliders.size() > 1)
            std::sort(I.queuedColliders.begin(), I.queuedColliders.end(),
                      [](Collider* x, Collider* y) { return x->state().order < y->state().order; });
        for (Collider* c : I.queuedColliders) syncCollider(c);
    }
    for (Collider* c : I.queuedColliders) c->state().queued = false;
    I.queuedColliders.clear();

    // A joint switched on at a parked body needs the body back in the world first.
    if (I.jointsDirty)
        for (const Joint* j : I.joints) {
            if (!j->isActiveAndEnabled()) continue;
            for (Rigidbody* jb : {j->body(), j->connectedBody()})
                if (jb && jb->world_ == this && jb->state().parked) NeedRebuild(I, jb);
        }
    // Bodies whose children changed: gather their colliders once, then rebuild.
    if (!I.rebuildBodies.empty()) {
        SortByIndex(I.rebuildBodies);
        for (Rigidbody* b : I.rebuildBodies) {
            b->state().children.clear();
            b->state().triggers.clear();
        }
        for (Collider* c : I.colliders) {
            auto& st = c->state();
            if (!st.owner || !st.owner->state().compoundDirty) continue;
            (c->isTrigger() ? st.owner->state().triggers : st.owner->state().children).push_back(c);
        }
        for (Rigidbody* b : I.rebuildBodies) RebuildBody(I, b);
        I.rebuildBodies.clear();
        ++I.queryVersion;
    }
    if (!I.settingsBodies.empty()) {
        SortByIndex(I.settingsBodies);
        for (Rigidbody* b : I.settingsBodies)
            if (b->state().settingsDirty) ApplyBodySettings(I, b);
        I.settingsBodies.clear();
    }
    // Parents before children, so writing a parent's pose back does not undo a child's.
    if (I.topologyDirty) {
        std::stable_sort(I.bodies.begin(), I.bodies.end(),
                         [](Rigidbody* x, Rigidbody* y) { return x->state().depth < y->state().depth; });
        Reindex(I.bodies, 0);
    }

    if (I.jointsDirty) SyncJoints();

    BalanceFixedTree(I);
    BalanceTriggerTrees(I);
    I.topologyDirty = false;
    I.filterDirty = false;
    I.anyDirty = false;
    I.syncedHierarchyVersion = hierarchy;
    I.syncing = false;
}

// ---- step ----

void PhysicsWorld::Step(float dt) {
    auto& I = *impl_;
    Sync();
    // Index loop (no copy): an AddForce cannot add or remove constant forces.
    for (size_t i = 0; i < I.forces.size(); ++i) {
        ConstantForce* f = I.forces[i];
        auto* rb = f->GetComponent<Rigidbody>();
        if (!rb || !f->isActiveAndEnabled()) continue;
        rb->AddForce(f->force);
        rb->AddRelativeForce(f->relativeForce);
        rb->AddTorque(f->torque);
        rb->AddRelativeTorque(f->relativeTorque);
    }
    // Queued changes, drag and the pre-step state.
    for (Rigidbody* b : I.bodies) {
        auto& bs = b->state();
        btRigidBody* body = bs.body.get();
        if (!bs.inWorld) continue;
        if (b->isKinematic()) {
            bs.dv = bs.dw = bs.force = bs.torque = bs.accel = bs.angAccel = bs.angImpulse = Vec3(0.f);
            bs.preStepVelocity = Vec3(0.f);
            // Bullet never puts a kinematic body to sleep (it counts as static), so one that holds
            // still - a pile waiting on the track - kept every pair with its neighbours and the
            // triggers around it under test each step. Still for as long as a resting body must be,
            // it sleeps; the sync wakes it the step its transform moves.
            if (body->getActivationState() == ACTIVE_TAG) {
                body->setDeactivationTime(body->getDeactivationTime() + dt);
                if (body->getDeactivationTime() > gDeactivationTime) body->setActivationState(ISLAND_SLEEPING);
            }
            bs.awakeInStep = body->isActive();
            continue;
        }
        Vec3 lf = ToGlm(body->getLinearFactor());
        Vec3 af = ToGlm(body->getAngularFactor());
        Vec3 dv = bs.dv + (bs.force / b->mass() + bs.accel) * dt;
        btVector3 angImp = ToBt(bs.angImpulse + bs.torque * dt);
        Vec3 dw = bs.dw + bs.angAccel * dt + ToGlm(body->getInvInertiaTensorWorld() * angImp);
        Vec3 v = (ToGlm(body->getLinearVelocity()) + dv) * lf;
        Vec3 w = (ToGlm(body->getAngularVelocity()) + dw) * af;
        if (dv != Vec3(0.f) || dw != Vec3(0.f)) body->activate(true);
        bs.dv = bs.dw = bs.force = bs.torque = bs.accel = bs.angAccel = bs.angImpulse = Vec3(0.f);
        // Drag divides the velocity by (1 + drag·dt) after gravity, before contacts. Bullet adds
        // gravity inside its solver (after its own damping), so the division is done here:
        // hand Bullet the velocity that becomes the damped one once its gravity is added.
        Vec3 g = ToGlm(body->getGravity()) * lf * dt;
        Vec3 damped = (v + g) / (1.f + b->drag() * dt);
        w /= 1.f + b->angularDrag() * dt;
        body->setDamping(0, 0);
        body->setLinearVelocity(ToBt(damped - g));
        body->setAngularVelocity(ToBt(w));
        bs.preStepPosition = ToGlm(body->getWorldTransform().getOrigin());
        bs.preStepVelocity = damped;
        bs.awakeInStep = body->isActive();
    }

    I.world.stepSimulation(dt, 1, dt);
    ++I.queryVersion;

    // Poses back to the transforms (parents first), frozen axes held exactly.
    for (Rigidbody* b : I.bodies) {
        auto& bs = b->state();
        btRigidBody* body = bs.body.get();
        if (!bs.inWorld || b->isKinematic() || !body->isActive()) continue;
        btTransform x = body->getWorldTransform();
        RigidbodyConstraints c = b->constraints();
        using RC = RigidbodyConstraints;
        if (static_cast<uint32_t>(c & RC::FreezePosition) != 0) {
            btVector3 p = x.getOrigin();
            btVector3 v = body->getLinearVelocity();
            const RC axes[3] = {RC::FreezePositionX, RC::FreezePositionY, RC::FreezePositionZ};
            for (int i = 0; i < 3; ++i)
                if (HasConstraint(c, axes[i])) {
                    p[i] = bs.preStepPosition[i];
                    v[i] = 0;
                }
            x.setOrigin(p);
            body->setWorldTransform(x);
            body->setLinearVelocity(v);
        }
        b->transform().SetPositionAndRotation(ToGlm(x.getOrigin()), ToGlm(x.getRotation()));
    }
    // Bounds of moved bodies now, so queries and the trigger tests below see the new poses.
    I.world.updateAabbs();
    for (Rigidbody* b : I.bodies) {
        auto& bs = b->state();
        // A sleeping body did not move (a teleport wakes it at the sync before the step).
        if (!bs.inWorld || !bs.body->isActive()) continue;
        bs.stamp = b->transform().HierarchyStamp();
        for (Collider* c : bs.children) {
            auto& st = c->state();
            ComputePose(c, st);
            st.stamp = c->transform().HierarchyStamp();
        }
        for (Collider* c : bs.triggers) {
            auto& st = c->state();
            ComputePose(c, st);
            st.stamp = c->transform().HierarchyStamp();
            if (st.inWorld) {
                st.object->setWorldTransform(MakeBt(st.worldPos, st.worldRot));
                MoveStandalone(I, st);
            }
        }
    }
    BalanceFixedTree(I);
    // Colliders below a moved body that belong to another body are checked at the next sync
    // (the poses written back above queued them).

    DetectAndDeliverEvents();
}

}  // namespace engine
