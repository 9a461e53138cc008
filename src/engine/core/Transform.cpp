/*
 * Stores local position, rotation and scale, and derives world poses lazily from the parent chain.
 * Setters go through Touch, which stamps the transform and, when physics sits on or below it,
 * queues it for TakeMovedPhysics. Descendants are not notified: World finds a moved ancestor by
 * comparing versions on the next read. SetParent keeps links, physics counts and pose consistent.
 * The counters and queue are shared by all transforms.
 */
#include "engine/core/Transform.h"

#include <algorithm>

#include "engine/core/DrawnPose.h"
#include "engine/core/GameObject.h"

namespace engine {
namespace {
// Each Touch takes a new, higher value, so the larger of two stamps is the later change.
uint64_t g_stampCounter = 0;
uint64_t g_worldVersion = 0;
uint64_t g_hierarchyVersion = 0;
// Changed transforms with physics on or below them, each once (main thread only).
std::vector<Transform*>& MovedPhysics() {
    static std::vector<Transform*> list;
    return list;
}
}  // namespace

Transform::~Transform() {
    // Without this, the next TakeMovedPhysics would hand out a dangling pointer.
    if (physicsQueued_) std::erase(MovedPhysics(), this);
    if (drawnPose_) DrawnPose::Forget(*this);
}

void Transform::Touch() {
    stamp_ = ++g_stampCounter;
    // Only the moved transform is queued, even if the collider is three levels down, so the
    // consumer has to look below it. The flag keeps repeated moves from queuing it twice.
    if (physicsBelow_ > 0 && !physicsQueued_) {
        physicsQueued_ = true;
        MovedPhysics().push_back(this);
    }
}

uint64_t Transform::GlobalStamp() { return g_stampCounter; }
uint64_t Transform::HierarchyVersion() { return g_hierarchyVersion; }

void Transform::AddPhysicsUser(int delta) {
    physicsHere_ += delta;
    // physicsBelow_ counts this transform and everything under it, so the change is applied up to
    // the root. Every positive delta needs a matching negative one.
    for (Transform* t = this; t; t = t->parent_) t->physicsBelow_ += delta;
    // A collider or body that starts counting here must be seen by the next sync.
    if (delta > 0 && !physicsQueued_) {
        physicsQueued_ = true;
        MovedPhysics().push_back(this);
    }
}

void Transform::TakeMovedPhysics(std::vector<Transform*>& out) {
    auto& list = MovedPhysics();
    // Swapping reuses the caller's buffer for the next round; its old contents are discarded.
    // Clearing the flags lets later moves queue again.
    out.swap(list);
    list.clear();
    for (Transform* t : out) t->physicsQueued_ = false;
}

uint64_t Transform::HierarchyStamp() const {
    uint64_t s = stamp_;
    for (Transform* p = parent_; p; p = p->parent_) s = std::max(s, p->stamp_);
    return s;
}

void Transform::SetLocalPosition(Vec3 p) {
    localPosition_ = p;
    Touch();
}
void Transform::SetLocalRotation(Quat q) {
    localRotation_ = glm::normalize(q);
    Touch();
}
void Transform::SetLocalScale(Vec3 s) {
    localScale_ = s;
    Touch();
}

const Transform::WorldPose& Transform::World() const {
    // The parent is refreshed first, which makes its version current. If the root moves and goes
    // from version 5 to 8, a child that recorded 5 rebuilds, gets a new version itself and so
    // invalidates its own children.
    const WorldPose* up = parent_ ? &parent_->World() : nullptr;
    WorldPose& w = world_;
    if (w.stamp == stamp_ && w.parent == parent_ && (!up || w.parentVersion == up->version)) return w;
    Mat4 local =
        glm::translate(Mat4(1.f), localPosition_) * glm::mat4_cast(localRotation_) * glm::scale(Mat4(1.f), localScale_);
    w.matrix = up ? up->matrix * local : local;
    // Rotation is composed separately because the matrix also carries scale, and possibly shear.
    w.rotation = up ? up->rotation * localRotation_ : localRotation_;
    w.stamp = stamp_;
    w.parent = parent_;
    w.parentVersion = up ? up->version : 0;
    w.version = ++g_worldVersion;
    return w;
}

Vec3 Transform::position() const {
    // Needs only the parent's pose, so this transform's own matrix is not rebuilt.
    return parent_ ? Vec3(parent_->World().matrix * Vec4(localPosition_, 1.f)) : localPosition_;
}

Quat Transform::rotation() const { return parent_ ? parent_->World().rotation * localRotation_ : localRotation_; }

// A per-axis product that ignores rotation, hence only approximate when a rotated child sits under
// a non-uniform scale.
Vec3 Transform::lossyScale() const { return parent_ ? parent_->lossyScale() * localScale_ : localScale_; }

void Transform::SetPosition(Vec3 p) {
    localPosition_ = parent_ ? Vec3(parent_->worldToLocalMatrix() * Vec4(p, 1.f)) : p;
    Touch();
}

void Transform::SetRotation(Quat q) {
    // Solves parent * local = q: under a parent turned 90 degrees about y, a world heading of 120
    // is stored as 30.
    localRotation_ = glm::normalize(parent_ ? glm::inverse(parent_->rotation()) * q : q);
    Touch();
}

void Transform::SetPositionAndRotation(Vec3 p, Quat q) {
    SetPosition(p);
    SetRotation(q);
}

void Transform::Translate(Vec3 delta, Space space) {
    // Self turns delta to the object's axes but does not scale it, so distances stay in world
    // units.
    SetPosition(position() + (space == Space::Self ? rotation() * delta : delta));
}

void Transform::Rotate(Vec3 e, Space space) {
    Quat r = math::Euler(e);
    // Multiplying on the right turns about the object's own axes, on the left about the world's.
    if (space == Space::Self)
        SetLocalRotation(localRotation_ * r);
    else
        SetRotation(r * rotation());
}

void Transform::LookAt(Vec3 target, Vec3 worldUp) {
    Vec3 d = target - position();
    if (glm::length(d) < 1e-6f) return;
    SetRotation(math::LookRotation(d, worldUp));
}

Transform* Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return t;
}

