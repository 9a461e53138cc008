// The shipped game booted the way runner-race boots it (content, boot scene, autopilot) on the
// offscreen GL path, pictured at three moments of the loop: the start with the tutorial hint,
// the run with the gauge in its place clear of the track ahead, and the victory screen. No golden pictures: each
// check reads the pixels inside an element's own on-screen rectangle for the colour it must show.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include <unistd.h>

#include "engine/anim/CharacterRig.h"
#include "engine/anim/Ragdoll.h"
#include "engine/content/Content.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/LaunchOptions.h"
#include "engine/core/Paths.h"
#include "engine/input/Input.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/platform/WindowBackend.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/Camera.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/UiText.h"
#include "game/RegisterGame.h"
#include "game/bots/BotRunner.h"
#include "game/race/Finish.h"
#include "game/race/PlayerRespawn.h"
#include "game/race/RaceAutopilot.h"
#include "game/race/RaceCounter.h"
#include "game/runner/PlayerCharModel.h"
#include "game/ui/MainScreen.h"
#include "game/ui/SettingsScreen.h"
#include "game/ui/SkullFlyScreen.h"
#include "game/ui/SpeedBarController.h"
#include "game/ui/UIManager.h"
#include "game/ui/VictoryScreen.h"
#include "host/DesktopHost.h"

// Mesa keeps allocations past the end of the process (see the render GL tests).
extern "C" const char* __lsan_default_options() { return "detect_leaks=0"; }

namespace {

using namespace engine;

// The window of the test running now (portrait unless a fixture turns it).
int kW = 360, kH = 640;

struct Rgb {
    int r, g, b;
};
Rgb Hex(uint32_t v) { return {int(v >> 16 & 0xFF), int(v >> 8 & 0xFF), int(v & 0xFF)}; }

const Rgb kPanel = Hex(0x24345C), kYellow = Hex(0xFDDF40), kWhite = Hex(0xFFFFFF), kNavy = Hex(0x1E2B4D),
          kInk = Hex(0x16203A);

// A pixel rectangle of the captured frame (rows top-down).
struct PixelRect {
    int x0, y0, x1, y1;
    int area() const { return std::max(0, x1 - x0) * std::max(0, y1 - y0); }
};

class RaceLoopPicture : public ::testing::Test {
protected:
    RaceLoopPicture() {
        kW = 360;
        kH = 640;
    }

    void SetUp() override {
        // One folder for the run: the SDK keeps the data path it first saw.
        static const std::filesystem::path dir = [] {
            auto d = std::filesystem::temp_directory_path() / ("race-loop-picture-" + std::to_string(::getpid()));
            std::filesystem::remove_all(d);
            std::filesystem::create_directories(d);
            return d;
        }();
        dataDir_ = dir;
        prefsFile_ = dir / (std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".json");
        std::filesystem::remove(prefsFile_);
        LaunchOptions& opt = LaunchOptions::Get();
        opt = LaunchOptions{};
        opt.autopilot = true;
        opt.seed = 7;
        opt.width = kW;
        opt.height = kH;
        opt.headless = true;
        Paths::SetPersistentDataPath(dataDir_.string());
        Paths::SetContentDir(RUNNER_CONTENT_DIR);

        EngineConfig config;
        config.headless = true;
        config.seed = opt.seed;
        eng_ = std::make_unique<Engine>(config);
        RegisterAllComponents();  // as the game does: the shipped content uses every module
        (void)Prefs::Open(prefsFile_.string());
        ASSERT_TRUE(host::ConfigureFromCommandLine("", ""));

        WindowOptions wo;
        wo.width = kW;
        wo.height = kH;
        wo.offscreen = true;
        backend_ = WindowBackend::Create(wo);
        ASSERT_TRUE(backend_) << "no offscreen GL context";

        ContentErrors errors = Content::Get().Load(RUNNER_CONTENT_DIR);
        ASSERT_TRUE(errors.ok()) << errors.Joined();
        Content::Get().InstallSceneBuilder();
        ASSERT_TRUE(eng_->scenes().LoadScene(0));
        eng_->Frame(backend_->NextFrameDelta());
        // The autopilot drives and, a second after the victory screen is up, presses its Next; it
        // never ends a level on its own.
        pilot_ = FindObjectOfType<game::RaceAutopilot>();
        ASSERT_TRUE(pilot_) << "the boot scene has no autopilot";
        pilot_->touchDelay = touchDelay_;
        pilot_->finishWait = 1e6f;
        // The level is up once the race counter has built its texts (a second into the level).
        ASSERT_TRUE(RunUntil(
            [] {
                auto* c = FindObjectOfType<game::RaceCounter>();
                return c && c->_initialized && game::PlayerRespawn::Instance;
            },
            600))
            << "the first level did not come up";
    }

