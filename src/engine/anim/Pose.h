// A pose of the procedural humanoid: one local rotation (relative to the bind pose) per bone
// plus an offset of the hips, and the blending the animator does between poses.
#pragma once
#include <array>
#include <string_view>

#include "engine/core/Math.h"

namespace engine {

enum class HumanBone : int {
    Hips,
    Spine,
    Chest,
    Head,
    UpperArmL,
    LowerArmL,
    UpperArmR,
    LowerArmR,
    UpperLegL,
    LowerLegL,
    FootL,
    UpperLegR,
    LowerLegR,
    FootR,
    Count
};
inline constexpr int kHumanBoneCount = static_cast<int>(HumanBone::Count);

// Object name of each bone in the rig ("Hips", "UpperArm.L", ...).
std::string_view HumanBoneName(HumanBone bone);

struct Pose {
    std::array<Quat, kHumanBoneCount> rotations;
    Vec3 hipsOffset{0.f};

    Pose() { Reset(); }
    void Reset() {
        rotations.fill(Quat(1.f, 0.f, 0.f, 0.f));
        hipsOffset = Vec3(0.f);
    }
    Quat& operator[](HumanBone b) { return rotations[static_cast<int>(b)]; }
    const Quat& operator[](HumanBone b) const { return rotations[static_cast<int>(b)]; }
    // Euler degrees (x pitch, y yaw, z roll) for one bone.
    void Set(HumanBone b, float x, float y = 0.f, float z = 0.f) { (*this)[b] = math::Euler(Vec3(x, y, z)); }

    // this = lerp(this, other, w) bone by bone (shortest-arc slerp).
    void BlendTowards(const Pose& other, float w);
};

}  // namespace engine
