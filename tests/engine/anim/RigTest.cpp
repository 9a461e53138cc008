// The procedural rig: bones exist under their names, the animator's pose reaches them, and the
// run cycle's stride follows "speedRun".
#include <gtest/gtest.h>

#include "engine/anim/Animator.h"
#include "engine/anim/CharacterRig.h"
#include "engine/core/Engine.h"

using namespace engine;

namespace {

TEST(CharacterRig, BuildsNamedBoneHierarchy) {
    Engine eng;
    GameObject* go = GameObject::Create("Model");
    auto* rig = go->AddComponent<CharacterRig>();
    ASSERT_TRUE(rig->built());
    EXPECT_EQ(go->transform().Find("Hips/Spine/Chest/Head"), rig->bone(HumanBone::Head));
    EXPECT_EQ(go->transform().Find("Hips/UpperLeg.L/LowerLeg.L/Foot.L"), rig->bone(HumanBone::FootL));
    EXPECT_EQ(go->transform().Find("Hips/Spine/Chest/RocketSocket"), rig->rocketSocket());
    // Stands on the origin, head near 1.6 units, left limbs on -x (the character faces +z).
    EXPECT_NEAR(rig->bone(HumanBone::Head)->position().y, 1.57f, 0.05f);
    EXPECT_LT(rig->bone(HumanBone::UpperArmL)->position().x, 0.f);
    EXPECT_GT(rig->bone(HumanBone::UpperArmR)->position().x, 0.f);
    EXPECT_NEAR(rig->bone(HumanBone::FootL)->position().y, 0.07f, 0.05f);
}

float MaxThighSwing(float speedRun) {
    Engine eng;
    std::string err;
    auto c = AnimatorController::FromJson(Json::parse(R"({"parameters":[{"name":"speedRun","type":"float"}],
        "layers":[{"states":[{"name":"run","clip":"Run"}]}]})"),
                                          err);
    GameObject* go = GameObject::Create("Model");
    auto* rig = go->AddComponent<CharacterRig>();
    auto* anim = go->AddComponent<Animator>();
    anim->SetController(c);
    anim->rig = rig;
    anim->SetFloat("speedRun", speedRun);
    float maxZ = 0.f;
    for (int i = 0; i < 66; ++i) {
        anim->Step(0.01f);
        // The foot swings forward (+z) and back with the thigh.
        maxZ = std::max(maxZ, rig->bone(HumanBone::FootL)->position().z);
    }
    return maxZ;
}

TEST(CharacterRig, RunStrideFollowsSpeedRun) {
    float slow = MaxThighSwing(0.5f), fast = MaxThighSwing(1.5f);
    EXPECT_GT(slow, 0.1f);
    EXPECT_GT(fast, slow * 1.3f);
}

TEST(CharacterRig, CrossFadeBlendsPosesContinuously) {
    Engine eng;
    std::string err;
    auto c = AnimatorController::FromJson(Json::parse(R"({"parameters":[{"name":"go","type":"trigger"}],
        "layers":[{"states":[{"name":"idle","clip":"Idle","transitions":[{"to":"drive","duration":0.5,
        "conditions":[{"parameter":"go","mode":"if"}]}]},{"name":"drive","clip":"Drive"}]}]})"),
                                          err);
    ASSERT_TRUE(c) << err;
    GameObject* go = GameObject::Create("Model");
    auto* rig = go->AddComponent<CharacterRig>();
    auto* anim = go->AddComponent<Animator>();
    anim->SetController(c);
    anim->rig = rig;
    anim->Step(0.01f);
    anim->SetTrigger("go");
    // Seated: the knee comes forward; it must get there without pops.
    float prevY = rig->bone(HumanBone::LowerLegL)->position().z;
    float total = 0.f;
    for (int i = 0; i < 50; ++i) {
        anim->Step(0.01f);
        float y = rig->bone(HumanBone::LowerLegL)->position().z;
        EXPECT_LT(std::fabs(y - prevY), 0.05f) << "jump at step " << i;  // no pops during the fade
        total += y - prevY;
        prevY = y;
    }
    EXPECT_GT(total, 0.3f);
}

}  // namespace