    void TearDown() override {
        backend_.reset();
        Content::Get().Clear();
        eng_.reset();
        Prefs::Close();
        std::filesystem::remove(prefsFile_);
    }

    // Frames without drawing (the simulation does not need pictures) until `done`, at most `limit`.
    bool RunUntil(const std::function<bool()>& done, int limit) {
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            if (!backend_->PumpEvents(*eng_)) return false;
            eng_->Frame(backend_->NextFrameDelta());
        }
        return done();
    }
    // A finger tap at a point of the screen (pixels from the lower-left corner), as the window
    // backend delivers it.
    void Tap(Vec2 at) {
        for (bool down : {true, false}) {
            ASSERT_TRUE(backend_->PumpEvents(*eng_));
            if (down)
                Input::FeedPointerDown(at);
            else
                Input::FeedPointerUp(at);
            eng_->Frame(backend_->NextFrameDelta());
        }
    }
    void Run(int frames) {
        RunUntil([] { return false; }, frames);
    }

    Image Picture(const std::string& tag = "") {
        backend_->Present(*eng_);
        Image img = backend_->CaptureFrame();
        // RUNNER_SMOKE_PICTURES=DIR keeps the pictures for a person to look at.
        if (const char* dir = std::getenv("RUNNER_SMOKE_PICTURES"); dir && *dir) {
            EXPECT_TRUE(img.WritePng(std::string(dir) + "/" +
                                     ::testing::UnitTest::GetInstance()->current_test_info()->name() + tag + ".png"));
        }
        EXPECT_EQ(img.width, kW);
        EXPECT_EQ(img.height, kH);
        return img;
    }

    static game::MainScreen* Hud() { return game::UIManager::Get()->GetScreen<game::MainScreen>(); }
    void FinishShowsTheVictoryScreen();
    static game::VictoryScreen* Victory() { return game::UIManager::Get()->GetScreen<game::VictoryScreen>(); }
    static game::PlayerRunner* Player() { return game::PlayerRespawn::Instance->currentPlayer.Get(); }

    // An element's on-screen rectangle: screen-space canvases are laid out in pixels from the
    // lower-left corner.
    static PixelRect RectOf(const Component* c, int inset = 0) {
        RectTransform* rt = c->GetComponent<RectTransform>();
        EXPECT_NE(rt, nullptr) << c->gameObject()->name;
        std::array<Vec3, 4> w{};
        rt->GetWorldCorners(w);
        int x0 = int(std::ceil(w[0].x)) + inset, x1 = int(std::floor(w[2].x)) - inset;
        int y0 = kH - int(std::floor(w[2].y)) + inset, y1 = kH - int(std::ceil(w[0].y)) - inset;
        return {std::clamp(x0, 0, kW), std::clamp(y0, 0, kH), std::clamp(x1, 0, kW), std::clamp(y1, 0, kH)};
    }
    template <class T = Graphic>
    static T* Element(const std::string& path) {
        GameObject* hud = game::UIManager::Get()->GetScreen<game::MainScreen>()->gameObject();
        Transform* t = hud->transform().Find(path);
        EXPECT_NE(t, nullptr) << path;
        return t ? t->gameObject()->GetComponent<T>() : nullptr;
    }

    // Share of the rectangle's pixels within `tol` of `c` on every channel.
    static float Share(const Image& img, PixelRect r, Rgb c, int tol = 24) {
        if (r.area() == 0) return 0.f;
        int n = 0;
        for (int y = r.y0; y < r.y1; ++y)
            for (int x = r.x0; x < r.x1; ++x) {
                const uint8_t* p = img.At(x, y);
                if (std::abs(p[0] - c.r) <= tol && std::abs(p[1] - c.g) <= tol && std::abs(p[2] - c.b) <= tol) ++n;
            }
        return float(n) / float(r.area());
    }

