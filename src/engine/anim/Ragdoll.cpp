/*
 * Gives the rig's bones physics bodies and switches the whole set between following the animation
 * and being simulated. Build runs once and fills arrays indexed by bone from the table in Spec.
 * SetActive builds on demand, records the new state in active_ and calls ApplyState, which passes
 * it on to the rig, colliders, bodies and joints. Blows are added afterwards, since they count
 * only while the bodies are simulated.
 */
#include "engine/anim/Ragdoll.h"

#include <algorithm>

#include "engine/anim/CharacterRig.h"
#include "engine/content/SettingsBinder.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

#include <limits>

#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/CharacterJoint.h"
#include "engine/physics/HingeJoint.h"
#include "engine/physics/Rigidbody.h"

namespace engine {
namespace {

// One limb: a capsule along the bone's local y (x for the hips), its share of the mass and how
// it hangs from its parent. The capsules are sized so that limbs that are not jointed to each
// other do not touch in the bind pose (jointed pairs never collide), so a fresh ragdoll starts at
// rest instead of pushing itself apart.
struct LimbSpec {
    Vec3 center{0.f};
    float radius = 0.05f;
    float height = 0.2f;  // tip to tip
    int axis = 1;
    // A relative weight, not a fraction: Build divides by the sum of the shares, so they need not
    // add up to 1.
    float massShare = 0.05f;
    enum { None, Ball, Hinge } joint = Ball;
    float twistLow = -20.f, twistHigh = 20.f, swing1 = 30.f, swing2 = 30.f;  // ball
    float hingeMin = 0.f, hingeMax = 0.f;                                    // hinge about x
};

// Values left out of a row keep the defaults of LimbSpec. Hinge limbs set their two limits after
// the row and do not use the twist and swing values.
LimbSpec Spec(HumanBone b) {
    LimbSpec s;
    switch (b) {
        case HumanBone::Hips:
            s = {{0.f, 0.f, 0.f}, 0.12f, 0.36f, 0, 0.15f, LimbSpec::None};
            break;
        case HumanBone::Spine:
            s = {{0.f, 0.12f, 0.f}, 0.11f, 0.28f, 1, 0.1f, LimbSpec::Ball, -15.f, 15.f, 20.f, 20.f};
            break;
        case HumanBone::Chest:
            s = {{0.f, 0.15f, 0.f}, 0.15f, 0.38f, 1, 0.17f, LimbSpec::Ball, -15.f, 15.f, 20.f, 20.f};
            break;
        case HumanBone::Head:
            s = {{0.f, 0.14f, 0.f}, 0.13f, 0.28f, 1, 0.07f, LimbSpec::Ball, -40.f, 40.f, 35.f, 35.f};
            break;
        case HumanBone::UpperArmL:
        case HumanBone::UpperArmR:
            s = {{0.f, -0.15f, 0.f}, 0.06f, 0.3f, 1, 0.03f, LimbSpec::Ball, -45.f, 45.f, 80.f, 80.f};
            break;
        case HumanBone::LowerArmL:
        case HumanBone::LowerArmR:
            // Elbows bend forward: a turn about -x takes the hanging forearm towards +z.
            s = {{0.f, -0.15f, 0.f}, 0.05f, 0.3f, 1, 0.02f, LimbSpec::Hinge};
            s.hingeMin = -140.f;
            s.hingeMax = 5.f;
            break;
        case HumanBone::UpperLegL:
        case HumanBone::UpperLegR:
            s = {{0.f, -0.21f, 0.f}, 0.085f, 0.37f, 1, 0.1f, LimbSpec::Ball, -20.f, 20.f, 60.f, 35.f};
            break;
        case HumanBone::LowerLegL:
        case HumanBone::LowerLegR:
            // Knees bend backward (about +x).
            s = {{0.f, -0.2f, 0.f}, 0.07f, 0.38f, 1, 0.07f, LimbSpec::Hinge};
            s.hingeMin = -5.f;
            s.hingeMax = 140.f;
            break;
        // Bones without a row, such as the feet, get no joint and add nothing to the mass.
        default:
            s.joint = LimbSpec::None;
            s.massShare = 0.f;
            break;
    }
    return s;
}

}  // namespace

bool Ragdoll::HasBody(HumanBone bone) {
    return bone != HumanBone::FootL && bone != HumanBone::FootR && bone != HumanBone::Count;
}

void Ragdoll::Bind(SettingsBinder& b) {
    b("totalMass", totalMass)("drag", drag)("angularDrag", angularDrag)("limbLayer", limbLayer)(
        "collidersWhenOff", collidersWhenOff)("rig", rig);
}

void Ragdoll::Awake() {
    if (!rig) rig = GetComponentInChildren<CharacterRig>(true);
}

void Ragdoll::Start() { Build(); }

void Ragdoll::OnDisable() {
    // The test also keeps a ragdoll that was never switched on from being built here, because
    // SetActive builds when needed even for false.
    if (active_) SetActive(false);
}

bool Ragdoll::Build() {
    // A second call must not add the components again. When no rig is found built_ stays false, so
    // a later call searches once more.
    if (built_) return true;
    if (!rig) rig = GetComponentInChildren<CharacterRig>(true);
    CharacterRig* r = rig.Get();
    if (!r) {
        Log::Warning("Ragdoll on '{}': no CharacterRig on the object or below it", gameObject()->name);
        return false;
    }
    r->Build();
    built_ = true;
    float shares = 0.f;
    for (int i = 0; i < kHumanBoneCount; ++i)
        if (HasBody(static_cast<HumanBone>(i))) shares += Spec(static_cast<HumanBone>(i)).massShare;
    // Bones are made parents first (CharacterRig::Build's order), so a joint finds its parent's body.
    for (int i = 0; i < kHumanBoneCount; ++i) {
        auto b = static_cast<HumanBone>(i);
        Transform* t = r->bone(b);
        if (!t || !HasBody(b)) continue;
        GameObject* go = t->gameObject();
        if (limbLayer >= 0) go->SetLayer(limbLayer);
        LimbSpec s = Spec(b);
        auto* rb = go->AddComponent<Rigidbody>();
        rb->SetIsKinematic(true);
        // With the default total of 20 and shares that sum to 0.93, the hips get 20 * 0.15 / 0.93,
        // about 3.2. The lower bound keeps the mass above zero when the total or the share is 0.
        rb->SetMass(std::max(0.01f, totalMass * s.massShare / shares));
        rb->SetDrag(drag);
        rb->SetAngularDrag(angularDrag);
        bodies_[i] = rb;
        auto* cap = go->AddComponent<CapsuleCollider>();
        cap->SetDirection(s.axis);
        cap->SetRadius(s.radius);
        cap->SetHeight(s.height);
        cap->SetCenter(s.center);
        cap->SetEnabled(collidersWhenOff);
        colliders_[i] = cap;
        // The hips are the root of the chain: they have a body and a capsule but hang from
        // nothing.
        if (s.joint == LimbSpec::None) continue;
        Rigidbody* parentBody = body(CharacterRig::ParentOf(b));
        if (s.joint == LimbSpec::Hinge) {
            auto* j = go->AddComponent<HingeJoint>();
            j->SetAxis({1.f, 0.f, 0.f});
            j->SetUseLimits(true);
            j->SetLimits({s.hingeMin, s.hingeMax});
            joints_[i] = j;
        } else {
            auto* j = go->AddComponent<CharacterJoint>();
            // Twist about the limb (its local y), swing to the sides and forward/back.
            j->SetAxis({0.f, 1.f, 0.f});
            j->SetSwingAxis({1.f, 0.f, 0.f});
            j->SetTwistLimits(s.twistLow, s.twistHigh);
            j->SetSwingLimits(s.swing1, s.swing2);
            joints_[i] = j;
        }
        Joint* j = joints_[i].Get();
        j->SetConnectedBody(parentBody);
        // The anchor is the bone's own origin, where the limb meets its parent, so the forearm
        // turns about the elbow and not about the middle of its capsule.
        j->SetAnchor(Vec3(0.f));
        // Joints exist only while simulated, so their rest pose is the pose at the switch.
        j->SetEnabled(false);
    }
    // The feet ride on the lower legs' bodies (the nearest body up the hierarchy).
    for (HumanBone foot : {HumanBone::FootL, HumanBone::FootR}) {
        Transform* t = r->bone(foot);
        if (!t) continue;
        if (limbLayer >= 0) t->gameObject()->SetLayer(limbLayer);
        auto* box = t->gameObject()->AddComponent<BoxCollider>();
        box->SetSize({0.11f, 0.08f, 0.22f});
        box->SetCenter({0.f, -0.03f, 0.06f});
        box->SetEnabled(collidersWhenOff);
        // Foot colliders go in the second half of the array, which is why it has twice as many
        // slots as there are bones. ApplyState reaches them by walking the whole array.
        colliders_[kHumanBoneCount + static_cast<int>(foot)] = box;
    }
    if (active_) ApplyState(Vec3(0.f));
    return true;
}

// Reads active_, so the caller must set that first. The velocity is used only when switching on.
void Ragdoll::ApplyState(Vec3 velocity) {
    if (CharacterRig* r = rig.Get()) r->SetPhysicsDriven(active_);
    for (auto& c : colliders_)
        if (Collider* col = c.Get()) col->SetEnabled(active_ || collidersWhenOff);
    for (int i = 0; i < kHumanBoneCount; ++i) {
        Rigidbody* rb = bodies_[i].Get();
        if (!rb) continue;
        if (active_) {
            rb->SetDrag(drag);
            rb->SetAngularDrag(angularDrag);
        }
        // Comes before the velocities, because a kinematic body is moved by its pose and not by
        // its velocity.
        rb->SetIsKinematic(!active_);
        if (active_) {
            rb->SetVelocity(velocity);
            rb->SetAngularVelocity(Vec3(0.f));
            rb->WakeUp();
        }
        // Bones run parents first, so both bodies of a joint have changed state by the time it is
        // enabled.
        if (Joint* j = joints_[i].Get()) j->SetEnabled(active_);
    }
}

void Ragdoll::SetActive(bool on, Vec3 velocity) {
    // Lets callers switch on before Start has run. Without a rig nothing changes and active()
    // stays false.
    if (!built_ && !Build()) return;
    if (on == active_) {
        if (on)
            for (auto& b : bodies_)
                if (Rigidbody* rb = b.Get()) rb->SetVelocity(velocity);
        return;
    }
    active_ = on;
    ApplyState(velocity);
}

// Nearest is measured to the capsule centres, not their surfaces. The feet have no body, so a blow
// there goes to a limb that has one, usually the lower leg.
void Ragdoll::AddImpulseAtPosition(Vec3 impulse, Vec3 point) {
    if (!active_) return;
    Rigidbody* nearest = nullptr;
    Vec3 centre(0.f);
    float best = std::numeric_limits<float>::max();
    for (int i = 0; i < kHumanBoneCount; ++i) {
        Rigidbody* rb = bodies_[i].Get();
        if (!rb) continue;
        Vec3 c = rb->transform().TransformPoint(Spec(static_cast<HumanBone>(i)).center);
        float d = glm::length(c - point);
        if (d < best) {
            best = d;
            nearest = rb;
            centre = c;
        }
    }
    if (!nearest) return;
    nearest->AddForce(impulse, ForceMode::Impulse);
    // An impulse through the centre plus this torque acts like one at the point itself. A point
    // 0.1 above the centre struck with 10 along +z gives cross((0, 0.1, 0), (0, 0, 10)) = (1, 0,
    // 0), a turn about +x.
    nearest->AddTorque(glm::cross(point - centre, impulse), ForceMode::Impulse);
}

void Ragdoll::SetActive(bool on, Vec3 velocity, Vec3 impulse, Vec3 worldPoint) {
    SetActive(on, velocity);
    // Runs after the switch, as the blow is ignored until the ragdoll is active.
    if (on) AddImpulseAtPosition(impulse, worldPoint);
}

}  // namespace engine
