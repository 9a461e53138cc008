// The UI, camera and character showcase: procedural runners (one running, one dancing, one
// driving, one knocked over as a ragdoll a moment in) filmed by a virtual camera with an offset
// extension, world-space labels above two runners, and a HUD canvas with rich-text labels, filled bars, a radial ring,
// a faded group and a button. `runner-race --demo-ui --screenshot out.png` draws it.
#include "Demos.h"

#include <memory>

#include "engine/anim/Animator.h"
#include "engine/anim/CharacterRig.h"
#include "engine/anim/Ragdoll.h"
#include "engine/camera/CameraBrain.h"
#include "engine/camera/CameraOffset.h"
#include "engine/camera/VirtualCamera.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/time/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RadialSegmentedBar.h"
#include "engine/ui/UiElement.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/UiText.h"
#include "game/ui/RewardedButton.h"

using namespace engine;

namespace {

// `finish` is the one state with a transition, taken from whichever state is active once Finished
// is true and blended over 0.2; `drive` has none, so it has to be entered with Play().
// BuildDemoUi() uses these names as strings, so a renamed state or parameter must change there
// too.
const char* kRunnerController = R"({
  "parameters": [ {"name": "speedRun", "type": "float", "default": 1.2}, {"name": "Finished", "type": "bool"},
                  {"name": "vehicleIndex", "type": "int"} ],
  "layers": [ { "name": "Base", "default": "run",
    "states": [ { "name": "run", "clip": "Run", "speedParameter": "speedRun" },
                { "name": "finish", "clip": "FinishDance", "tag": "Finish" },
                { "name": "drive", "clip": "Drive" } ],
    "anyState": [ { "to": "finish", "conditions": [ {"parameter": "Finished", "mode": "if"} ], "duration": 0.2 } ] } ]
})";

// Runs forward and keeps the HUD's progress and speed read-out moving.
class DemoDriver : public Component {
    ENGINE_COMPONENT(DemoDriver)
public:
    float speed = 5.f;
    // Handed over at the end of BuildDemoUi(). Update() checks each one before use, so an unset
    // widget is left out while the runner still moves.
    Ref<UiImage> progress;
    Ref<UiText> speedText;
    Ref<RadialSegmentedBar> ring;
    void Update() override {
        // Scaled by the frame's time, so the pace doesn't depend on the frame rate.
        transform().Translate(Vec3(0.f, 0.f, speed * Time::deltaTime()), Space::World);
        float t = Time::time();
        // Starts at 0.35 and reaches 1 after 6.5 seconds.
        if (UiImage* p = progress.Get()) p->SetFillAmount(0.35f + 0.1f * t);
        // At the default speed of 5 this reads 36, the text the label is built with, so the first
        // update changes the unit and not the number.
        if (UiText* s = speedText.Get())
            s->SetText(std::to_string(math::RoundToInt(speed * 7.2f)) + "<size=12><color=#FDDF40>KM/H</color></size>");
        // Drains from 1 to 0 in about 6.7 seconds (1 / 0.15).
        if (RadialSegmentedBar* r = ring.Get()) r->SetFillAmount(1.f - 0.15f * t);
    }
};

// Knocks its character over as a ragdoll after `delay` seconds, struck at the chest.
class DemoKnockout : public Component {
    ENGINE_COMPONENT(DemoKnockout)
public:
    float delay = 0.15f;
    Vec3 velocity{1.2f, 2.5f, 2.5f};
    void Update() override {
        // Waits on the time since the level loaded, then strikes once: done_ is set before the
        // lookup, so a character without a Ragdoll isn't tried again every frame and one already
        // falling isn't hit twice.
        if (done_ || Time::timeSinceLevelLoad() < delay) return;
        done_ = true;
        if (auto* r = GetComponent<Ragdoll>()) {
            // The rig is used without a null check, so this component belongs on objects made by
            // Character().
            Transform* chest = GetComponent<CharacterRig>()->bone(HumanBone::Chest);
            // The point is given in the chest's own space and turned into world space at this
            // moment, so the blow lands on the chest wherever the animation has put it.
            r->SetActive(true, velocity, Vec3(0.f, 0.f, 4.f), chest->TransformPoint({0.f, 0.15f, 0.1f}));
        }
    }

private:
    bool done_ = false;
};