    // The gauge is whole on screen, drawn, and covers neither the runner nor any of the ground in
    // front of it (up to 80 ahead, 4 to either side of its line).
    static void ExpectGaugeClearOfTheTrackAhead(const Image& img, const game::SpeedBarController& bar,
                                                const game::PlayerRunner& runner) {
        PixelRect back = RectOf(bar.speedBarBG.Get());
        RectTransform* rt = bar.speedBarBG->GetComponent<RectTransform>();
        std::array<Vec3, 4> w{};
        rt->GetWorldCorners(w);
        EXPECT_TRUE(w[0].x >= 0.f && w[0].y >= 0.f && w[2].x <= kW && w[2].y <= kH) << "the gauge is cut by the screen";
        ASSERT_GT(back.area(), 400) << "the gauge is off screen";
        EXPECT_GT(Share(img, back, kNavy, 40), 0.4f) << "gauge background";
        EXPECT_GT(Share(img, RectOf(bar.speedText.Get()), kWhite, 40), 0.03f) << "speed digits";
        auto inside = [&](Vec3 world) {
            Vec3 s;
            if (!UiSystem::Get().WorldToScreen(world, s)) return false;
            return s.x >= w[0].x && s.x <= w[2].x && s.y >= w[0].y && s.y <= w[2].y;
        };
        Vec3 at = runner.transform().position();
        for (float up : {0.f, 1.f, 2.f}) EXPECT_FALSE(inside(at + Vec3(0.f, up, 0.f))) << "the gauge covers the runner";
        const LayerMask ground(1u << LayerMask::NameToLayer("Ground"));
        int checked = 0;
        for (float dz = 2.f; dz <= 80.f; dz += 2.f)
            for (float dx = -4.f; dx <= 4.f; dx += 2.f) {
                RaycastHit hit;
                if (!Physics::Raycast(at + Vec3(dx, 30.f, dz), Vec3(0.f, -1.f, 0.f), hit, 60.f, ground)) continue;
                ++checked;
                EXPECT_FALSE(inside(hit.point)) << "the gauge covers the track " << dz << " ahead, " << dx << " aside";
            }
        EXPECT_GT(checked, 50) << "no track ahead to check against";
    }

    // Not one flat colour: the frame has both a scene and an overlay in it.
    static void ExpectNotBlank(const Image& img) {
        int minL = 255 * 3, maxL = 0;
        for (int y = 0; y < img.height; y += 7)
            for (int x = 0; x < img.width; x += 7) {
                const uint8_t* p = img.At(x, y);
                minL = std::min(minL, p[0] + p[1] + p[2]);
                maxL = std::max(maxL, p[0] + p[1] + p[2]);
            }
        EXPECT_GT(maxL - minL, 200) << "the frame is nearly one colour";
    }

    std::unique_ptr<Engine> eng_;
    std::unique_ptr<WindowBackend> backend_;
    std::filesystem::path dataDir_, prefsFile_;
    Ref<game::RaceAutopilot> pilot_;
    float touchDelay_ = 0.5f;  // game seconds after the level comes up before the autopilot's touch
};

// Held back long enough to picture the level before its first touch.
class RaceLoopPictureBeforeTouch : public RaceLoopPicture {
protected:
    RaceLoopPictureBeforeTouch() { touchDelay_ = 30.f; }
};

TEST_F(RaceLoopPictureBeforeTouch, StartShowsTheLevelPlaceCountersAndTutorialHint) {
    Run(2);
    ASSERT_FALSE(Player()->isRun);
    Image img = Picture();
    ExpectNotBlank(img);
    game::MainScreen* hud = Hud();
    EXPECT_EQ(hud->levelLabel->text(), "LEVEL 1");
    size_t runners = game::PlayerRespawn::Instance->ActiveCharacters.size();
    ASSERT_GE(runners, 2u);

    EXPECT_GT(Share(img, RectOf(hud->levelLabel.Get()), kNavy, 40), 0.04f) << "level label";
    PixelRect place = RectOf(Element("Canvas/Global/PlacePanel"));
    EXPECT_GT(Share(img, place, kPanel), 0.4f) << "place panel";
    EXPECT_GT(Share(img, RectOf(hud->place.Get()), kWhite, 40), 0.02f) << "place number";
    EXPECT_GT(Share(img, RectOf(hud->place.Get()), kYellow, 50), 0.002f) << "place suffix";
    PixelRect coin = RectOf(Element("Canvas/Global/CoinPanel/CoinIcon"));
    EXPECT_GT(Share(img, coin, kYellow), 0.2f) << "coin";
    EXPECT_GT(Share(img, coin, Hex(0xF2B705)), 0.1f) << "coin rim";
    EXPECT_GT(Share(img, RectOf(Element("Canvas/Global/Restart"), 4), kWhite, 20), 0.4f) << "restart button";
    EXPECT_GT(Share(img, RectOf(Element("Canvas/Global/Progress")), kWhite, 20), 0.3f) << "progress frame";
    PixelRect hint = RectOf(Element("Canvas/Global/Tutorial/HintPanel"));
    EXPECT_GT(Share(img, hint, kPanel), 0.4f) << "tutorial hint panel";
    EXPECT_GT(Share(img, hint, kWhite, 40), 0.03f) << "tutorial hint text";
}

