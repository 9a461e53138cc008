// The procedural humanoid: named bones as child objects (Hips, Spine, Chest, Head, arms, legs,
// feet and a RocketSocket on the back), posed by an Animator, with colour skins. The character
// stands on its object's origin, faces +z and is about 1.8 units tall at scale 1.
#pragma once
#include <array>
#include <functional>
#include <vector>

#include "engine/anim/Pose.h"
#include "engine/core/Component.h"

namespace engine {

struct CharacterSkin {
    Color skin{0.96f, 0.78f, 0.62f};
    Color shirt{0.2f, 0.5f, 0.95f};
    Color pants{0.15f, 0.17f, 0.3f};
    Color shoes{0.95f, 0.95f, 0.95f};
    Color hair{0.25f, 0.15f, 0.08f};
};

// The body parts a skin colours.
enum class BodyPart { Skin, Shirt, Pants, Shoes, Hair };

class CharacterRig : public Component {
    ENGINE_COMPONENT(CharacterRig)
public:
    // Built-in skins; `skin` indexes them (wrapping).
    static const std::vector<CharacterSkin>& Skins();

    int skin = 0;
    bool buildVisuals = true;  // primitive meshes on the bones (needs the renderer)

    // Creates the bones (once; Awake does it). Safe to call again.
    void Build();
    bool built() const { return built_; }
    Transform* bone(HumanBone b) const { return bones_[static_cast<int>(b)].Get(); }
    Transform* rocketSocket() const { return rocketSocket_.Get(); }
    // Bind-pose local position of a bone in its parent.
    static Vec3 BindPosition(HumanBone b);
    static HumanBone ParentOf(HumanBone b);  // Hips is its own parent (the rig root)
    // Half length and radius of the limb capsule hanging from a bone (for visuals and ragdoll bodies).
    static Vec2 LimbSize(HumanBone b);

    // Sets the bones' local rotations and the hips' offset; ignored while physics drives the bones.
    void ApplyPose(const Pose& pose);
    // A ragdoll sets this while its limbs are simulated, so the animator's poses do not fight it.
    void SetPhysicsDriven(bool on) { physicsDriven_ = on; }
    // Every bone back at its bind position and rotation (after a ragdoll moved them), so a
    // character taken back for reuse starts from the pose a new one has.
    void ResetBindPose();
    bool physicsDriven() const { return physicsDriven_; }
    void SetSkin(int index);
    const CharacterSkin& currentSkin() const;

    // The renderer plugs in how a part is drawn (mesh + colour); set once by the render-aware layer.
    using VisualFactory = std::function<void(GameObject& part, HumanBone bone, BodyPart kind, Color color)>;
    using VisualRecolor = std::function<void(GameObject& part, Color color)>;
    static void SetVisualHooks(VisualFactory create, VisualRecolor recolor);

    void Bind(SettingsBinder& b) override;
    void Awake() override;

private:
    struct Part {
        Ref<GameObject> object;
        BodyPart kind;
    };
    std::array<Ref<Transform>, kHumanBoneCount> bones_{};
    Ref<Transform> rocketSocket_;
    std::vector<Part> parts_;
    bool built_ = false;
    bool physicsDriven_ = false;
};

}  // namespace engine
