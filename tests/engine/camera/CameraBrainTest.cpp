// The camera brain and virtual cameras: highest priority wins, switches blend, extensions see the
// stages in order, the offset extension works in camera space, and a camera without a follow
// target stays put.
#include <gtest/gtest.h>

#include "engine/camera/CameraBrain.h"
#include "engine/camera/CameraOffset.h"
#include "engine/camera/VirtualCamera.h"
#include "engine/core/Engine.h"

using namespace engine;

namespace {

struct StageRecorder : VirtualCameraExtension {
    ENGINE_COMPONENT(StageRecorder)
    std::vector<CameraStage> stages;
    std::vector<float> dts;
    float fovAfterAim = 0.f;
    void PostPipelineStageCallback(VirtualCamera&, CameraStage stage, CameraState& state, float dt) override {
        stages.push_back(stage);
        dts.push_back(dt);
        if (stage == CameraStage::Aim)
            state.lens.fieldOfView = fovAfterAim > 0.f ? fovAfterAim : state.lens.fieldOfView;
    }
};

struct Rig {
    Engine eng;
    GameObject* target;
    CameraBrain* brain;
    VirtualCamera* a;
    VirtualCamera* b;
    Rig() {
        target = GameObject::Create("Runner");
        brain = GameObject::Create("Main Camera")->AddComponent<CameraBrain>();
        brain->blendTime = 1.f;
        a = MakeCam("A", 10, Vec3(0, 2, -5));
        b = MakeCam("B", 5, Vec3(0, 10, 0));
    }
    VirtualCamera* MakeCam(const char* name, int prio, Vec3 offset) {
        auto* v = GameObject::Create(name)->AddComponent<VirtualCamera>();
        v->priority = prio;
        v->follow = &target->transform();
        v->followOffset = offset;
        return v;
    }
};

TEST(CameraBrain, FollowsTheHighestPriorityCamera) {
    Rig r;
    r.brain->ManualUpdate(0.1f);
    EXPECT_EQ(r.brain->activeVirtualCamera(), r.a);
    EXPECT_FALSE(r.brain->isBlending());  // the first camera is a cut
    EXPECT_NEAR(glm::distance(r.brain->transform().position(), Vec3(0, 2, -5)), 0.f, 1e-4f);
    r.target->transform().SetPosition({0, 0, 10});
    r.brain->ManualUpdate(0.1f);
    EXPECT_NEAR(glm::distance(r.brain->transform().position(), Vec3(0, 2, 5)), 0.f, 1e-4f);
    // Equal priorities: the one enabled last wins.
    r.b->priority = 10;
    r.b->SetEnabled(false);
    r.b->SetEnabled(true);
    r.brain->ManualUpdate(0.1f);
    EXPECT_EQ(r.brain->activeVirtualCamera(), r.b);
}

TEST(CameraBrain, BlendsOnSwitchWithEaseAndEnds) {
    Rig r;
    r.a->lens.fieldOfView = 40.f;
    r.b->lens.fieldOfView = 80.f;
    r.brain->ManualUpdate(0.1f);
    r.a->priority = 0;  // the race session drops the old runner's camera like this
    r.brain->ManualUpdate(0.25f);
    EXPECT_TRUE(r.brain->isBlending());
    EXPECT_EQ(r.brain->activeVirtualCamera(), r.b);
    // A quarter through an ease-in-out: 15.6 % of the way.
    float e = 0.25f * 0.25f * (3.f - 2.f * 0.25f);
    EXPECT_NEAR(r.brain->outputState().lens.fieldOfView, 40.f + 40.f * e, 1e-3f);
    EXPECT_NEAR(r.brain->transform().position().y, 2.f + 8.f * e, 1e-3f);
    r.brain->ManualUpdate(0.25f);
    EXPECT_NEAR(r.brain->outputState().lens.fieldOfView, 60.f, 1e-3f);  // half way
    r.brain->ManualUpdate(0.6f);
    EXPECT_FALSE(r.brain->isBlending());
    EXPECT_NEAR(r.brain->outputState().lens.fieldOfView, 80.f, 1e-4f);
    EXPECT_NEAR(r.brain->transform().position().y, 10.f, 1e-4f);
}

TEST(CameraBrain, ACutAskedForSkipsOnlyTheNextBlend) {
    Rig r;
    r.brain->ManualUpdate(0.1f);
    r.brain->CutOnNextSwitch();
    r.brain->ManualUpdate(0.1f);  // no switch yet: the request waits for one
    r.a->priority = 0;
    r.brain->ManualUpdate(0.1f);
    EXPECT_EQ(r.brain->activeVirtualCamera(), r.b);
    EXPECT_FALSE(r.brain->isBlending());
    EXPECT_NEAR(r.brain->transform().position().y, 10.f, 1e-4f);
    // The switch after that blends again.
    r.a->priority = 20;
    r.brain->ManualUpdate(0.1f);
    EXPECT_TRUE(r.brain->isBlending());
}

TEST(CameraBrain, DisabledOrDestroyedCamerasAreNotLive) {
    Rig r;
    r.brain->blendTime = 0.f;
    r.brain->ManualUpdate(0.1f);
    r.a->gameObject()->SetActive(false);
    r.brain->ManualUpdate(0.1f);
    EXPECT_EQ(r.brain->activeVirtualCamera(), r.b);
    DestroyImmediate(r.b->gameObject());
    r.brain->ManualUpdate(0.1f);  // nothing live: stays where it was
    EXPECT_EQ(r.brain->activeVirtualCamera(), nullptr);
    EXPECT_NEAR(r.brain->transform().position().y, 10.f, 1e-4f);
}

TEST(VirtualCamera, ExtensionsSeeStagesInOrderWithTheTimeStep) {
    Rig r;
    auto* rec = r.a->gameObject()->AddComponent<StageRecorder>();
    rec->fovAfterAim = 72.f;
    r.brain->ManualUpdate(0.02f);
    EXPECT_EQ(rec->stages, (std::vector<CameraStage>{CameraStage::Body, CameraStage::Aim, CameraStage::Noise,
                                                     CameraStage::Finalize}));
    EXPECT_EQ(rec->dts, std::vector<float>(4, 0.02f));
    EXPECT_FLOAT_EQ(r.brain->outputState().lens.fieldOfView, 72.f);  // lens changes reach the output
    // Extensions of a camera that is not filmed are not called.
    auto* recB = r.b->gameObject()->AddComponent<StageRecorder>();
    r.brain->ManualUpdate(0.02f);
    EXPECT_TRUE(recB->stages.empty());
}

TEST(VirtualCamera, OffsetExtensionMovesInCameraSpace) {
    Rig r;
    r.a->aim = AimMode::SameAsFollowTarget;
    r.target->transform().SetRotation(math::Euler(0.f, 90.f, 0.f));  // facing +x
    auto* off = r.a->gameObject()->AddComponent<CameraOffset>();
    off->offset = {0.f, -1.89f, -4.05f};
    r.brain->ManualUpdate(0.02f);
    Vec3 p = r.brain->transform().position();
    // Camera forward is +x, so "back" is -x; the world offset of the body is (0, 2, -5).
    EXPECT_NEAR(p.x, -4.05f, 1e-3f);
    EXPECT_NEAR(p.y, 2.f - 1.89f, 1e-3f);
    EXPECT_NEAR(p.z, -5.f, 1e-3f);
}

TEST(VirtualCamera, NoFollowTargetKeepsThePosition) {
    Rig r;
    r.brain->ManualUpdate(0.02f);
    Vec3 before = r.brain->transform().position();
    r.a->follow.Reset();
    r.target->transform().SetPosition({5, 0, 50});
    r.brain->ManualUpdate(0.02f);
    EXPECT_NEAR(glm::distance(r.brain->transform().position(), before), 0.f, 1e-5f);
}

TEST(VirtualCamera, DampingClosesTheGapExponentially) {
    Rig r;
    r.a->damping = Vec3(0.f, 0.f, 1.f);
    r.brain->ManualUpdate(0.02f);  // snaps on activation
    r.target->transform().SetPosition({0, 0, 10});
    r.brain->ManualUpdate(0.5f);
    EXPECT_NEAR(r.brain->transform().position().z, -5.f + 10.f * (1.f - std::exp(-0.5f)), 1e-3f);
    EXPECT_NEAR(r.brain->transform().position().y, 2.f, 1e-4f);  // undamped axis
}

TEST(VirtualCamera, LookAtAims) {
    Rig r;
    r.a->aim = AimMode::LookAtTarget;
    r.brain->ManualUpdate(0.02f);
    Vec3 f = r.brain->transform().forward();
    Vec3 want = glm::normalize(Vec3(0, -2, 5));
    EXPECT_NEAR(glm::dot(f, want), 1.f, 1e-4f);
}

}  // namespace