TEST_F(RaceLoopPicture, RunShowsTheGaugeClearOfTheTrackAheadAndTheProgressFilling) {
    game::MainScreen* hud = Hud();
    ASSERT_TRUE(RunUntil([] { return Player()->isRun; }, 120)) << "the autopilot did not start the run";
    Run(150);
    game::PlayerRunner* runner = Player();
    ASSERT_TRUE(runner->isRun);
    Image img = Picture();
    ExpectNotBlank(img);

    // The hint faded out on the first touch.
    PixelRect hint = RectOf(Element("Canvas/Global/Tutorial/HintPanel"));
    EXPECT_LT(Share(img, hint, kPanel, 10), 0.1f) << "the tutorial hint is still up";

    // The gauge, with its read-out and fill, in its own place on screen clear of the runner and
    // the track ahead.
    auto* bar = game::PlayerRespawn::Instance->speedBarController.Get();
    ASSERT_NE(bar, nullptr);
    ExpectGaugeClearOfTheTrackAhead(img, *bar, *runner);
    EXPECT_GT(bar->speedProgressBar->fillAmount(), 0.05f);
    EXPECT_GT(Share(img, RectOf(bar->speedProgressBar.Get()), kYellow, 40), 0.03f) << "speed fill";

    // The level progress bar fills from the left as the runner advances.
    float fill = hud->levelProgressBar->fillAmount();
    EXPECT_GT(fill, 0.02f);
    PixelRect track = RectOf(hud->levelProgressBar.Get());
    PixelRect done{track.x0, track.y0, track.x0 + std::max(1, int(fill * float(track.x1 - track.x0)) - 1), track.y1};
    EXPECT_GT(Share(img, done, kYellow, 30), 0.5f) << "progress fill";
    EXPECT_LT(Share(img, {done.x1 + 3, track.y0, track.x1, track.y1}, kYellow, 30), 0.1f) << "unfilled part";
}

// A phone held sideways: the same HUD on a wide screen.
class RaceLoopPictureLandscape : public RaceLoopPicture {
protected:
    RaceLoopPictureLandscape() {
        kW = 640;
        kH = 360;
    }
};

TEST_F(RaceLoopPictureLandscape, TheGaugeStaysClearOfTheRunnerAndTheTrackAhead) {
    ASSERT_TRUE(RunUntil([] { return Player()->isRun; }, 120)) << "the autopilot did not start the run";
    Run(150);
    Image img = Picture();
    ExpectNotBlank(img);
    auto* bar = game::PlayerRespawn::Instance->speedBarController.Get();
    ASSERT_NE(bar, nullptr);
    ExpectGaugeClearOfTheTrackAhead(img, *bar, *Player());
    EXPECT_GT(Share(img, RectOf(Element("Canvas/Global/PlacePanel")), kPanel), 0.4f) << "place panel";
}

