// Position, rotation and scale of a GameObject in its parent's space, and the hierarchy.
#pragma once
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace engine {

class GameObject;
struct DrawnPoseEntry;

enum class Space { World, Self };

class Transform : public Object {
public:
    explicit Transform(GameObject* owner) : gameObject_(owner) {}
    ~Transform() override;

    GameObject* gameObject() const { return gameObject_; }

    Vec3 localPosition() const { return localPosition_; }
    Quat localRotation() const { return localRotation_; }
    Vec3 localScale() const { return localScale_; }
    Vec3 localEulerAngles() const { return math::ToEuler(localRotation_); }
    void SetLocalPosition(Vec3 p);
    void SetLocalRotation(Quat q);
    void SetLocalScale(Vec3 s);
    void SetLocalEulerAngles(Vec3 e) { SetLocalRotation(math::Euler(e)); }

    Vec3 position() const;
    Quat rotation() const;
    Vec3 eulerAngles() const { return math::ToEuler(rotation()); }
    Vec3 lossyScale() const;
    void SetPosition(Vec3 p);
    void SetRotation(Quat q);
    void SetEulerAngles(Vec3 e) { SetRotation(math::Euler(e)); }
    void SetPositionAndRotation(Vec3 p, Quat q);

    Vec3 forward() const { return rotation() * math::kForward; }
    Vec3 up() const { return rotation() * math::kUp; }
    Vec3 right() const { return rotation() * math::kRight; }

    Mat4 localToWorldMatrix() const { return World().matrix; }
    Mat4 worldToLocalMatrix() const { return glm::inverse(localToWorldMatrix()); }
    Vec3 TransformPoint(Vec3 p) const { return Vec3(localToWorldMatrix() * Vec4(p, 1.f)); }
    Vec3 InverseTransformPoint(Vec3 p) const { return Vec3(worldToLocalMatrix() * Vec4(p, 1.f)); }
    Vec3 TransformDirection(Vec3 d) const { return rotation() * d; }
    Vec3 InverseTransformDirection(Vec3 d) const { return glm::inverse(rotation()) * d; }

    void Translate(Vec3 delta, Space space = Space::Self);
    void Rotate(Vec3 eulerDegrees, Space space = Space::Self);
    void LookAt(Vec3 target, Vec3 worldUp = math::kUp);

    Transform* parent() const { return parent_; }
    // worldPositionStays keeps the world pose; otherwise the local values are kept.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    Transform* root();
    size_t childCount() const { return children_.size(); }
    Transform* GetChild(size_t i) const { return children_.at(i); }
    const std::vector<Transform*>& children() const { return children_; }
    // Path of child names separated by '/', relative to this transform.
    Transform* Find(std::string_view path) const;
    bool IsChildOf(const Transform* other) const;
    int GetSiblingIndex() const;
    void SetAsLastSibling();

    // Bumped on every change of this transform; HierarchyStamp() is the newest stamp up the
    // parent chain, so a system can tell whether a world pose may have changed since it looked.
    uint64_t stamp() const { return stamp_; }
    uint64_t HierarchyStamp() const;
    // Newest stamp of any transform: unchanged means no transform anywhere has changed.
    static uint64_t GlobalStamp();
    // Bumped whenever any transform changes parent: unchanged means every parent chain is as
    // it was.
    static uint64_t HierarchyVersion();

    // Physics bookkeeping. A registered collider or body counts itself on its transform; a
    // transform with a count on it or below it goes onto one shared list when it changes, so
    // the physics sync visits what moved instead of every collider in the scene.
    void AddPhysicsUser(int delta);
    int physicsUsersHere() const { return physicsHere_; }
    bool hasPhysicsBelow() const { return physicsBelow_ > 0; }
    // Hands over (and empties) the list of changed transforms with physics on or below them.
    static void TakeMovedPhysics(std::vector<Transform*>& out);

private:
    friend class GameObject;
    friend class Engine;
    friend class DrawnPose;
    void Touch();
    void DetachChild(Transform* child);

    // The world pose, kept from the last time it was asked for: still good while this
    // transform's stamp, its parent and the parent's own world pose are the ones it was made
    // from. Reading it checks the parent chain without a matrix product per level (runners'
    // bones are asked for their poses many times a frame, and only some of them move).
    struct WorldPose {
        Mat4 matrix{1.f};
        Quat rotation{1.f, 0.f, 0.f, 0.f};
        uint64_t stamp = ~0ull;             // stamp_ it was made from
        const Transform* parent = nullptr;  // parent_ it was made under
        uint64_t parentVersion = 0;         // the parent's version it was made from
        uint64_t version = 0;               // changes whenever this pose is made anew
    };
    const WorldPose& World() const;

    GameObject* gameObject_;
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    Vec3 localPosition_{0.f};
    Quat localRotation_{1.f, 0.f, 0.f, 0.f};
    Vec3 localScale_{1.f};
    uint64_t stamp_ = 0;
    int physicsHere_ = 0;   // registered colliders and bodies on this transform
    int physicsBelow_ = 0;  // ... on this transform and every transform below it
    bool physicsQueued_ = false;
    // Set while this transform is drawn between fixed steps (DrawnPose owns the entry).
    DrawnPoseEntry* drawnPose_ = nullptr;
    mutable WorldPose world_;  // main thread only, like every transform change
};

}  // namespace engine