// Internal linkage keeps this apart from the Box() in DemoScene.cpp, which takes its mesh and
// material from the caller.
GameObject* Box(const char* name, Vec3 pos, Vec3 size, Color color) {
    // One mesh, made on the first call, serves every box; the material is new per call because
    // each call brings its own colour.
    static auto box = Mesh::Box();
    GameObject* go = GameObject::Create(name);
    go->transform().SetPosition(pos);
    go->transform().SetLocalScale(size);
    auto* r = go->AddComponent<MeshRenderer>();
    r->mesh = box;
    auto m = std::make_shared<Material>(ShaderKind::Toon, name);
    m->SetColor(color);
    r->sharedMaterial = m;
    return go;
}

// BuildDemoUi() uses the rig and the Animator without null checks, so both have to be added here.
// The controller is const and shared by the four characters; what differs between them, such as
// Finished, is set on the single Animator.
GameObject* Character(const char* name, Vec3 pos, int skin, const std::shared_ptr<const AnimatorController>& c) {
    GameObject* go = GameObject::Create(name);
    go->transform().SetPosition(pos);
    auto* rig = go->AddComponent<CharacterRig>();
    rig->SetSkin(skin);
    auto* anim = go->AddComponent<Animator>();
    anim->SetController(c);
    anim->rig = rig;
    return go;
}

UiText* Label(const char* name, Transform* parent, Vec2 anchor, Vec2 pos, Vec2 size, const char* text, float fontSize,
              Color color = {1, 1, 1, 1}, bool bold = true) {
    // The same anchor is passed for both corners, which pins the label to one point of its parent,
    // so `size` is its full size and not a margin on a stretched one.
    auto* t = CreateUiElement<UiText>(name, parent, anchor, anchor, pos, size);
    t->SetText(text);
    t->fontSize = fontSize;
    t->color = color;
    t->bold = bold;
    return t;
}

// A world-space canvas 2.15 units above `parent` holding one bold label.
void WorldLabel(const char* text, Transform* parent, Color color) {
    GameObject* labelGo = GameObject::Create("Label", parent);
    labelGo->transform().SetLocalPosition({0.f, 2.15f, 0.f});
    // The canvas is laid out large and shrunk: 300 x 80 units at 0.005 come to 1.5 x 0.4 in the
    // world, and a font size of 64 to 0.32.
    labelGo->transform().SetLocalScale(Vec3(0.005f));
    auto* labelCanvas = labelGo->AddComponent<Canvas>();
    labelCanvas->renderMode = CanvasRenderMode::WorldSpace;
    // No RectTransform is added here, so the lookup counts on the Canvas having brought one and
    // has to come after it.
    labelGo->GetComponent<RectTransform>()->SetSizeDelta({300.f, 80.f});
    auto* tag =
        CreateUiElement<UiText>("Name", &labelGo->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.f, 0.f}, {300.f, 80.f});
    tag->SetText(text);
    tag->fontSize = 64.f;
    tag->bold = true;
    tag->color = color;
}

}  // namespace