// The finish as the player meets it, in whichever orientation the fixture draws.
void RaceLoopPicture::FinishShowsTheVictoryScreen() {
    game::MainScreen* hud = Hud();
    ASSERT_TRUE(RunUntil([] { return Player()->isRun; }, 120));
    Run(10);
    // Jump the runner a little before the finish line, on the ground, so the test stays short.
    auto* finish = FindObjectOfType<game::Finish>();
    ASSERT_NE(finish, nullptr);
    Vec3 line = finish->transform().position();
    RaycastHit hit;
    Vec3 from{line.x, line.y + 100.f, line.z - 14.f};
    ASSERT_TRUE(
        Physics::Raycast(from, Vec3(0.f, -1.f, 0.f), hit, 300.f, LayerMask(1u << LayerMask::NameToLayer("Ground"))));
    game::PlayerRunner* runner = Player();
    runner->transform().SetPosition(hit.point + Vec3(0.f, 1.2f, 0.f));
    for (int i = 0; i < 3; ++i) hud->AddPunchMoney();  // coins picked up on the way
    ASSERT_TRUE(RunUntil([&] { return runner->isFinished; }, 300)) << "the runner did not reach the finish";
    Ref<game::VictoryScreen> victory(Victory());
    Ref<game::MainScreen> hudRef(hud);
    ASSERT_TRUE(RunUntil(
        [&] { return victory && hudRef && victory->group->alpha >= 0.999f && hudRef->fadeBg->alpha >= 0.949f; }, 400))
        << "the victory screen did not come up";
    Image img = Picture();
    ExpectNotBlank(img);

    // Place out of the whole field, the player included.
    int runners = int(game::PlayerRespawn::Instance->ActiveCharacters.size());
    const std::string& label = victory->postionLabel->text();
    ASSERT_EQ(label.rfind("POSITION\n", 0), 0u) << label;
    EXPECT_EQ(label.substr(label.find('/') + 1), std::to_string(runners)) << label;
    EXPECT_EQ(victory->countPlayer, runners);

    EXPECT_GT(Share(img, RectOf(Element("Canvas/FadeBg/Backdrop")), kInk, 16), 0.35f) << "backdrop";
    EXPECT_GT(Share(img, RectOf(Element("Victory/Canvas/Title")), kYellow, 40), 0.05f) << "title";
    EXPECT_GT(Share(img, RectOf(victory->postionLabel.Get()), kWhite, 40), 0.04f) << "position";
    EXPECT_GT(Share(img, RectOf(Element("Victory/Canvas/Next")), kYellow, 20), 0.5f) << "next button";
    EXPECT_GT(Share(img, RectOf(Element("Victory/Canvas/Next/Label")), kNavy, 40), 0.03f) << "next label";
    // A headline by place, the coins this level brought, and the cheering runner in view between
    // the backdrop's bands.
    int place = std::atoi(label.substr(label.find('\n') + 1).c_str());
    const char* titles[] = {"1ST PLACE!", "2ND PLACE!", "3RD PLACE!"};
    EXPECT_EQ(victory->titleLabel->text(), place >= 1 && place <= 3 ? titles[place - 1] : "FINISHED");
    EXPECT_EQ(victory->coinsWonLabel->text(), "+3");
    EXPECT_GT(Share(img, RectOf(victory->coinsWonLabel.Get()), kYellow, 40), 0.03f) << "coins won";
    Vec3 body;
    ASSERT_TRUE(UiSystem::Get().WorldToScreen(runner->transform().position() + Vec3(0.f, 1.f, 0.f), body));
    int bx = int(body.x), by = kH - int(body.y);
    ASSERT_TRUE(bx > 0 && bx < kW && by > 0 && by < kH) << "the runner is out of view";
    PixelRect around{std::max(0, bx - 12), std::max(0, by - 20), std::min(kW, bx + 12), std::min(kH, by + 20)};
    EXPECT_LT(Share(img, around, kInk, 30), 0.2f) << "the backdrop hides the cheering runner";
    EXPECT_LT(Share(img, around, kNavy, 30), 0.2f) << "the backdrop hides the cheering runner";
    // The race HUD has gone: no place panel over the backdrop.
    EXPECT_LT(Share(img, RectOf(Element("Canvas/Global/PlacePanel")), kPanel, 6), 0.05f);

    // Everything of the screen is whole on it: the texts inside the top band, the buttons above
    // the bottom strip a banner takes (at most 15 % of the height), and no settings gear over it.
    PixelRect band = RectOf(Element("Canvas/FadeBg/Backdrop"));
    for (const Component* c : {static_cast<const Component*>(victory->titleLabel.Get()),
                               static_cast<const Component*>(victory->postionLabel.Get()),
                               static_cast<const Component*>(victory->coinsWonLabel.Get()),
                               static_cast<const Component*>(victory->coinsLabel.Get())}) {
        std::array<Vec3, 4> w{};
        c->GetComponent<RectTransform>()->GetWorldCorners(w);
        EXPECT_GE(kH - w[2].y, -1.f) << c->gameObject()->name << " above the screen";
        EXPECT_LE(kH - w[0].y, band.y1 + 1.f) << c->gameObject()->name << " hangs out of the top band";
    }
    for (const char* button : {"Victory/Canvas/Next", "Victory/Canvas/Restart"}) {
        std::array<Vec3, 4> w{};
        Element(button)->GetComponent<RectTransform>()->GetWorldCorners(w);
        EXPECT_GE(w[0].y, 0.15f * kH) << button << " under the banner strip";
        EXPECT_TRUE(w[0].x >= 0.f && w[2].x <= kW && w[2].y <= kH) << button << " cut by the screen";
    }
    auto* settings = FindObjectOfType<game::SettingsScreen>();
    ASSERT_NE(settings, nullptr);
    EXPECT_FALSE(settings->gearShown()) << "the settings gear over the victory screen";

    // The autopilot presses Next: the coins are kept, the level counts as done and the next one loads.
    EXPECT_EQ(Prefs::GetInt("Money", 0), 0);
    ASSERT_TRUE(RunUntil(
        [] {
            auto* ui = game::UIManager::Get();
            auto* next = ui ? ui->GetScreen<game::MainScreen>() : nullptr;
            return next && next->levelLabel && next->levelLabel->text() == "LEVEL 2";
        },
        200))
        << "Next did not load the second level";
    EXPECT_EQ(Prefs::GetInt("currentGameLevel", 0), 1);
    EXPECT_EQ(Prefs::GetInt("Money", 0), 3);
    EXPECT_EQ(Hud()->countMoney, 3);
}

