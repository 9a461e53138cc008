// The humanoid's ragdoll in a real Bullet world: switching on keeps the animated pose of that
// moment, the limbs stay jointed while they fall and settle on the ground, switching off makes
// them kinematic and animated again, and the start velocity and a blow at a point act.
#include <gtest/gtest.h>

#include "engine/anim/Animator.h"
#include "engine/anim/CharacterRig.h"
#include "engine/anim/Ragdoll.h"
#include "engine/core/Engine.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Joint.h"
#include "engine/physics/Rigidbody.h"

using namespace engine;

namespace {

constexpr float kDt = 0.02f;  // one fixed step per frame

struct Runner {
    GameObject* go = nullptr;
    CharacterRig* rig = nullptr;
    Animator* anim = nullptr;
    Ragdoll* ragdoll = nullptr;
};

// Builds a bone rig without visuals, an animator that plays only the Run clip and feeds that rig,
// and a ragdoll beside them on one object.
Runner MakeRunner(Vec3 at) {
    std::string err;
    // Static: the JSON is parsed on the first call, and later runners share the same read-only
    // controller.
    static auto c =
        AnimatorController::FromJson(Json::parse(R"({"parameters":[{"name":"speedRun","type":"float","default":1}],
        "layers":[{"states":[{"name":"run","clip":"Run","speedParameter":"speedRun"}]}]})"),
                                     err);
    Runner r;
    r.go = GameObject::Create("Model");
    r.go->transform().SetPosition(at);
    r.rig = r.go->AddComponent<CharacterRig>();
    r.rig->buildVisuals = false;
    r.anim = r.go->AddComponent<Animator>();
    r.anim->SetController(c);
    r.anim->rig = r.rig;
    r.ragdoll = r.go->AddComponent<Ragdoll>();
    return r;
}

void Ground() {
    GameObject* g = GameObject::Create("Ground");
    // The box is 1 high and centred at -0.5, so its top face lies at y = 0, the height the floor
    // check measures against.
    g->transform().SetPosition({0.f, -0.5f, 0.f});
    g->AddComponent<BoxCollider>()->SetSize({40.f, 1.f, 40.f});
}

struct WorldPose {
    std::array<Vec3, kHumanBoneCount> p;
    std::array<Quat, kHumanBoneCount> q;
};
// Copies the world transforms by value, indexed by HumanBone, so a pose taken earlier stays as it
// was while the rig moves on.
WorldPose Capture(const CharacterRig& rig) {
    WorldPose w;
    for (int i = 0; i < kHumanBoneCount; ++i) {
        w.p[i] = rig.bone(static_cast<HumanBone>(i))->position();
        w.q[i] = rig.bone(static_cast<HumanBone>(i))->rotation();
    }
    return w;
}

// Largest distance of a jointed bone from the point of its parent it hangs on.
float WorstJointGap(const CharacterRig& rig) {
    float worst = 0.f;
    // Starts at 1 because bone 0 is the root and has no parent bone to hang on.
    for (int i = 1; i < kHumanBoneCount; ++i) {
        auto b = static_cast<HumanBone>(i);
        // The bind position is an offset in the parent's space; carried through the parent's
        // present transform it gives the place the bone would have if the joint held exactly.
        Vec3 socket = rig.bone(CharacterRig::ParentOf(b))->TransformPoint(CharacterRig::BindPosition(b));
        worst = std::max(worst, glm::length(rig.bone(b)->position() - socket));
    }
    return worst;
}

TEST(Ragdoll, SwitchingOnKeepsTheAnimatedPoseOfThatMoment) {
    Engine eng;
    Ground();
    Runner r = MakeRunner({0.f, 0.f, 0.f});
    eng.RunFrames(17, kDt);  // mid-stride
    ASSERT_TRUE(r.ragdoll->built());
    WorldPose before = Capture(*r.rig);
    r.ragdoll->SetActive(true);
    eng.Frame(kDt);  // one physics step; the animator steps too
    WorldPose after = Capture(*r.rig);
    for (int i = 0; i < kHumanBoneCount; ++i) {
        // One step of gravity moves a free body 9.81 * 0.02 * 0.02, about 0.004, so 0.01 allows
        // for the physics step but not for a jump in the pose.
        EXPECT_LT(glm::length(after.p[i] - before.p[i]), 0.01f) << HumanBoneName(static_cast<HumanBone>(i));
        EXPECT_LT(math::Angle(after.q[i], before.q[i]), 3.f) << HumanBoneName(static_cast<HumanBone>(i));
    }
    // The animator moved on (a running stride) but the rig no longer takes its poses.
    float differs = 0.f;
    // Compares local rotations, the form in which the animator keeps its pose; the largest
    // difference over all bones is enough to show that the two have parted.
    for (int i = 0; i < kHumanBoneCount; ++i)
        differs = std::max(
            differs, math::Angle(r.rig->bone(static_cast<HumanBone>(i))->localRotation(), r.anim->pose().rotations[i]));
    EXPECT_GT(differs, 2.f);
    for (int i = 0; i < kHumanBoneCount; ++i)
        if (Rigidbody* b = r.ragdoll->body(static_cast<HumanBone>(i))) {
            EXPECT_FALSE(b->isKinematic());
            if (i != 0) {
                EXPECT_TRUE(r.ragdoll->joint(static_cast<HumanBone>(i))->isConnected());
            }
        }
}

