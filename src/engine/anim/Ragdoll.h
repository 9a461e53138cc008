// The procedural humanoid's ragdoll: one capsule body per limb on the CharacterRig's bones, tied
// by joints, kinematic (following the animated pose) while off and simulated while on.
//
//   auto* ragdoll = model->AddComponent<Ragdoll>();      // on the CharacterRig's object (or above it)
//   ragdoll->SetActive(true, runnerVelocity);            // goes limp from the pose it has now
//   ragdoll->SetActive(true, v, impulse, worldPoint);    // ... and is also struck at a point
//   ragdoll->SetActive(false);                           // kinematic again; the animator poses it
//
// Switching on keeps the pose of that moment: the joints are made from the current poses, the
// rig stops taking the animator's poses (the animator keeps running), and every limb starts with
// the given velocity. Switching off leaves the limbs where they lie until the animator's next
// pose (that frame's Update), then they follow it again. The character's root object does not
// move with a falling ragdoll: move or detach it yourself (bots detach theirs).
//
// The limb colliders take part only while on (`collidersWhenOff` keeps them on while animated;
// beware they then push the character's own body). `limbLayer` (-1: the character's layer) puts
// the limbs on a layer of their own, e.g. one that does not touch the runner's capsule.
#pragma once
#include <array>

#include "engine/anim/Pose.h"
#include "engine/core/Component.h"

namespace engine {

class CharacterRig;
class Rigidbody;
class Joint;
class Collider;

class Ragdoll : public Component {
    ENGINE_COMPONENT(Ragdoll)
public:
    // Settings (content names as written). Changes after Build apply at the next SetActive(true).
    float totalMass = 20.f;    // shared among the limbs by their size
    float drag = 0.05f;        // linear drag of every limb while simulated
    float angularDrag = 0.6f;  // keeps limbs from spinning forever on a smooth floor
    int limbLayer = -1;        // layer of the limb objects; -1 keeps the character's layer
    bool collidersWhenOff = false;
    Ref<CharacterRig> rig;  // found on this object or below when not set

    // Whether a bone carries a body (the feet ride on the lower legs).
    static bool HasBody(HumanBone bone);

    // On: limp from the current pose, every limb moving at `velocity`. Off: kinematic again.
    // Calling it with the state it already has only applies the velocity (when on).
    void SetActive(bool on, Vec3 velocity = Vec3(0.f));
    // As SetActive(true, velocity), then AddImpulseAtPosition(impulse, worldPoint).
    void SetActive(bool on, Vec3 velocity, Vec3 impulse, Vec3 worldPoint);
    bool active() const { return active_; }

    // A blow at a world point while on: the limb nearest the point takes the impulse (mass ×
    // velocity) and the turn it gives about that limb's centre. Ignored while off.
    void AddImpulseAtPosition(Vec3 impulse, Vec3 worldPoint);

    // The limb body on a bone (null for bones without one, or before Build).
    Rigidbody* body(HumanBone bone) const { return bodies_[static_cast<int>(bone)].Get(); }
    // The joint tying a bone's body to its parent's (null for the hips).
    Joint* joint(HumanBone bone) const { return joints_[static_cast<int>(bone)].Get(); }

    // Makes the bodies, colliders and joints on the rig's bones (once; Start does it). Safe to
    // call again. False when no CharacterRig was found.
    bool Build();
    bool built() const { return built_; }

    void Bind(SettingsBinder& b) override;
    void Awake() override;
    void Start() override;
    void OnDisable() override;

private:
    void ApplyState(Vec3 velocity);
    std::array<Ref<Rigidbody>, kHumanBoneCount> bodies_{};
    std::array<Ref<Joint>, kHumanBoneCount> joints_{};
    std::array<Ref<Collider>, kHumanBoneCount * 2> colliders_{};
    bool built_ = false;
    bool active_ = false;
};

}  // namespace engine