TEST_F(RaceLoopPicture, FinishShowsTheVictoryScreenWithThePlaceOutOfTheField) { FinishShowsTheVictoryScreen(); }

TEST_F(RaceLoopPictureLandscape, FinishShowsTheVictoryScreenWholeWithTheRunnerInView) { FinishShowsTheVictoryScreen(); }

TEST_F(RaceLoopPicture, DeathFlashesRedDropsTheRagdollAndRespawnsTwoSecondsLater) {
    ASSERT_TRUE(RunUntil([] { return Player()->isRun; }, 120));
    Run(90);
    Ref<game::PlayerRunner> dead(Player());
    // As if it ran into an obstacle: the body stops where the runner dies.
    dead->rigidbody->SetVelocity(Vec3(0.f));
    ASSERT_TRUE(dead->Die());
    Run(18);  // the flash peaks 0.3 s after the death
    Image flash = Picture("-flash");
    ExpectNotBlank(flash);
    // The whole screen takes a red tint: red well above green and blue in the middle of the frame.
    int reddish = 0, n = 0;
    for (int y = kH / 4; y < 3 * kH / 4; y += 5)
        for (int x = 0; x < kW; x += 5, ++n) {
            const uint8_t* p = flash.At(x, y);
            if (p[0] > p[1] + 60 && p[0] > p[2] + 60) ++reddish;
        }
    EXPECT_GT(float(reddish) / float(n), 0.8f) << "no damage flash";

    // The character lies on the track as a ragdoll, in view and drawn in its skin's colours.
    auto* model = dead->_playerCharModelmodel.Get();
    ASSERT_NE(model, nullptr);
    EXPECT_TRUE(model->enabledRig);
    auto* ragdoll = model->GetComponent<Ragdoll>();
    ASSERT_NE(ragdoll, nullptr);
    EXPECT_TRUE(ragdoll->active()) << "the character did not go limp";
    Run(30);
    Image limp = Picture();
    Vec3 chest;
    ASSERT_TRUE(UiSystem::Get().WorldToScreen(ragdoll->body(HumanBone::Chest)->transform().position(), chest));
    ASSERT_TRUE(chest.x > 8 && chest.x < kW - 8 && chest.y > 8 && chest.y < kH - 8) << "the ragdoll is out of view";
    auto* rig = model->GetComponent<CharacterRig>();
    Color shirt = rig->currentSkin().shirt;
    Rgb want{int(shirt.r * 255.f), int(shirt.g * 255.f), int(shirt.b * 255.f)};
    int cx = int(chest.x), cy = kH - int(chest.y);
    PixelRect around{std::max(0, cx - 16), std::max(0, cy - 16), std::min(kW, cx + 16), std::min(kH, cy + 16)};
    EXPECT_GT(Share(limp, around, want, 70), 0.05f) << "no shirt-coloured limb near the ragdoll's chest";

    // Two real seconds after the death a new runner stands in, and the flash has gone.
    Run(60);
    EXPECT_EQ(Player(), dead.Get());
    Run(40);
    ASSERT_NE(Player(), nullptr);
    EXPECT_NE(Player(), dead.Get());
    EXPECT_FALSE(Player()->isDead);
    EXPECT_NEAR(Element<UiImage>("Canvas/Global/DamageFlash/Damage")->color.a, 0.f, 0.05f);
}

