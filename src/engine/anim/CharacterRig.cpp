/*
 * Builds a humanoid as a tree of bone objects, hangs drawable parts on them and poses or recolours
 * the result. Build walks the bones in enum order, placing each by ParentOf and BindPosition, then
 * passes one part per bone, plus hair, to the visual factory. After that, ApplyPose writes only to
 * bones and SetSkin only to the recorded parts, so posing and colouring stay independent. The two
 * visual hooks and the mesh and material caches are static and shared by all rigs, so replacing a
 * hook affects every rig that calls it later.
 */
#include "engine/anim/CharacterRig.h"

#include <map>
#include "engine/content/SettingsBinder.h"
#include "engine/core/GameObject.h"

#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"

namespace engine {
namespace {

// Parts of one colour share a material and parts of one bone share a mesh, so a crowd of
// runners draws in a few instanced calls.
std::shared_ptr<Material> PartMaterial(Color c) {
    // Holds a reference to each material until exit. Since parts share them, changing a material's
    // colour in place would recolour every part using it; a recolour swaps the pointer instead.
    static std::map<std::array<int, 4>, std::shared_ptr<Material>> cache;
    // Truncating to 0..255 steps lets nearly equal colours share: red 0.5 and 0.501 both give 127,
    // and the first one requested sets the actual colour.
    std::array<int, 4> key{int(c.r * 255.f), int(c.g * 255.f), int(c.b * 255.f), int(c.a * 255.f)};
    auto& m = cache[key];
    if (!m) {
        m = std::make_shared<Material>(ShaderKind::Toon, "CharacterPart");
        m->SetColor(c);
    }
    return m;
}

std::shared_ptr<Mesh> PartMesh(HumanBone b, BodyPart kind) {
    static std::map<int, std::shared_ptr<Mesh>> cache;
    // Eight slots per bone leave room for the five part kinds without collisions: head skin is 3 *
    // 8 + 0 = 24, head hair 3 * 8 + 4 = 28.
    int key = static_cast<int>(b) * 8 + static_cast<int>(kind);
    auto& m = cache[key];
    if (m) return m;
    Vec2 s = CharacterRig::LimbSize(b);
    // Hair must be tested before the bone, because it is also requested for Head and would
    // otherwise get the head sphere. The 1.05 makes it slightly larger than the head, 0.147
    // against 0.14.
    if (kind == BodyPart::Hair) {
        m = Mesh::Sphere(s.y * 1.05f, 16, 10);
    } else if (b == HumanBone::Head) {
        m = Mesh::Sphere(s.y, 20, 14);
    } else if (b == HumanBone::FootL || b == HumanBone::FootR) {
        m = Mesh::Box({0.11f, 0.08f, 0.22f});
    } else if (b == HumanBone::Hips || b == HumanBone::Chest || b == HumanBone::Spine) {
        m = Mesh::Capsule(s.y, 2.f * (s.x + s.y), 16, 5);
    } else {
        // The height includes both round caps: an upper arm of half length 0.145 and radius 0.06
        // gives 2 * 0.205 = 0.41.
        m = Mesh::Capsule(s.y, 2.f * (s.x + s.y), 12, 4);
    }
    return m;
}

// The scales go on the part, not on its bone, so flattening the hips or widening the chest does
// not distort the bones below them.
void DefaultVisual(GameObject& part, HumanBone bone, BodyPart kind, Color color) {
    auto* r = part.AddComponent<MeshRenderer>();
    r->mesh = PartMesh(bone, kind);
    r->sharedMaterial = PartMaterial(color);
    if (kind == BodyPart::Hair) part.transform().SetLocalScale({1.f, 0.7f, 1.f});
    if (bone == HumanBone::Hips) part.transform().SetLocalScale({1.6f, 0.8f, 1.f});
    if (bone == HumanBone::Chest) part.transform().SetLocalScale({1.5f, 1.f, 0.9f});
}

void DefaultRecolor(GameObject& part, Color color) {
    if (auto* r = part.GetComponent<MeshRenderer>()) r->sharedMaterial = PartMaterial(color);
}

// Returned by reference so SetVisualHooks can replace it. The function-local static is initialised
// on first use, so a caller always finds the default hook in place.
CharacterRig::VisualFactory& Factory() {
    static CharacterRig::VisualFactory f = DefaultVisual;
    return f;
}
CharacterRig::VisualRecolor& Recolor() {
    static CharacterRig::VisualRecolor f = DefaultRecolor;
    return f;
}

Color PartColor(const CharacterSkin& s, BodyPart k) {
    switch (k) {
        case BodyPart::Skin:
            return s.skin;
        case BodyPart::Shirt:
            return s.shirt;
        case BodyPart::Pants:
            return s.pants;
        case BodyPart::Shoes:
            return s.shoes;
        case BodyPart::Hair:
            return s.hair;
    }
    // Reached only by a value outside the enum.
    return s.skin;
}

// Never yields Hair: the head itself counts as skin, and Build adds the hair as a second part on
// the same bone. Head and lower arms take the default.
BodyPart PartOf(HumanBone b) {
    switch (b) {
        case HumanBone::Hips:
        case HumanBone::UpperLegL:
        case HumanBone::UpperLegR:
        case HumanBone::LowerLegL:
        case HumanBone::LowerLegR:
            return BodyPart::Pants;
        case HumanBone::Spine:
        case HumanBone::Chest:
        case HumanBone::UpperArmL:
        case HumanBone::UpperArmR:
            return BodyPart::Shirt;
        case HumanBone::FootL:
        case HumanBone::FootR:
            return BodyPart::Shoes;
        default:
            return BodyPart::Skin;
    }
}

}  // namespace

const std::vector<CharacterSkin>& CharacterRig::Skins() {
    // Colours follow the field order of CharacterSkin: skin, shirt, pants, shoes, hair. Entry 0
    // repeats that struct's defaults.
    static const std::vector<CharacterSkin> skins = {
        {{0.96f, 0.78f, 0.62f},
         {0.2f, 0.5f, 0.95f},
         {0.15f, 0.17f, 0.3f},
         {0.95f, 0.95f, 0.95f},
         {0.25f, 0.15f, 0.08f}},
        {{0.87f, 0.64f, 0.47f}, {0.95f, 0.25f, 0.25f}, {0.2f, 0.2f, 0.22f}, {0.1f, 0.1f, 0.1f}, {0.1f, 0.07f, 0.05f}},
        {{0.55f, 0.38f, 0.26f}, {0.3f, 0.85f, 0.35f}, {0.9f, 0.9f, 0.85f}, {0.9f, 0.3f, 0.2f}, {0.05f, 0.05f, 0.05f}},
        {{0.98f, 0.85f, 0.72f}, {0.99f, 0.8f, 0.15f}, {0.25f, 0.35f, 0.7f}, {0.3f, 0.2f, 0.15f}, {0.9f, 0.75f, 0.35f}},
        {{0.72f, 0.52f, 0.38f}, {0.65f, 0.3f, 0.85f}, {0.12f, 0.12f, 0.12f}, {0.95f, 0.95f, 0.95f}, {0.6f, 0.2f, 0.1f}},
        {{0.92f, 0.72f, 0.56f}, {0.1f, 0.75f, 0.8f}, {0.45f, 0.3f, 0.2f}, {0.2f, 0.2f, 0.25f}, {0.2f, 0.12f, 0.06f}},
        {{0.45f, 0.3f, 0.2f}, {0.98f, 0.55f, 0.15f}, {0.1f, 0.2f, 0.4f}, {0.95f, 0.95f, 0.2f}, {0.02f, 0.02f, 0.02f}},
        {{0.99f, 0.88f, 0.78f}, {0.95f, 0.45f, 0.7f}, {0.85f, 0.85f, 0.9f}, {0.35f, 0.35f, 0.4f}, {0.85f, 0.4f, 0.15f}},
    };
    return skins;
}

// Offsets add up along the parent chain: a foot ends at 0.95 - 0.04 - 0.42 - 0.42 = 0.07 above the
// rig's origin. Changing one leg value therefore lifts or sinks the feet unless another makes up
// for it.
Vec3 CharacterRig::BindPosition(HumanBone b) {
    switch (b) {
        case HumanBone::Hips:
            return {0.f, 0.95f, 0.f};
        case HumanBone::Spine:
            return {0.f, 0.1f, 0.f};
        case HumanBone::Chest:
            return {0.f, 0.22f, 0.f};
        case HumanBone::Head:
            return {0.f, 0.3f, 0.f};
        case HumanBone::UpperArmL:
            return {-0.23f, 0.22f, 0.f};
        case HumanBone::UpperArmR:
            return {0.23f, 0.22f, 0.f};
        case HumanBone::LowerArmL:
        case HumanBone::LowerArmR:
            return {0.f, -0.29f, 0.f};
        case HumanBone::UpperLegL:
            return {-0.1f, -0.04f, 0.f};
        case HumanBone::UpperLegR:
            return {0.1f, -0.04f, 0.f};
        case HumanBone::LowerLegL:
        case HumanBone::LowerLegR:
            return {0.f, -0.42f, 0.f};
        case HumanBone::FootL:
        case HumanBone::FootR:
            return {0.f, -0.42f, 0.f};
        default:
            return {0.f, 0.f, 0.f};
    }
}

// Each parent other than the hips' own comes earlier in HumanBone than its child. Build relies on
// this, since it looks up the parent's slot while filling the array.
HumanBone CharacterRig::ParentOf(HumanBone b) {
    switch (b) {
        case HumanBone::Spine:
            return HumanBone::Hips;
        case HumanBone::Chest:
            return HumanBone::Spine;
        case HumanBone::Head:
        case HumanBone::UpperArmL:
        case HumanBone::UpperArmR:
            return HumanBone::Chest;
        case HumanBone::LowerArmL:
            return HumanBone::UpperArmL;
        case HumanBone::LowerArmR:
            return HumanBone::UpperArmR;
        case HumanBone::UpperLegL:
        case HumanBone::UpperLegR:
            return HumanBone::Hips;
        case HumanBone::LowerLegL:
            return HumanBone::UpperLegL;
        case HumanBone::LowerLegR:
            return HumanBone::UpperLegR;
        case HumanBone::FootL:
            return HumanBone::LowerLegL;
        case HumanBone::FootR:
            return HumanBone::LowerLegR;
        default:
            return HumanBone::Hips;
    }
}

Vec2 CharacterRig::LimbSize(HumanBone b) {
    switch (b) {
        case HumanBone::Hips:
            return {0.1f, 0.15f};
        case HumanBone::Spine:
            return {0.1f, 0.16f};
        case HumanBone::Chest:
            return {0.13f, 0.19f};
        case HumanBone::Head:
            return {0.12f, 0.14f};
        case HumanBone::UpperArmL:
        case HumanBone::UpperArmR:
            return {0.145f, 0.06f};
        case HumanBone::LowerArmL:
        case HumanBone::LowerArmR:
            return {0.14f, 0.05f};
        case HumanBone::UpperLegL:
        case HumanBone::UpperLegR:
            return {0.21f, 0.085f};
        case HumanBone::LowerLegL:
        case HumanBone::LowerLegR:
            return {0.21f, 0.07f};
        case HumanBone::FootL:
        case HumanBone::FootR:
            return {0.08f, 0.05f};
        default:
            return {0.1f, 0.05f};
    }
}

// Install hooks before rigs are built: Build runs once per rig, so a later factory adds nothing to
// existing ones. An empty factory gives bones without parts, and an empty recolour hook makes
// SetSkin only store the index.
void CharacterRig::SetVisualHooks(VisualFactory create, VisualRecolor recolor) {
    Factory() = std::move(create);
    Recolor() = std::move(recolor);
}

void CharacterRig::Build() {
    if (built_) return;
    built_ = true;
    for (int i = 0; i < kHumanBoneCount; ++i) {
        auto b = static_cast<HumanBone>(i);
        // Hips needs its own case because ParentOf returns Hips itself, whose slot is still empty
        // at this point.
        Transform* parent = b == HumanBone::Hips ? &transform() : bones_[static_cast<int>(ParentOf(b))].Get();
        GameObject* go = GameObject::Create(std::string(HumanBoneName(b)), parent);
        go->SetLayer(gameObject()->layer());
        go->transform().SetLocalPosition(BindPosition(b));
        bones_[i] = &go->transform();
    }
    GameObject* socket = GameObject::Create("RocketSocket", bone(HumanBone::Chest));
    socket->SetLayer(gameObject()->layer());
    socket->transform().SetLocalPosition({0.f, 0.12f, -0.2f});
    rocketSocket_ = &socket->transform();

    if (!buildVisuals || !Factory()) return;
    const CharacterSkin& s = currentSkin();
    for (int i = 0; i < kHumanBoneCount; ++i) {
        auto b = static_cast<HumanBone>(i);
        GameObject* part = GameObject::Create("Part", bone(b));
        part->SetLayer(gameObject()->layer());
        Vec2 size = LimbSize(b);
        // Limbs hang from their bone (-y); the torso pieces and the head sit above theirs.
        bool above = b == HumanBone::Spine || b == HumanBone::Chest || b == HumanBone::Head;
        // Shifts the part's centre so its rounded end overlaps the joint. An upper arm moves by
        // -(0.145 + 0.06 * 0.3) = -0.163; with half its height at 0.205, it reaches 0.042 above
        // the shoulder and hides the gap when bent.
        float offset = b == HumanBone::Hips ? 0.f : (above ? size.x + size.y * 0.4f : -(size.x + size.y * 0.3f));
        if (b == HumanBone::FootL || b == HumanBone::FootR) {
            part->transform().SetLocalPosition({0.f, -0.03f, 0.06f});
        } else {
            part->transform().SetLocalPosition({0.f, offset, 0.f});
        }
        BodyPart kind = PartOf(b);
        Factory()(*part, b, kind, PartColor(s, kind));
        // SetSkin finds the parts through this list and needs the kind to pick the new colour.
        parts_.push_back({part, kind});
        if (b == HumanBone::Head) {
            GameObject* hair = GameObject::Create("Hair", bone(b));
            hair->SetLayer(gameObject()->layer());
            hair->transform().SetLocalPosition({0.f, offset + 0.06f, -0.02f});
            Factory()(*hair, b, BodyPart::Hair, s.hair);
            parts_.push_back({hair, BodyPart::Hair});
        }
    }
}

// Restores positions as well as rotations, because ApplyPose rewrites only the hips' position and
// would leave other displaced bones where they were. The physics-driven flag is left unchanged.
void CharacterRig::ResetBindPose() {
    for (int i = 0; i < kHumanBoneCount; ++i)
        if (Transform* t = bones_[i].Get()) {
            t->SetLocalPosition(BindPosition(static_cast<HumanBone>(i)));
            t->SetLocalRotation(Quat(1.f, 0.f, 0.f, 0.f));
        }
}

void CharacterRig::ApplyPose(const Pose& pose) {
    if (!built_ || physicsDriven_) return;
    for (int i = 0; i < kHumanBoneCount; ++i) {
        Transform* t = bones_[i].Get();
        if (!t) continue;
        t->SetLocalRotation(pose.rotations[i]);
    }
    // Added to the bind position rather than the current one, so repeated calls do not accumulate
    // the offset.
    if (Transform* h = bone(HumanBone::Hips)) h->SetLocalPosition(BindPosition(HumanBone::Hips) + pose.hipsOffset);
}

const CharacterSkin& CharacterRig::currentSkin() const {
    const auto& s = Skins();
    int n = static_cast<int>(s.size());
    // The second modulo handles negative indices: with 8 skins, -1 gives (-1 + 8) % 8 = 7, the
    // last one, and 9 gives 1.
    return s[((skin % n) + n) % n];
}

// Before Build the part list is empty, so this only records the index, which Build then uses for
// its first colours. Parts that no longer exist are skipped.
void CharacterRig::SetSkin(int index) {
    skin = index;
    if (!Recolor()) return;
    const CharacterSkin& s = currentSkin();
    for (Part& p : parts_)
        if (GameObject* go = p.object.Get()) Recolor()(*go, PartColor(s, p.kind));
}

void CharacterRig::Bind(SettingsBinder& b) { b("skin", skin)("buildVisuals", buildVisuals); }

void CharacterRig::Awake() { Build(); }

}  // namespace engine
