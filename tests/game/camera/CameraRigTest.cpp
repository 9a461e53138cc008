/*
 * Checks the arithmetic of the camera's rotation extensions and of its field-of-view boost, mostly
 * by calling their step functions directly with a fixed 0.02 s. A rotation step takes the runner's
 * angles, the current angles and the time, and returns the new angles without needing a camera
 * pipeline. The boost keeps its progress in its own fields, so its tests read those after each
 * phase. One test runs whole frames to confirm that the locked rotation also holds in a filmed
 * virtual camera.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/camera/CameraBrain.h"
#include "engine/camera/VirtualCamera.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "game/camera/CameraFOVControl.h"
#include "game/camera/VcamLerpRotation.h"
#include "game/camera/VcamLockedRotation.h"

namespace {

using engine::Vec3;

TEST(VcamLockedRotation, AllRatesZeroSnapsToTheGoal) {
    engine::Engine eng;
    auto* lock = engine::GameObject::Create("Cam")->AddComponent<game::VcamLockedRotation>();
    lock->freezeX = true;
    lock->m_Rotation = {12.f, 0.f, 0.f};
    // The current angles in the second argument differ from the goal on each axis, so a result
    // that still held part of them would show. The frozen pitch comes from m_Rotation, the other
    // two axes from the runner.
    Vec3 r = lock->Step({30.f, 200.f, 3.f}, {80.f, 10.f, 50.f}, 0.02f);
    EXPECT_FLOAT_EQ(r.x, 12.f);
    EXPECT_FLOAT_EQ(r.y, 200.f);
    EXPECT_FLOAT_EQ(r.z, 3.f);
}

TEST(VcamLockedRotation, FrozenYawSettlesWhateverTheRunnersHeading) {
    engine::Engine eng;
    auto* lock = engine::GameObject::Create("Cam")->AddComponent<game::VcamLockedRotation>();
    lock->freezeY = true;
    lock->m_Rotation = {0.f, 5.f, 0.f};
    lock->lerpY = 5.f;
    Vec3 c{0.f, 90.f, 0.f};
    // The runner turns one degree per step, from 40 to 339. If its heading leaked into a frozen
    // axis, the yaw would not settle at 5.
    for (int i = 0; i < 300; ++i) c = lock->Step({0.f, 40.f + i, 0.f}, c, 0.02f);
    EXPECT_NEAR(c.y, 5.f, 1e-3f);
    // One step closes rate × fixed step of the gap, on the raw numbers.
    Vec3 one = lock->Step({0.f, 0.f, 0.f}, {0.f, 105.f, 0.f}, 0.02f);
    // 105 moves by a tenth of -100 and lands on 95.
    EXPECT_FLOAT_EQ(one.y, 105.f + (5.f - 105.f) * 0.1f);
}

TEST(VcamLockedRotation, EasingFrom359To1GoesTheLongWayRound) {
    engine::Engine eng;
    auto* lock = engine::GameObject::Create("Cam")->AddComponent<game::VcamLockedRotation>();
    lock->lerpY = 10.f;
    Vec3 c{0.f, 359.f, 0.f};
    bool passed180 = false;
    for (int i = 0; i < 200; ++i) {
        c = lock->Step({0.f, 1.f, 0.f}, c, 0.02f);
        // The steps are a fifth of the remaining gap: 359, 287.4, 230.1, 184.3. The 20 degree
        // window is needed because the steps are coarse and need not land on 180.
        passed180 |= std::fabs(c.y - 180.f) < 20.f;
        EXPECT_GE(c.y, 1.f - 1e-3f) << "never crosses 0";
    }
    EXPECT_TRUE(passed180);
    EXPECT_NEAR(c.y, 1.f, 0.01f);
}

TEST(VcamLockedRotation, NotANumberBecomesZero) {
    engine::Engine eng;
    auto* lock = engine::GameObject::Create("Cam")->AddComponent<game::VcamLockedRotation>();
    lock->lerpX = 1.f;
    Vec3 r = lock->Step({NAN, 0.f, 0.f}, {10.f, 0.f, 0.f}, 0.02f);
    // The current pitch is 10, so an exact zero shows that a bad angle is replaced, not skipped in
    // favour of the old value.
    EXPECT_EQ(r.x, 0.f);
}

TEST(VcamLockedRotation, RunsAfterTheAimStageOfARealVirtualCamera) {
    engine::Engine eng;
    engine::GameObject* runner = engine::GameObject::Create("Runner");
    runner->transform().SetEulerAngles({0.f, 30.f, 0.f});
    engine::GameObject* camObject = engine::GameObject::Create("Vcam");
    // The extension is added while the object is inactive, so it is already in place when the
    // virtual camera is enabled.
    camObject->SetActive(false);
    auto* vcam = camObject->AddComponent<engine::VirtualCamera>();
    vcam->follow = &runner->transform();
    auto* lock = camObject->AddComponent<game::VcamLockedRotation>();
    lock->freezeX = true;
    lock->m_Rotation = {15.f, 0.f, 0.f};
    camObject->SetActive(true);
    engine::GameObject* main = engine::GameObject::Create("Main");
    main->SetTag("MainCamera");
    main->AddComponent<engine::Camera>();
    main->AddComponent<engine::CameraBrain>();
    eng.RunFrames(3);
    Vec3 e = engine::math::ToEuler(vcam->state().rawOrientation);
    EXPECT_NEAR(e.x, 15.f, 1e-2f);
    // Yaw is not frozen, so it comes from the runner even though the pitch is locked.
    EXPECT_NEAR(e.y, 30.f, 1e-2f);
}

TEST(VcamLerpRotation, OnlyAxesWithARateMove) {
    engine::Engine eng;
    auto* lerp = engine::GameObject::Create("Cam")->AddComponent<game::VcamLerpRotation>();
    lerp->lerpY = 10.f;
    lerp->lerpZ = 100.f;  // clamps to the whole gap
    // Yaw covers 10 × 0.02 = 0.2 of its gap of 100. Roll would cover twice its gap and stops at
    // 40. Pitch has no rate and stays at 0 although the runner's is 20.
    Vec3 r = lerp->Step({20.f, 100.f, 40.f}, {0.f, 0.f, 0.f}, 0.02f);
    EXPECT_FLOAT_EQ(r.x, 0.f);
    EXPECT_FLOAT_EQ(r.y, 20.f);
    EXPECT_FLOAT_EQ(r.z, 40.f);
}

TEST(CameraFOVControl, WidensOverTheRisingRateThenReturnsOverTheBoostTime) {
    engine::Engine eng;
    engine::GameObject* camObject = engine::GameObject::Create("Vcam");
    auto* vcam = camObject->AddComponent<engine::VirtualCamera>();
    engine::GameObject* holder = engine::GameObject::Create("Fov");
    holder->SetActive(false);
    auto* fov = holder->AddComponent<game::CameraFOVControl>();
    fov->beginFov = 60.f;
    fov->endFov = 80.f;
    fov->speedPositive = 4.f;
    fov->timeToNegative = 0.5f;
    fov->curVirtualCamera = vcam;
    holder->SetActive(true);
    EXPECT_FLOAT_EQ(fov->currentFov, 60.f);
    // The speed is already negative before any boost: one unit of progress over 0.5 s, downward.
    EXPECT_FLOAT_EQ(fov->currentSpeed, -2.f);
    fov->addSpeedFOV(2.f);
    int widenSteps = 0;
    // Progress rises by 4 × 0.02 = 0.08 per step: 0.96 after twelve steps, past 1 on the
    // thirteenth, where the speed changes sign. The step limit keeps a boost that never turns
    // round from hanging the test.
    while (fov->currentSpeed > 0.f && widenSteps < 100) {
        fov->Step(0.02f);
        ++widenSteps;
    }
    EXPECT_EQ(widenSteps, 13) << "0.25 s of 0.02 s steps (the step reaching 1 turns it round)";
    EXPECT_FLOAT_EQ(fov->currentFov, 80.f);
    int returnSteps = 0;
    while (fov->value > 0.f && returnSteps < 1000) {
        fov->Step(0.02f);
        ++returnSteps;
    }
    // The 2 passed to addSpeedFOV is the return time in seconds, so progress falls by 0.01 per
    // step. The margin of one allows for rounding in the repeated subtraction.
    EXPECT_NEAR(returnSteps, 100, 1) << "2 s back";
    EXPECT_FLOAT_EQ(fov->currentFov, 60.f);
    // One more step is needed before reading the lens, because a step hands over the value
    // computed by the step before it.
    fov->Step(0.02f);
    EXPECT_FLOAT_EQ(vcam->lens.fieldOfView, 60.f) << "the lens takes the previous step's value";
}

TEST(CameraFOVControl, ABoostDuringABoostRestartsFromTheCurrentFieldOfView) {
    engine::Engine eng;
    auto* fov = engine::GameObject::Create("Fov")->AddComponent<game::CameraFOVControl>();
    fov->beginFov = 60.f;
    fov->endFov = 80.f;
    fov->speedPositive = 4.f;
    fov->addSpeedFOV(1.f);
    // Five steps bring progress to 0.4, so the second boost arrives while the view is still
    // widening.
    for (int i = 0; i < 5; ++i) fov->Step(0.02f);
    float mid = fov->currentFov;
    EXPECT_GT(mid, 60.f);
    fov->addSpeedFOV(1.f);
    // The restart sets progress back to zero, so the starting view must move up to the current
    // one; otherwise the picture would jump back to a narrower view.
    EXPECT_FLOAT_EQ(fov->startFov, mid);
    EXPECT_FLOAT_EQ(fov->value, 0.f);
    fov->Step(0.02f);
    EXPECT_GE(fov->currentFov, mid) << "continuous through the restart";
}

}  // namespace