TEST_F(RaceLoopPicture, FallOffTheEdgeIsWatchedFromTheTrackAndTheNewRunnerIsShownAtOnce) {
    ASSERT_TRUE(RunUntil([] { return Player()->isRun; }, 120));
    Run(90);
    Ref<game::PlayerRunner> falling(Player());
    // Just past the track's right edge, as if it had run off it.
    Vec3 at = falling->transform().position();
    float edge = 0.f;
    for (float dx = 0.5f; dx < 30.f && edge == 0.f; dx += 0.5f) {
        RaycastHit hit;
        if (!Physics::Raycast(at + Vec3(dx, 20.f, 0.f), Vec3(0.f, -1.f, 0.f), hit, 40.f,
                              LayerMask(1u << LayerMask::NameToLayer("Ground"))))
            edge = dx;
    }
    ASSERT_GT(edge, 0.f) << "no edge beside the runner";
    falling->transform().SetPosition(at + Vec3(edge + 1.f, 0.f, 0.f));
    Run(30);
    Image early = Picture("-falling");
    Vec3 body;
    ASSERT_TRUE(UiSystem::Get().WorldToScreen(falling->transform().position(), body));
    EXPECT_TRUE(body.x > 0 && body.x < kW && body.y > 0 && body.y < kH)
        << "the falling runner is out of view at " << body.x << ", " << body.y;
    ASSERT_TRUE(RunUntil([&] { return falling->isDead; }, 400)) << "the fall did not kill the runner";
    Run(40);
    Image img = Picture("-fall");
    ExpectNotBlank(img);
    // Dead and deep under the valley's ground: the view stays over the edge, above the track,
    // and the gauge is gone.
    EXPECT_GT(Camera::main()->transform().position().y, at.y) << "the camera sank below the track";
    auto* bar = game::PlayerRespawn::Instance->speedBarController.Get();
    EXPECT_LT(Share(img, RectOf(bar->speedBarBG.Get()), kNavy, 30), 0.2f) << "the gauge shows over the fall";
    ASSERT_TRUE(RunUntil([&] { return Player() != falling.Get(); }, 200)) << "no respawn";
    Run(1);
    Image back = Picture("-respawn");
    Vec3 runner;
    ASSERT_TRUE(UiSystem::Get().WorldToScreen(Player()->transform().position(), runner));
    EXPECT_TRUE(runner.x > 0 && runner.x < kW && runner.y > 0 && runner.y < kH) << "the new runner is not in view";
}

