/*
 * Names the bones and blends poses in place; the name table must keep the order of HumanBone.
 */
#include "engine/anim/Pose.h"

namespace engine {

std::string_view HumanBoneName(HumanBone bone) {
    static constexpr std::string_view names[kHumanBoneCount] = {
        "Hips",       "Spine",      "Chest",      "Head",   "UpperArm.L", "LowerArm.L", "UpperArm.R",
        "LowerArm.R", "UpperLeg.L", "LowerLeg.L", "Foot.L", "UpperLeg.R", "LowerLeg.R", "Foot.R"};
    int i = static_cast<int>(bone);
    return i >= 0 && i < kHumanBoneCount ? names[i] : std::string_view{};
}

void Pose::BlendTowards(const Pose& other, float w) {
    if (w <= 0.f) return;
    if (w >= 1.f) {
        *this = other;
        return;
    }
    for (int i = 0; i < kHumanBoneCount; ++i) {
        Quat b = other.rotations[i];
        // A quaternion and its negative are the same rotation; flipping on a negative dot product
        // keeps the blend on the shorter arc.
        if (glm::dot(rotations[i], b) < 0.f) b = -b;
        rotations[i] = glm::normalize(glm::slerp(rotations[i], b, w));
    }
    hipsOffset += (other.hipsOffset - hipsOffset) * w;
}

}  // namespace engine
