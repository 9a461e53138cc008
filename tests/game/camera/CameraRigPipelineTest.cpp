// The rig's extensions inside a real virtual-camera pipeline filmed by the brain: which stage each
// one acts after, the fixed-step easing rate under per-frame updates, and the overlay lens sync.
#include <gtest/gtest.h>

#include "engine/camera/CameraBrain.h"
#include "engine/camera/VirtualCamera.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "game/camera/VcamLerpRotation.h"
#include "game/camera/VcamLockedRotation.h"
#include "game/camera/VcamOverlayCameraSync.h"

namespace {

using engine::CameraStage;
using engine::CameraState;
using engine::GameObject;
using engine::Vec3;

// One virtual camera following a runner, plus a tagged main camera with a brain to film it. The
// engine is the first member, so it exists before the constructor body creates objects and is
// destroyed after the other members.
struct Rig {
    engine::Engine eng;
    GameObject* runner = nullptr;
    GameObject* camObject = nullptr;
    engine::VirtualCamera* vcam = nullptr;
    engine::CameraBrain* brain = nullptr;
    engine::Camera* mainCamera = nullptr;

    // Extensions join while the camera object is inactive, so they register on enable.
    template <class... Ext>
    Rig(Ext*&... ext) {
        runner = GameObject::Create("Runner");
        camObject = GameObject::Create("Vcam");
        camObject->SetActive(false);
        vcam = camObject->AddComponent<engine::VirtualCamera>();
        vcam->follow = &runner->transform();
        vcam->followOffset = {0.f, 7.f, -12.f};
        ((ext = camObject->AddComponent<Ext>()), ...);
        // The caller's null pointers now refer to the new extensions, added in argument order, so
        // a test can set their fields before it calls Go.
        GameObject* main = GameObject::Create("Main");
        main->SetTag("MainCamera");
        mainCamera = main->AddComponent<engine::Camera>();
        brain = main->AddComponent<engine::CameraBrain>();
        // With no blend time the main camera shows the virtual camera's pose at once, so a test
        // can compare the two without waiting for a transition.
        brain->blendTime = 0.f;
    }
    // Call this after the extensions and the lens are set up; until then the virtual camera's
    // object stays inactive.
    void Go() { camObject->SetActive(true); }
    Vec3 Euler() const { return engine::math::ToEuler(vcam->state().rawOrientation); }
};

TEST(CameraRigPipeline, EachExtensionActsAfterItsOwnStageOnly) {
    game::VcamLockedRotation* lock = nullptr;
    game::VcamLerpRotation* lerp = nullptr;
    Rig r(lock, lerp);
    // A yaw of 40 gives both extensions something to turn toward from the identity orientation.
    // The lock has no rates and snaps; the lerp covers a tenth of the 40 degrees, which is still
    // well above the 1 degree threshold used below.
    r.runner->transform().SetEulerAngles({0.f, 40.f, 0.f});
    lock->freezeX = true;
    lock->m_Rotation = {16.f, 0.f, 0.f};
    lerp->lerpY = 5.f;
    struct Case {
        CameraStage stage;
        bool lockActs, lerpActs;
    } cases[] = {{CameraStage::Body, false, false},
                 {CameraStage::Aim, true, false},
                 {CameraStage::Noise, false, true},
                 {CameraStage::Finalize, false, false}};
    for (const Case& c : cases) {
        // A new state for each callback keeps one extension's turn from being counted as the
        // other's. The callbacks are called directly, so the camera never has to be activated
        // here.
        CameraState s;  // identity orientation
        lock->PostPipelineStageCallback(*r.vcam, c.stage, s, 1.f / 60.f);
        EXPECT_EQ(engine::math::Angle(s.rawOrientation, engine::Quat(1.f, 0.f, 0.f, 0.f)) > 1.f, c.lockActs)
            << "locked rotation after stage " << static_cast<int>(c.stage);
        CameraState t;
        lerp->PostPipelineStageCallback(*r.vcam, c.stage, t, 1.f / 60.f);
        EXPECT_EQ(engine::math::Angle(t.rawOrientation, engine::Quat(1.f, 0.f, 0.f, 0.f)) > 1.f, c.lerpActs)
            << "lerp rotation after stage " << static_cast<int>(c.stage);
    }
}

TEST(CameraRigPipeline, LockedPitchEasesByTheFixedStepEvenAtSixtyFrames) {
    game::VcamLockedRotation* lock = nullptr;
    Rig r(lock);
    // Freezing all three axes takes the runner's rotation out of the goal, which leaves the pitch
    // of 16 as the one thing to ease toward.
    lock->freezeX = lock->freezeY = lock->freezeZ = true;
    lock->m_Rotation = {16.f, 0.f, 0.f};
    lock->lerpX = 5.f;
    r.Go();
    r.eng.Frame(1.f / 60.f);
    // 5 per second × 0.02 s (the fixed step), not × 1/60 s: one tenth of the gap per update.
    EXPECT_NEAR(r.Euler().x, 1.6f, 1e-3f);
    r.eng.Frame(1.f / 60.f);
    // The second frame starts from the eased 1.6, not from zero: 1.6 + 14.4 × 0.1 = 3.04. This
    // fails if the eased angle is not kept between frames.
    EXPECT_NEAR(r.Euler().x, 1.6f + (16.f - 1.6f) * 0.1f, 1e-3f);
    for (int i = 0; i < 200; ++i) r.eng.Frame(1.f / 60.f);
    EXPECT_NEAR(r.Euler().x, 16.f, 1e-3f);
    EXPECT_NEAR(engine::math::ToEuler(r.mainCamera->transform().rotation()).x, 16.f, 1e-3f) << "filmed by the brain";
}

TEST(CameraRigPipeline, LerpRotationTurnsTowardTheRunnerAxisByAxis) {
    game::VcamLerpRotation* lerp = nullptr;
    Rig r(lerp);
    r.runner->transform().SetEulerAngles({10.f, 40.f, 0.f});
    lerp->lerpY = 5.f;  // x has no rate: keeps what the aim stage left (the camera's own pitch)
    r.camObject->transform().SetEulerAngles({16.f, 0.f, 0.f});
    r.Go();
    r.eng.Frame(1.f / 60.f);
    // 40 × 5 × 0.02 = 4. Easing by the frame time of 1/60 s would give about 3.33, so this also
    // pins the fixed step for this extension.
    EXPECT_NEAR(r.Euler().y, 4.f, 1e-2f);
    // The runner's pitch is 10, so a pitch still at 16 shows that an axis without a rate is not
    // pulled toward the runner.
    EXPECT_NEAR(r.Euler().x, 16.f, 1e-2f);
    for (int i = 0; i < 200; ++i) r.eng.Frame(1.f / 60.f);
    EXPECT_NEAR(r.Euler().y, 40.f, 1e-2f);
    EXPECT_NEAR(r.Euler().x, 16.f, 1e-2f);
}

TEST(CameraRigPipeline, OverlayCamerasTakeTheLensFieldOfView) {
    game::VcamOverlayCameraSync* sync = nullptr;
    Rig r(sync);
    r.brain->syncOverlayFieldOfView = false;  // only the extension writes the overlays
    GameObject* overlay = GameObject::Create("RocketCamera");
    auto* overlayCam = overlay->AddComponent<engine::Camera>();
    overlayCam->depth = 1.f;
    overlayCam->clearFlags = engine::CameraClearFlags::Depth;
    // Differs from both lens values used below, so a match can only come from a write to this
    // camera.
    overlayCam->fieldOfView = 30.f;
    r.brain->overlayCameras.emplace_back(overlayCam);
    r.vcam->lens.fieldOfView = 71.f;
    r.Go();
    r.eng.RunFrames(1);
    // The test never assigns these two references; the extension has found the main camera and its
    // brain by itself within the first frame.
    EXPECT_EQ(sync->_mainCamera.Get(), r.mainCamera);
    EXPECT_EQ(sync->_additionalData.Get(), r.brain);
    EXPECT_FLOAT_EQ(overlayCam->fieldOfView, 71.f);
    // A second value shows that the lens is copied again on later frames, not just once when the
    // camera is enabled.
    r.vcam->lens.fieldOfView = 52.f;
    r.eng.RunFrames(1);
    EXPECT_FLOAT_EQ(overlayCam->fieldOfView, 52.f);
    EXPECT_FLOAT_EQ(r.mainCamera->fieldOfView, 52.f);
}

}  // namespace
