// The race camera as the session and the player runner drive it: a real virtual camera on each
// player runner filmed by the brain on the main camera, rebound to the new runner after a
// respawn, the speed offset, the finish release, the invincibility blink and the touch surface.
#include <gtest/gtest.h>

#include <fstream>

#include "RaceTestWorld.h"
#include "engine/camera/CameraBrain.h"
#include "engine/camera/RegisterCamera.h"
#include "engine/core/DrawnPose.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/MotionBlur.h"
#include "engine/render/RegisterRender.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RegisterUi.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/UiSystem.h"
#include "game/camera/CameraFOVControl.h"
#include "game/race/PlayerRespawn.h"
#include "game/runner/PlayerPanelControl.h"
#include "game/runner/PlayerPanelTouchArea.h"

using namespace racetest;
using game::CameraFOVControl;
using game::PlayerPanelControl;
using game::PlayerRespawn;
using game::PlayerRunner;
using game::VcamLockedRotation;

namespace {

// Records, after every LateUpdate (the brain's pass included), the priority of a watched camera
// while it is alive: the frame a respawn replaces the runner, the old camera is still there.
class PriorityProbe : public Component {
    ENGINE_COMPONENT(PriorityProbe)
public:
    Ref<VirtualCamera> watched;
    int seen = -1;
    int ExecutionOrder() const override { return 30000; }
    void LateUpdate() override {
        if (watched) seen = watched->priority;
    }
};

struct CameraSession {
    RaceWorld w;
    PlayerRespawn* session = nullptr;
    PlayerPanelControl* panel = nullptr;
    CameraFOVControl* fov = nullptr;
    CameraBrain* brain = nullptr;
    MotionBlur* blur = nullptr;
    GameObject* mainCamera = nullptr;