TEST_F(RaceLoopPicture, KnockDownBurstsAndSendsASkullToTheCounter) {
    ASSERT_TRUE(RunUntil([] { return Player()->isRun; }, 120));
    Run(30);
    game::MainScreen* hud = Hud();
    auto* skulls = game::UIManager::Get()->GetScreen<game::SkullFlyScreen>();
    ASSERT_NE(skulls, nullptr);
    auto* particles = Player()->particlesController.Get();
    ASSERT_NE(particles, nullptr);
    // A bot on the ground comes alongside the player, on its right: the player kicks it down.
    game::BotRunner* bot = nullptr;
    for (game::BotRunner* b : FindObjectsOfType<game::BotRunner>())
        if (b->isRun && !b->isDead && !b->inAir) bot = b;
    ASSERT_NE(bot, nullptr);
    const int skullsBefore = skulls->skullsInFlight();
    bot->transform().SetPosition(Player()->transform().position() + Vec3(1.f, 0.f, 0.f));
    ASSERT_TRUE(RunUntil([&] { return bot->isDead; }, 10)) << "the bot was not knocked down";
    EXPECT_TRUE(Player()->playerAnimator->kick()) << "no kick animation";
    EXPECT_EQ(skulls->skullsInFlight(), skullsBefore + 1) << "no skull set off";
    EXPECT_EQ(hud->punchBoyLabel->text(), "0") << "counted when the skull arrives, not before";
    Run(5);
    Image burst = Picture("-burst");
    Vec3 p;
    ASSERT_TRUE(UiSystem::Get().WorldToScreen(particles->GetDamageEmiterPosition(true), p));
    int warm = 0;
    for (int y = std::max(0, kH - int(p.y) - 40); y < std::min(kH, kH - int(p.y) + 40); ++y)
        for (int x = std::max(0, int(p.x) - 40); x < std::min(kW, int(p.x) + 40); ++x) {
            const uint8_t* c = burst.At(x, y);
            if (c[0] > 200 && c[1] > 60 && c[1] < 215 && c[2] < 140) ++warm;
        }
    EXPECT_GT(warm, 30) << "no damage burst beside the runner";
    // The skull grows, then flies a bent way whose side is drawn at random (one side swings past
    // the screen's edge for a while): picture it once it is on screen at its flight size.
    engine::Transform* skull = nullptr;
    for (size_t i = 0; i < skulls->transform().childCount(); ++i)
        if (skulls->transform().GetChild(i)->gameObject()->activeSelf()) skull = skulls->transform().GetChild(i);
    ASSERT_NE(skull, nullptr);
    engine::Ref<engine::Transform> skullRef(skull);
    ASSERT_TRUE(
        RunUntil([&] { return skullRef && RectOf(skullRef->gameObject()->GetComponent<UiImage>()).area() > 400; }, 90))
        << "the skull never showed on screen";
    Image img = Picture();
    PixelRect at = RectOf(skull->gameObject()->GetComponent<UiImage>());
    EXPECT_GT(Share(img, at, kPanel), 0.3f) << "no skull badge drawn where it flies";
    EXPECT_GT(Share(img, at, kWhite, 40), 0.005f) << "no skull glyph on the badge";
    ASSERT_TRUE(RunUntil([&] { return hud->punchBoyLabel->text() == "1"; }, 150))
        << "the skull never reached the counter";
    EXPECT_EQ(hud->punchBoyLabel->text(), "1");
}

TEST_F(RaceLoopPicture, RestartButtonAndBackKeyReloadTheSameLevel) {
    ASSERT_TRUE(RunUntil([] { return Player()->isRun; }, 120));
    Run(30);
    // A tap on the HUD's restart button.
    Ref<game::PlayerRespawn> first = game::PlayerRespawn::Instance;
    std::array<Vec3, 4> c{};
    Hud()->buttonRestart->GetComponent<RectTransform>()->GetWorldCorners(c);
    Tap({0.5f * (c[0].x + c[2].x), 0.5f * (c[0].y + c[2].y)});
    ASSERT_TRUE(RunUntil([&] { return !first && game::PlayerRespawn::Instance; }, 120)) << "the tap did not restart";
    EXPECT_EQ(Prefs::GetInt("isRestar", 0), 1);
    EXPECT_EQ(Prefs::GetInt("currentGameLevel", 0), 0);
    ASSERT_TRUE(RunUntil([] { return Hud() && Hud()->levelLabel->text() == "LEVEL 1"; }, 10));

    // The back key does the same.
    Run(30);
    Ref<game::PlayerRespawn> second = game::PlayerRespawn::Instance;
    ASSERT_TRUE(backend_->PumpEvents(*eng_));
    Input::FeedKey(kBackKey, true);
    eng_->Frame(backend_->NextFrameDelta());
    ASSERT_TRUE(backend_->PumpEvents(*eng_));
    Input::FeedKey(kBackKey, false);
    eng_->Frame(backend_->NextFrameDelta());
    ASSERT_TRUE(RunUntil([&] { return !second && game::PlayerRespawn::Instance; }, 120)) << "back did not restart";
    EXPECT_EQ(Prefs::GetInt("currentGameLevel", 0), 0);
    // The place pill shows once the race counter has written the first place.
    ASSERT_TRUE(RunUntil(
        [] {
            auto* c = FindObjectOfType<game::RaceCounter>();
            return c && c->_initialized && !Hud()->_position.empty();
        },
        120));
    Run(1);
    Image img = Picture();
    EXPECT_GT(Share(img, RectOf(Element("Canvas/Global/PlacePanel")), kPanel), 0.4f) << "the HUD is back";
}

}  // namespace