bool BuildDemoUi() {
    std::string err;
    // Parsed before anything is created, so a bad controller leaves the scene as it was.
    auto controller = AnimatorController::FromJson(Json::parse(kRunnerController), err);
    if (!controller) {
        Log::Error("demo controller: {}", err);
        return false;
    }

    // Track and scenery.
    Box("Ground", {0.f, -0.25f, 40.f}, {14.f, 0.5f, 120.f}, {0.45f, 0.75f, 0.4f})->AddComponent<BoxCollider>();
    Box("Track", {0.f, -0.2f, 40.f}, {5.f, 0.5f, 120.f}, {0.93f, 0.8f, 0.55f});
    for (int i = 0; i < 12; ++i) {
        // The posts run from z = 6 to z = 94 and alternate sides. At 3.2 from the middle they
        // stand clear of the track, which is 2.5 wide to each side.
        float z = 6.f + i * 8.f;
        Box("Post", {i % 2 ? 3.2f : -3.2f, 0.6f, z}, {0.4f, 1.2f, 0.4f}, {0.95f, 0.35f, 0.3f});
    }

    // Characters.
    GameObject* runner = Character("Runner", {0.f, 0.f, 2.f}, 0, controller);
    GameObject* dancer = Character("Dancer", {-2.f, 0.f, 5.5f}, 3, controller);
    dancer->transform().SetRotation(math::Euler(0.f, 200.f, 0.f));
    // Meets the condition of the any-state transition, so the dancer leaves `run` by itself once
    // the Animator runs.
    dancer->GetComponent<Animator>()->SetBool("Finished", true);
    GameObject* driver = Character("Driver", {2.f, 0.f, 6.f}, 2, controller);
    driver->GetComponent<Animator>()->Play("drive", 0, 0.f);
    Box("Kart", {2.f, 0.25f, 6.1f}, {1.1f, 0.35f, 1.6f}, {0.2f, 0.25f, 0.3f});
    GameObject* tumbler = Character("Tumbler", {-0.9f, 0.f, 8.5f}, 1, controller);
    tumbler->transform().SetRotation(math::Euler(0.f, 160.f, 0.f));
    tumbler->AddComponent<Ragdoll>();
    // Needs the Ragdoll on the same object, but looks for it when the delay has passed and not
    // here.
    tumbler->AddComponent<DemoKnockout>();

    // Main camera with the brain, and the runner's virtual camera with an offset extension.
    GameObject* camGo = GameObject::Create("Main Camera");
    camGo->SetTag("MainCamera");
    auto* cam = camGo->AddComponent<Camera>();
    cam->clearFlags = CameraClearFlags::Skybox;
    camGo->AddComponent<CameraBrain>()->blendTime = 0.5f;
    GameObject* vcamGo = GameObject::Create("Runner Camera");
    auto* vcam = vcamGo->AddComponent<VirtualCamera>();
    vcam->follow = &runner->transform();
    // The camera follows the root but aims at the chest. The bone is read right here, so the rig
    // must have its bones as soon as Character() returns.
    vcam->lookAt = &runner->GetComponent<CharacterRig>()->bone(HumanBone::Chest)->gameObject()->transform();
    vcam->followOffset = {1.8f, 3.4f, -6.5f};
    vcam->aim = AimMode::LookAtTarget;
    vcam->lens.fieldOfView = 55.f;
    vcamGo->AddComponent<CameraOffset>()->offset = {0.f, 0.4f, -0.5f};

    // World-space labels above the runner and a rival (billboards in the camera's pass).
    WorldLabel("YOU", &runner->transform(), Color(1.f, 0.87f, 0.25f));
    WorldLabel("2<size=44><color=#FDDF40>ND</color></size>", &dancer->transform(), Color(1.f, 1.f, 1.f));

    // HUD.
    GameObject* hudGo = GameObject::Create("HUD");
    hudGo->AddComponent<Canvas>();
    Transform* hud = &hudGo->transform();
    Label("Level", hud, {0.5f, 1.f}, {0.f, -90.f}, {800.f, 100.f}, "LEVEL 3", 64.f);
    auto* barBg = CreateUiElement<UiImage>("ProgressBg", hud, {0.5f, 1.f}, {0.5f, 1.f}, {0.f, -170.f}, {700.f, 36.f});
    barBg->color = Color(0.f, 0.f, 0.f, 0.45f);
    // Stretched over the background with 8 less in each direction, which leaves a rim of 4 units
    // on each side. The fill set below is a start value that DemoDriver overwrites.
    auto* bar =
        CreateUiElement<UiImage>("Progress", &barBg->transform(), {0.f, 0.f}, {1.f, 1.f}, {0.f, 0.f}, {-8.f, -8.f});
    bar->type = ImageType::Filled;
    bar->color = Color(0.3f, 0.85f, 1.f);
    bar->SetFillAmount(0.4f);
    Label("Place", hud, {0.f, 1.f}, {150.f, -300.f}, {300.f, 160.f}, "1<size=12><color=#FDDF40>ST</color></size>",
          110.f);
    Label("PlaceBig", hud, {0.f, 1.f}, {170.f, -430.f}, {340.f, 120.f}, "2<size=50><color=#FDDF40>ND</color></size>",
          96.f);
    Label("Coins", hud, {1.f, 1.f}, {-150.f, -300.f}, {260.f, 90.f}, "<color=#FDDF40>$</color> 128", 64.f);

    // Speed gauge: radial ring around a read-out.
    auto* ring =
        CreateUiElement<RadialSegmentedBar>("Ring", hud, {1.f, 0.f}, {1.f, 0.f}, {-190.f, 330.f}, {260.f, 260.f});
    ring->SetLineWidth(22.f);
    ring->segments = 16;
    ring->color = Color(1.f, 0.55f, 0.15f);
    // Shares the ring's anchor and position, which puts the number in its middle; move the two
    // together.
    auto* speed = Label("Speed", hud, {1.f, 0.f}, {-190.f, 330.f}, {240.f, 90.f}, "36", 56.f);
    auto* radial = CreateUiElement<UiImage>("Boost", hud, {0.f, 0.f}, {0.f, 0.f}, {170.f, 330.f}, {180.f, 180.f});
    radial->type = ImageType::Filled;
    radial->fillMethod = FillMethod::Radial360;
    radial->fillOrigin = 2;
    radial->shape = ImageShape::Circle;
    radial->color = Color(0.55f, 1.f, 0.4f, 0.9f);
    // This dial isn't handed to DemoDriver, so it stays at 0.7.
    radial->SetFillAmount(0.7f);

    // Faded tutorial group.
    GameObject* tut = GameObject::Create("Tutorial", hud);
    // The parent has a rectangle but no image of its own: a single alpha on its CanvasGroup fades
    // the background and the hint together.
    auto* tutRect = tut->AddComponent<RectTransform>();
    tutRect->SetAnchorMin({0.5f, 0.f});
    tutRect->SetAnchorMax({0.5f, 0.f});
    tutRect->SetSizeDelta({760.f, 150.f});
    tutRect->SetAnchoredPosition({0.f, 640.f});
    tut->AddComponent<CanvasGroup>()->alpha = 0.55f;
    auto* tutBg = CreateUiElement<UiImage>("Bg", &tut->transform(), {0.f, 0.f}, {1.f, 1.f}, {0.f, 0.f}, {0.f, 0.f});
    tutBg->color = Color(0.f, 0.f, 0.f, 0.8f);
    Label("Hint", &tut->transform(), {0.5f, 0.5f}, {0.f, 0.f}, {740.f, 140.f}, "DRAG TO <color=#FDDF40>STEER</color>",
          60.f);

    // Restart button.
    auto* btnImg = CreateUiElement<UiImage>("Restart", hud, {0.5f, 0.f}, {0.5f, 0.f}, {0.f, 140.f}, {420.f, 120.f});
    btnImg->color = Color(0.95f, 0.3f, 0.3f);
    btnImg->gameObject()->AddComponent<Button>();
    Label("Text", &btnImg->transform(), {0.5f, 0.5f}, {0.f, 0.f}, {400.f, 110.f}, "RESTART", 56.f);

    // Rewarded offer: pulses until pressed; without an ad to show it says so for a moment.
    auto* offer = CreateUiElement<UiImage>("Rewarded", hud, {0.5f, 0.f}, {0.5f, 0.f}, {0.f, 300.f}, {460.f, 130.f});
    offer->color = Color(0.25f, 0.7f, 0.3f);
    offer->gameObject()->AddComponent<Button>();
    Label("Text", &offer->transform(), {0.5f, 0.5f}, {0.f, 0.f}, {450.f, 120.f}, "WATCH AD <color=#FDDF40>+100</color>",
          54.f);
    UiText* loading =
        Label("Loading", &offer->transform(), {0.5f, 0.5f}, {0.f, 110.f}, {540.f, 80.f}, "LOADING...", 40.f);
    UiText* noAd = Label("NoConnection", &offer->transform(), {0.5f, 0.5f}, {0.f, 110.f}, {600.f, 80.f},
                         "NO AD RIGHT NOW", 40.f, Color(1.f, 0.5f, 0.45f));
    // Both messages sit at the same spot above the offer and would overlap if shown together, so
    // they start hidden.
    loading->gameObject()->SetActive(false);
    noAd->gameObject()->SetActive(false);
    auto* rewardedButton = offer->gameObject()->AddComponent<game::RewardedButton>();
    rewardedButton->loadingDomain = loading->gameObject();
    rewardedButton->lostConnectionDomain = noAd->gameObject();
    rewardedButton->placement = "rewarded_demo";
    rewardedButton->AddListener(
        [](bool earned) { Log::Info("rewarded demo: reward {}", earned ? "earned" : "not earned"); });
    // Comes after the message objects, the placement and the listener are set, so the button
    // doesn't start half set up.
    rewardedButton->Activate();

    // Moving the runner's transform also carries the YOU label, which is its child, and the target
    // that the virtual camera follows.
    auto* drv = runner->AddComponent<DemoDriver>();
    drv->progress = bar;
    drv->speedText = speed;
    drv->ring = ring;
    return true;
}