    CameraSession() {
        RegisterCameraComponents();
        RegisterRenderComponents();
        // Wide enough that a runner held at a hard heading for seconds stays on it: a runner off
        // the edge is filmed by the death hold, not by the following camera these tests look at.
        w.Ground(0.f, -50.f, 2000.f, 600.f);
        w.FinishMarker(1500.f);
        mainCamera = GameObject::Create("MainCamera");
        mainCamera->SetTag("MainCamera");
        mainCamera->AddComponent<Camera>();
        brain = mainCamera->AddComponent<CameraBrain>();
        brain->blendTime = 0.f;
        blur = mainCamera->AddComponent<MotionBlur>();
        fov = mainCamera->AddComponent<CameraFOVControl>();
        fov->beginFov = 60.f;
        fov->endFov = 75.f;
        Content::Get().Instantiate(*Content::Get().FindTemplate("Player"), Vec3(0.f, 1.f, 0.f),
                                   Quat(1.f, 0.f, 0.f, 0.f));
        GameObject* s = GameObject::Create("Session");
        panel = s->AddComponent<PlayerPanelControl>();
        panel->useInputEvents = false;
        session = s->AddComponent<PlayerRespawn>();
        session->playerTemplate.name = "Player";
        session->playerPanelControl = panel;
        w.Settle();
    }
    PlayerRunner* player() { return session->currentPlayer.Get(); }
};

TEST(RaceCamera, SessionBindsTheRunnersCameraAndTheBrainFilmsIt) {
    CameraSession s;
    PlayerRunner* p = s.player();
    ASSERT_NE(p, nullptr);
    VirtualCamera* cam = p->virtCam.Get();
    ASSERT_NE(cam, nullptr) << "the camera on the object carrying the offset extension";
    EXPECT_EQ(s.session->virtualCamera.Get(), cam);
    EXPECT_EQ(s.session->vcamRotationControll.Get(), cam->GetComponent<VcamLockedRotation>());
    EXPECT_EQ(s.session->cameraRotation.Get(), cam->GetComponent<VcamLockedRotation>());
    EXPECT_EQ(s.session->_FovControl.Get(), s.fov) << "the scene's field-of-view control when content names none";
    EXPECT_EQ(s.fov->curVirtualCamera.Get(), cam);
    EXPECT_EQ(p->mobileMotionBlur.Get(), s.blur) << "the main camera's blur when content names none";
    s.w.Steps(2);
    EXPECT_EQ(s.brain->activeVirtualCamera(), cam);
}

TEST(RaceCamera, FilmsFromBehindAndAboveAndTurnsOnlyAsFarAsTheLockedYaw) {
    CameraSession s;
    PlayerRunner* p = s.player();
    s.panel->OnPointerDown({100.f, 100.f});
    s.w.Steps(60);
    Vec3 runner = p->transform().position();
    Transform& cam = s.mainCamera->transform();
    EXPECT_LT(cam.position().z, runner.z - 8.f) << "behind";
    EXPECT_GT(cam.position().y, runner.y + 4.f) << "above";
    EXPECT_LT(cam.forward().y, 0.f) << "looking down at the runner";
    VcamLockedRotation* rot = s.session->vcamRotationControll.Get();
    ASSERT_NE(rot, nullptr);
    EXPECT_NEAR(cam.eulerAngles().x, rot->m_Rotation.x, 0.05f) << "the template's locked pitch";
    // A hard right heading: the runner's yaw and the locked camera yaw both stop at 7 degrees.
    for (int i = 0; i < 300; ++i) {
        p->globalAngle = 30.f;
        s.w.Steps(1);
    }
    EXPECT_NEAR(rot->m_Rotation.y, 7.f, 0.05f);
    EXPECT_NEAR(cam.eulerAngles().y, rot->m_Rotation.y, 0.1f);
}

// At a 60 Hz frame clock over the 50 Hz step, running straight at full speed: the camera films
// the runner where it is drawn, so along the track (the axis the template's camera follows
// without damping) their offset holds still to the thousandth, and the camera moves on every
// frame by about a sixtieth of a second of running (no frame repeats the one before, none jumps
// two steps).
TEST(RaceCamera, CameraMovesWithTheDrawnRunnerEvenlyEveryFrameWhileRunningStraight) {
    CameraSession s;
    s.w.RaceGravity();
    PlayerRunner* p = s.player();
    ASSERT_TRUE(DrawnPose::IsInterpolated(p->transform())) << "the shipped runner is drawn between steps";
    ASSERT_EQ(p->virtCam->damping.z, 0.f);
    s.panel->OnPointerDown({100.f, 100.f});
    p->velocityForward = p->limitVelocityForward;  // the camera offset holds still at full speed
    s.w.eng.RunFrames(240);                        // up to speed, camera damping settled
    Transform& cam = s.mainCamera->transform();
    const Vec3 firstOffset = cam.position() - DrawnPose::Position(p->transform());
    float lastCamZ = cam.position().z;
    int fractions = 0;
    for (int i = 0; i < 60; ++i) {
        s.w.eng.RunFrames(1);
        const Vec3 offset = cam.position() - DrawnPose::Position(p->transform());
        EXPECT_NEAR(offset.z, firstOffset.z, 1e-3f) << "frame " << i;
        EXPECT_NEAR(offset.x, firstOffset.x, 0.05f) << "frame " << i << ": straight ahead, nothing sideways";
        const float moved = cam.position().z - lastCamZ;
        const float expected = p->rigidbody->velocity().z / 60.f;
        EXPECT_GT(moved, 0.7f * expected) << "frame " << i << " repeats the last";
        EXPECT_LT(moved, 1.3f * expected) << "frame " << i << " jumps ahead";
        lastCamZ = cam.position().z;
        if (DrawnPose::Fraction() > 0.05f) ++fractions;
    }
    EXPECT_GT(fractions, 40) << "most frames are drawn between two steps";
}

TEST(RaceCamera, OffsetMovesBackAndDownWithTheSpeedFactor) {
    CameraSession s;
    PlayerRunner* p = s.player();
    auto* offset = p->_cameraOffset.Get();
    ASSERT_NE(offset, nullptr);
    s.panel->OnPointerDown({100.f, 100.f});
    s.w.Steps(1);
    // Table over the speed factor: 0.5 is the rest position, the limit the furthest.
    struct Case {
        float share;  // of the way from 0.5 to limitVelocityForward
        float y, z;
    } cases[] = {{0.f, 0.f, 0.f}, {0.5f, -0.945f, -2.025f}, {1.f, -1.89f, -4.05f}};
    for (const Case& c : cases) {
        p->velocityForward = 0.5f + c.share * (p->limitVelocityForward - 0.5f);
        float before = p->velocityForward;
        s.w.Steps(1);
        // The step itself may grow the factor by one increment: compare with the map at that value.
        float grown = (p->velocityForward - before) / (p->limitVelocityForward - 0.5f);
        EXPECT_NEAR(offset->offset.y, c.y - 1.89f * grown, 1e-3f) << "share " << c.share;
        EXPECT_NEAR(offset->offset.z, c.z - 4.05f * grown, 1e-3f) << "share " << c.share;
    }
}

TEST(RaceCamera, RespawnDropsTheOldCameraAndRebindsEverythingToTheNewOne) {
    CameraSession s;
    PlayerRunner* old = s.player();
    VirtualCamera* oldCam = old->virtCam.Get();
    auto* probe = s.mainCamera->AddComponent<PriorityProbe>();
    probe->watched = oldCam;
    s.panel->OnPointerDown({100.f, 100.f});
    s.w.eng.RunFrames(120);
    Vec3 oldOffset = old->_cameraOffset->offset;
    ASSERT_LT(oldOffset.z, -0.01f) << "the run moved the camera back";
    EXPECT_EQ(probe->seen, 10);
    ASSERT_TRUE(old->Die());
    s.w.eng.RunFrames(125);
    PlayerRunner* fresh = s.player();
    ASSERT_NE(fresh, old);
    EXPECT_EQ(probe->seen, 0) << "the replaced runner's camera was dropped to priority 0 before it went";
    EXPECT_FALSE(probe->watched) << "and then destroyed with its runner";
    s.w.eng.RunFrames(2);
    VirtualCamera* cam = fresh->virtCam.Get();
    ASSERT_NE(cam, nullptr);
    EXPECT_NE(cam, oldCam);
    EXPECT_EQ(s.session->virtualCamera.Get(), cam);
    EXPECT_EQ(s.session->vcamRotationControll.Get(), cam->GetComponent<VcamLockedRotation>());
    EXPECT_EQ(s.session->cameraRotation.Get(), cam->GetComponent<VcamLockedRotation>());
    EXPECT_EQ(s.fov->curVirtualCamera.Get(), cam);
    EXPECT_EQ(s.brain->activeVirtualCamera(), cam);
    EXPECT_EQ(fresh->_cameraOffset->offset, oldOffset) << "the camera keeps its distance across the respawn";
    // The new camera films the new runner from behind.
    EXPECT_LT(s.mainCamera->transform().position().z, fresh->transform().position().z - 8.f);
}

TEST(RaceCamera, FinishCameraStopsFollowingAfterTwoRealSecondsOnlyForARunnerStillRacing) {
    for (bool finished : {false, true}) {
        CameraSession s;  // one engine at a time
        PlayerRunner* p = s.player();
        VirtualCamera* cam = p->virtCam.Get();
        p->isFinished = finished;
        p->setMoveFinishCam(Vec3(0.f));
        s.w.eng.RunFrames(110);
        EXPECT_TRUE(cam->follow) << "still following before 2 s";
        s.w.eng.RunFrames(15);
        EXPECT_EQ(static_cast<bool>(cam->follow), finished) << (finished ? "a finished runner ignores it" : "released");
    }
}

TEST(RaceCamera, InvincibilityBlinksOnlyThisRunnersCopyAndEndsOpaqueOnThePlayerLayer) {
    CameraSession s;
    PlayerRunner* p = s.player();
    // The player's model shares its material with another character, as rig parts do.
    auto shared = std::make_shared<Material>(ShaderKind::Toon, "Shared");
    shared->SetColor(Color(0.2f, 0.5f, 0.9f, 1.f));
    std::vector<MeshRenderer*> parts;
    p->_model->gameObject()->GetComponentsInChildren(parts);
    ASSERT_FALSE(parts.empty()) << "the template's humanoid is drawn";
    for (MeshRenderer* part : parts) part->sharedMaterial = shared;
    MeshRenderer* mine = parts.front();
    GameObject* other = GameObject::Create("Other");
    other->AddComponent<MeshRenderer>()->sharedMaterial = shared;
    p->SetTemporaryInvincible(0.6f);
    EXPECT_TRUE(p->_isInvincible);
    EXPECT_EQ(p->gameObject()->layer(), LayerMask::NameToLayer("InvinciblePlayer"));
    float lowest = 1.f;
    for (int i = 0; i < 30; ++i) {
        s.w.eng.RunFrames(1);
        lowest = std::min(lowest, mine->material()->color().a);
        EXPECT_FLOAT_EQ(shared->color().a, 1.f) << "the other character never fades";
    }
    EXPECT_LT(lowest, 0.1f) << "each fade reaches transparent";
    s.w.eng.RunFrames(12);
    EXPECT_FALSE(p->_isInvincible);
    EXPECT_EQ(p->gameObject()->layer(), LayerMask::NameToLayer("Player"));
    EXPECT_FLOAT_EQ(mine->material()->color().a, 1.f);
    EXPECT_FLOAT_EQ(mine->material()->color().r, 0.2f) << "only the alpha blinks";
}

// A full-screen invisible surface under the HUD, as the gameplay scene has it.
struct TouchScene : CameraSession {
    UiSystem* ui = nullptr;
    int clicks = 0;
    TouchScene() {
        ui = &UiSystem::Get();
        ui->SetScreenSize({540.f, 960.f});
        GameObject* c = GameObject::Create("TouchPanel");
        c->AddComponent<Canvas>()->sortingOrder = -100;
        GameObject* surface = GameObject::Create("Panel", &c->transform());
        auto* img = surface->AddComponent<UiImage>();
        img->color = Color(1.f, 1.f, 1.f, 0.f);
        img->rectTransform()->Stretch();
        surface->AddComponent<game::PlayerPanelTouchArea>();
        GameObject* hud = GameObject::Create("HUD");
        hud->AddComponent<Canvas>()->sortingOrder = 10;
        GameObject* b = GameObject::Create("Restart", &hud->transform());
        b->AddComponent<UiImage>()->rectTransform()->SetSizeDelta({200.f, 200.f});
        b->AddComponent<Button>()->onClick.AddListener([this] { ++clicks; });
        panel->useInputEvents = true;  // the surface switches it off
        w.eng.RunFrames(1);
    }
};

TEST(RaceCamera, TouchSurfaceStartsAndSteersTheRaceButHudButtonsKeepTheirPresses) {
    TouchScene s;
    EXPECT_FALSE(s.panel->useInputEvents) << "the panel hears the pointer through the surface only";
    // A press on the HUD button: a click, no race start.
    s.ui->DispatchPointer(UiPointerAction::Down, {270.f, 480.f});
    s.ui->DispatchPointer(UiPointerAction::Up, {270.f, 480.f});
    EXPECT_EQ(s.clicks, 1);
    EXPECT_FALSE(s.player()->isRun);
    EXPECT_FALSE(s.panel->_isFirstDrag);
    // A press beside it starts the run; a rightward drag steers right.
    s.ui->DispatchPointer(UiPointerAction::Down, {100.f, 200.f});
    EXPECT_TRUE(s.player()->isRun);
    EXPECT_TRUE(s.panel->_isFirstDrag);
    s.ui->DispatchPointer(UiPointerAction::Move, {115.f, 200.f});  // past the drag threshold
    EXPECT_FLOAT_EQ(s.panel->_startPosition.x, 115.f) << "the drag is anchored where it began";
    s.ui->DispatchPointer(UiPointerAction::Move, {155.f, 200.f});
    EXPECT_GT(s.player()->globalAngle, 1.f);
    s.ui->DispatchPointer(UiPointerAction::Move, {75.f, 200.f});
    EXPECT_LT(s.player()->globalAngle, -1.f) << "back past the anchor steers left";
    s.ui->DispatchPointer(UiPointerAction::Up, {75.f, 200.f});
    EXPECT_FALSE(s.panel->_isDragging);
    s.w.Steps(40);
    EXPECT_NEAR(s.player()->globalAngle, 0.f, 0.5f) << "eases back to straight once released";
}

// The gameplay scene's own camera and touch-panel objects, built from the shipped file.
TEST(RaceCamera, ShippedMainCameraAndTouchPanelWork) {
    CameraSession s;
    RegisterUiComponents();
    std::ifstream in(std::string(RUNNER_CONTENT_DIR) + "/scenes/gameplay.json");
    ASSERT_TRUE(in) << "gameplay scene";
    Json scene = Json::parse(in);
    auto object = [&](const char* name) {
        for (const Json& o : scene["objects"])
            if (o.value("name", "") == name) return o;
        ADD_FAILURE() << "no " << name << " in the gameplay scene";
        return Json::object();
    };
    // The test's own main camera gives way to the shipped one.
    Destroy(s.mainCamera);
    s.w.Settle();
    for (const char* name : {"MainCamera", "TouchPanel"}) {
        auto e = Content::Get().AddTemplate(std::string("Shipped") + name, object(name), "gameplay.json");
        ASSERT_TRUE(e.ok()) << e.Joined();
        ASSERT_NE(Content::Get().Instantiate(*Content::Get().FindTemplate(std::string("Shipped") + name)), nullptr);
    }
    UiSystem::Get().SetScreenSize({540.f, 960.f});
    s.w.eng.RunFrames(2);
    GameObject* cam = FindWithTag("MainCamera");
    ASSERT_NE(cam, nullptr);
    ASSERT_NE(cam->GetComponent<Camera>(), nullptr);
    ASSERT_NE(cam->GetComponent<CameraBrain>(), nullptr);
    ASSERT_NE(cam->GetComponent<MotionBlur>(), nullptr);
    auto* fov = cam->GetComponent<CameraFOVControl>();
    ASSERT_NE(fov, nullptr);
    EXPECT_LT(fov->beginFov, fov->endFov);
    // Curves from 0 to 1 keep the field of view continuous through every switch.
    for (const Curve* c : {&fov->boostCurve, &fov->downCurve}) {
        EXPECT_NEAR(c->Evaluate(0.f), 0.f, 1e-4f);
        EXPECT_NEAR(c->Evaluate(1.f), 1.f, 1e-4f);
    }
    // A boost widens the runner's lens and brings it back.
    fov->curVirtualCamera = s.player()->virtCam;
    fov->addSpeedFOV(1.f);
    float widest = 0.f;
    for (int i = 0; i < 40; ++i) {
        s.w.Steps(1);
        widest = std::max(widest, s.player()->virtCam->lens.fieldOfView);
    }
    EXPECT_NEAR(widest, fov->endFov, 0.5f);
    s.w.Steps(60);
    EXPECT_NEAR(s.player()->virtCam->lens.fieldOfView, fov->beginFov, 0.01f);
    EXPECT_NEAR(cam->GetComponent<Camera>()->fieldOfView, fov->beginFov, 0.01f) << "the brain passes the lens on";
    // A touch anywhere on the screen reaches the session's panel.
    UiSystem::Get().DispatchPointer(UiPointerAction::Down, {400.f, 150.f});
    EXPECT_TRUE(s.panel->_isFirstDrag);
    EXPECT_TRUE(s.player()->isRun);
    EXPECT_FALSE(s.panel->useInputEvents);
}

}  // namespace