void Transform::DetachChild(Transform* child) { std::erase(children_, child); }

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    if (newParent == parent_) return;
    // A cycle would make the walks up parent_ endless.
    ENGINE_ASSERT(newParent != this && !(newParent && newParent->IsChildOf(this)), "SetParent would make a cycle");
    // The world pose must be read before the links change. The physics count likewise leaves the
    // old ancestors before the relink and joins the new ones after it.
    Vec3 wp = position();
    Quat wr = rotation();
    Vec3 ws = lossyScale();
    GameObject* go = gameObject_;
    if (physicsBelow_ > 0)
        for (Transform* p = parent_; p; p = p->parent_) p->physicsBelow_ -= physicsBelow_;
    if (parent_) parent_->DetachChild(this);
    parent_ = newParent;
    if (parent_) parent_->children_.push_back(this);
    if (physicsBelow_ > 0)
        for (Transform* p = parent_; p; p = p->parent_) p->physicsBelow_ += physicsBelow_;
    ++g_hierarchyVersion;
    go->OnReparented();
    if (worldPositionStays) {
        SetPosition(wp);
        SetRotation(wr);
        Vec3 ps = parent_ ? parent_->lossyScale() : Vec3(1.f);
        // World scale 6 under a parent of 2 becomes local 3; an axis where the parent is 0 keeps
        // the world value to avoid dividing by zero.
        localScale_ =
            Vec3(ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y, ps.z != 0 ? ws.z / ps.z : ws.z);
    }
    Touch();
    go->PropagateActive();
}

// "../Door/Handle" goes to the parent, then down by name, taking the first match at each level.
// Empty parts are skipped, so a leading slash does not mean the root, and an empty path returns
// this transform. Going above the root gives null.
Transform* Transform::Find(std::string_view path) const {
    const Transform* cur = this;
    while (!path.empty() && cur) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            cur = cur->parent_;
            continue;
        }
        const Transform* next = nullptr;
        for (Transform* c : cur->children_)
            if (c->gameObject_->name == part) {
                next = c;
                break;
            }
        cur = next;
    }
    return const_cast<Transform*>(cur);
}

// A transform counts as a child of itself.
bool Transform::IsChildOf(const Transform* other) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == other) return true;
    return false;
}

int Transform::GetSiblingIndex() const {
    if (!parent_) return 0;
    auto it = std::find(parent_->children_.begin(), parent_->children_.end(), this);
    return static_cast<int>(it - parent_->children_.begin());
}

void Transform::SetAsLastSibling() {
    if (!parent_) return;
    // DetachChild only edits the list and leaves parent_ alone, so the child can be appended again
    // directly.
    parent_->DetachChild(this);
    parent_->children_.push_back(this);
}

}  // namespace engine
