// The world side of the joints: Bullet constraints built from the joints' settings and the
// bodies' current poses, rebuilt when either body's Bullet object changes, and always taken out
// of the world before a body they point at is freed.
#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/physics/CharacterJoint.h"
#include "engine/physics/FixedJoint.h"
#include "engine/physics/HingeJoint.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/internal/WorldImpl.h"

namespace engine {

using namespace physics_detail;

namespace {

Vec3 Perpendicular(Vec3 n) {
    Vec3 a = std::abs(n.x) < 0.6f ? Vec3(1.f, 0.f, 0.f) : Vec3(0.f, 1.f, 0.f);
    return glm::normalize(a - n * glm::dot(a, n));
}

// Rotation whose columns are the joint frame's axes in the object's local space. Cone-twist
// frames twist about x and swing about z (swing 1) and y (swing 2); hinge frames turn about z.
Quat LocalFrame(const Joint& j) {
    Vec3 axis = j.axis();
    axis = glm::length(axis) > 1e-6f ? glm::normalize(axis) : Vec3(1.f, 0.f, 0.f);
    glm::mat3 m(1.f);
    if (j.jointKind() == JointKind::Hinge) {
        Vec3 x = Perpendicular(axis);
        m = glm::mat3(x, glm::cross(axis, x), axis);
    } else {
        Vec3 s(0.f, 1.f, 0.f);
        if (j.jointKind() == JointKind::Character) s = static_cast<const CharacterJoint&>(j).swingAxis();
        s -= axis * glm::dot(axis, s);
        Vec3 z = glm::length(s) > 1e-4f ? glm::normalize(s) : Perpendicular(axis);
        m = glm::mat3(axis, glm::cross(z, axis), z);
    }
    return glm::normalize(glm::quat_cast(m));
}

bool UsableBody(const Rigidbody* b, const PhysicsWorld::Impl& I) {
    if (!b) return false;
    const auto& bs = b->state();
    return bs.registered && bs.inWorld && bs.body && std::find(I.bodies.begin(), I.bodies.end(), b) != I.bodies.end();
}

void DropConstraint(PhysicsWorld::Impl& I, JointState& js) {
    if (js.inWorld) I.world.removeConstraint(js.constraint.get());
    js.inWorld = false;
    js.constraint.reset();
    js.bodyA = js.bodyB = nullptr;
}

constexpr float kDeg = 3.14159265358979f / 180.f;

}  // namespace

void PhysicsWorld::Add(Joint* j) {
    auto& I = *impl_;
    auto& js = j->state();
    if (js.registered) return;
    js.registered = true;
    js.dirty = true;
    I.joints.push_back(j);
    I.jointsDirty = true;
}

void PhysicsWorld::Remove(Joint* j) {
    auto& I = *impl_;
    auto& js = j->state();
    if (!js.registered) return;
    js.registered = false;
    DropConstraint(I, js);
    std::erase(I.joints, j);
}

void PhysicsWorld::MarkJointDirty(Joint* j) {
    j->state().dirty = true;
    impl_->jointsDirty = true;
}

void PhysicsWorld::DropJointsOf(const btRigidBody* body) {
    auto& I = *impl_;
    for (Joint* j : I.joints) {
        auto& js = j->state();
        if (js.constraint && (js.bodyA == body || js.bodyB == body)) DropConstraint(I, js);
    }
}

void PhysicsWorld::SyncJoints() {
    auto& I = *impl_;
    I.jointsDirty = false;
    for (Joint* j : I.joints) {
        auto& js = j->state();
        if (!j->isActiveAndEnabled()) {
            DropConstraint(I, js);
            continue;
        }
        Rigidbody* own = j->body();
        Rigidbody* other = j->connectedBody();
        // A connected body that was set and has since been destroyed holds nothing; one never
        // set holds the body to the world.
        bool toWorld = j->connectedBody_.id() == ObjectId{};
        btRigidBody* ownBt = UsableBody(own, I) ? own->state().body.get() : nullptr;
        btRigidBody* otherBt =
            toWorld ? &btTypedConstraint::getFixedBody() : (UsableBody(other, I) ? other->state().body.get() : nullptr);
        bool usable = ownBt && otherBt && ownBt != otherBt;
        if (js.constraint && (!usable || js.dirty || js.bodyA != otherBt || js.bodyB != ownBt)) DropConstraint(I, js);
        if (!usable || js.constraint) continue;

        // One world frame at the anchor, expressed in each body's frame. Bullet's body A is the
        // connected body so that swing and hinge angles read as this body's turn relative to it.
        const Transform& t = j->transform();
        Vec3 anchorW = t.TransformPoint(j->anchor());
        Quat frameW = t.rotation() * LocalFrame(*j);
        Vec3 connectedW;
        if (j->autoConfigureConnectedAnchor()) {
            connectedW = anchorW;
            j->connectedAnchor_ = toWorld ? anchorW : other->transform().InverseTransformPoint(anchorW);
        } else {
            connectedW = toWorld ? j->connectedAnchor() : other->transform().TransformPoint(j->connectedAnchor());
        }
        btTransform frameOwn = ownBt->getWorldTransform().inverse() * MakeBt(anchorW, frameW);
        btTransform frameOther = (toWorld ? btTransform::getIdentity() : otherBt->getWorldTransform().inverse()) *
                                 MakeBt(connectedW, frameW);

        switch (j->jointKind()) {
            case JointKind::Character: {
                auto* cj = static_cast<CharacterJoint*>(j);
                float low = cj->lowTwistLimit(), high = cj->highTwistLimit();
                // Bullet's twist range is symmetric: turn this body's frame about the twist axis
                // by the middle of the range (its swing is unchanged by that).
                float mid = 0.5f * (low + high) * kDeg;
                btTransform ownShifted = frameOwn * btTransform(btQuaternion(btVector3(1, 0, 0), -mid));
                auto c = std::make_unique<btConeTwistConstraint>(*otherBt, *ownBt, frameOther, ownShifted);
                // Bullet locks a span under its threshold; keep wide spans short of a half turn.
                auto span = [](float deg) { return std::min(deg, 179.f) * kDeg; };
                c->setLimit(span(cj->swing1Limit()), span(cj->swing2Limit()), span(0.5f * (high - low)));
                js.constraint = std::move(c);
                break;
            }
            case JointKind::Hinge: {
                auto* hj = static_cast<HingeJoint*>(j);
                auto c = std::make_unique<btHingeConstraint>(*otherBt, *ownBt, frameOther, frameOwn, false);
                // Bullet reports B's turn about A's z with the opposite sign.
                js.angleSign = -1.f;
                if (hj->useLimits())
                    c->setLimit(-hj->limits().max * kDeg, -hj->limits().min * kDeg);
                else
                    c->setLimit(1.f, -1.f);  // low > high: free
                js.constraint = std::move(c);
                break;
            }
            case JointKind::Fixed: {
                js.constraint = std::make_unique<btFixedConstraint>(*otherBt, *ownBt, frameOther, frameOwn);
                break;
            }
        }
        I.world.addConstraint(js.constraint.get(), !j->enableCollision());
        js.inWorld = true;
        js.bodyA = otherBt;
        js.bodyB = ownBt;
        js.dirty = false;
        ownBt->activate(true);
        if (!toWorld) otherBt->activate(true);
    }
}

}  // namespace engine