TEST(Ragdoll, LimbsStayJointedWhileTheyFallAndComeToRestOnTheGround) {
    Engine eng;
    Ground();
    Runner r = MakeRunner({0.f, 0.f, 0.f});
    eng.RunFrames(9, kDt);
    float hips0 = r.rig->bone(HumanBone::Hips)->position().y;
    r.ragdoll->SetActive(true, Vec3(0.f, 0.f, 2.f));
    float worstGap = 0.f;
    // 150 * 0.02 = 3 s of falling and settling. The gap is taken after each frame, so a joint that
    // opens briefly and closes again still counts.
    for (int i = 0; i < 150; ++i) {
        eng.Frame(kDt);
        worstGap = std::max(worstGap, WorstJointGap(*r.rig));
    }
    EXPECT_LT(worstGap, 0.06f);  // a joint that let go would open by tens of centimetres
    EXPECT_LT(r.rig->bone(HumanBone::Hips)->position().y, hips0 - 0.5f);  // it fell
    float fastest = 0.f;
    for (int i = 0; i < kHumanBoneCount; ++i) {
        auto b = static_cast<HumanBone>(i);
        EXPECT_GT(r.rig->bone(b)->position().y, -0.05f) << HumanBoneName(b);  // not through the floor
        if (Rigidbody* rb = r.ragdoll->body(b)) fastest = std::max(fastest, glm::length(rb->velocity()));
    }
    EXPECT_LT(fastest, 0.3f);
}

TEST(Ragdoll, SwitchingOffKeepsThePoseThenFollowsTheAnimatorKinematically) {
    Engine eng;
    Ground();
    Runner r = MakeRunner({0.f, 0.f, 0.f});
    eng.RunFrames(5, kDt);
    r.ragdoll->SetActive(true);
    eng.RunFrames(40, kDt);
    WorldPose lying = Capture(*r.rig);
    r.ragdoll->SetActive(false);
    // No frame runs between the switch and this capture, so SetActive itself must leave the bones
    // where they lay.
    WorldPose atSwitch = Capture(*r.rig);
    for (int i = 0; i < kHumanBoneCount; ++i) EXPECT_LT(glm::length(atSwitch.p[i] - lying.p[i]), 1e-5f);
    eng.RunFrames(3, kDt);
    for (int i = 0; i < kHumanBoneCount; ++i) {
        auto b = static_cast<HumanBone>(i);
        EXPECT_LT(math::Angle(r.rig->bone(b)->localRotation(), r.anim->pose().rotations[i]), 0.01f) << HumanBoneName(b);
        if (Rigidbody* rb = r.ragdoll->body(b)) {
            EXPECT_TRUE(rb->isKinematic());
            EXPECT_LT(glm::length(rb->position() - r.rig->bone(b)->position()), 1e-4f);
            if (Joint* j = r.ragdoll->joint(b)) {
                EXPECT_FALSE(j->isConnected());
            }
        }
    }
    // The model stands at the origin, so the hips' world height can be held against their bind
    // offset; the margin leaves room for the run clip's movement.
    EXPECT_NEAR(r.rig->bone(HumanBone::Hips)->position().y, CharacterRig::BindPosition(HumanBone::Hips).y, 0.1f);
}

TEST(Ragdoll, StartVelocityCarriesTheBodyAndABlowTurnsTheLimbItHits) {
    Engine eng;  // no ground: a free fall
    Runner r = MakeRunner({0.f, 20.f, 0.f});
    // Falls in the same frames as the first runner, five units to the side, so the two don't
    // touch.
    Runner s = MakeRunner({5.f, 20.f, 0.f});
    eng.RunFrames(3, kDt);
    Vec3 hips0 = r.rig->bone(HumanBone::Hips)->position();
    r.ragdoll->SetActive(true, Vec3(0.f, 0.f, 4.f));
    Vec3 head0 = s.rig->bone(HumanBone::Head)->position(), foot0 = s.rig->bone(HumanBone::FootL)->position();
    Vec3 headPoint = s.rig->bone(HumanBone::Head)->TransformPoint({0.f, 0.14f, 0.f});
    // The start velocity is zero, so forward motion comes from the blow alone, which acts at a
    // world point 0.14 along the head bone's own y axis.
    s.ragdoll->SetActive(true, Vec3(0.f), Vec3(0.f, 0.f, 6.f), headPoint);
    eng.RunFrames(25, kDt);  // 0.5 s
    Vec3 hips1 = r.rig->bone(HumanBone::Hips)->position();
    EXPECT_NEAR(hips1.z - hips0.z, 2.f, 0.25f);
    // Free fall over 0.5 s is 0.5 * 9.81 * 0.25, about 1.23. Summing velocity over 25 steps gives
    // nearer 1.28, well inside the 0.25 margin.
    EXPECT_NEAR(hips1.y - hips0.y, -0.5f * 9.81f * 0.25f, 0.25f);
    float headDz = s.rig->bone(HumanBone::Head)->position().z - head0.z;
    float footDz = s.rig->bone(HumanBone::FootL)->position().z - foot0.z;
    EXPECT_GT(headDz, 0.1f);
    // The head must lead the foot, which shows the blow turning the body and not just pushing all
    // of it along.
    EXPECT_GT(headDz, footDz + 0.1f);
}

}  // namespace
