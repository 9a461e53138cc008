// The player's settings: they round-trip through the preference store (out-of-range values
// come back in range, headless runs keep the shipped race values), apply at once (mutes and
// volumes reach the audio groups, the particle density), the sensitivity scales the steering
// angle of the same drag, reduced motion keeps the blur at zero, and the screen's controls
// change, store and show them; the gear shows only before the race starts.
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <tuple>

#include "../race/RaceTestWorld.h"
#include "engine/audio/Audio.h"
#include "engine/core/LaunchOptions.h"
#include "engine/platform/WindowBackend.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/MotionBlur.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderSystem.h"
#include "game/race/PlayerRespawn.h"
#include "game/runner/PlayerPanelControl.h"
#include "game/settings/GameSettings.h"
#include "game/ui/SettingsScreen.h"

using namespace racetest;
using game::GameSettings;

// The render scale test draws through a real GL context, and Mesa keeps allocations past the end
// of the process (see the renderer's GL tests).
extern "C" const char* __lsan_default_options() { return "detect_leaks=0"; }

namespace {

struct Store {
    std::filesystem::path dir;
    Store() {
        dir = std::filesystem::temp_directory_path() / ("settings-test-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        engine::LaunchOptions::Get().headless = false;
        (void)engine::Prefs::Open((dir / "prefs.json").string());
        GameSettings::Reload();
    }
    void Reopen() {
        engine::Prefs::Close();
        (void)engine::Prefs::Open((dir / "prefs.json").string());
        GameSettings::Reload();
    }
    ~Store() {
        engine::Prefs::Close();
        engine::LaunchOptions::Get().headless = false;
        GameSettings::Reload();
        engine::ParticleSystem::SetDensity(1.f);
        std::filesystem::remove_all(dir);
    }
};

TEST(GameSettings, RoundTripThroughTheStoreAndClamp) {
    engine::Engine eng;
    Store store;
    EXPECT_EQ(GameSettings::Current(), GameSettings{});  // nothing stored: the shipped values
    GameSettings s;
    s.effectsOn = false;
    s.effectsVolume = 0.4f;
    s.musicOn = true;
    s.musicVolume = 0.2f;
    s.steering = 1.5f;
    s.reducedMotion = true;
    s.renderScale = 0.6f;
    s.particles = 0.5f;
    GameSettings::Set(s);
    store.Reopen();  // as the next launch does
    EXPECT_EQ(GameSettings::Current(), s);

    GameSettings wild = s;
    wild.effectsVolume = 7.f;
    wild.steering = 0.01f;
    wild.renderScale = 0.1f;
    wild.particles = -3.f;
    GameSettings::Set(wild);
    store.Reopen();
    const GameSettings& back = GameSettings::Current();
    EXPECT_EQ(back.effectsVolume, 1.f);
    EXPECT_EQ(back.steering, 0.5f);
    EXPECT_EQ(back.renderScale, 0.5f);
    EXPECT_EQ(back.particles, 0.25f);

    // Headless: the stored sound settings hold, the race and picture ones do not.
    engine::LaunchOptions::Get().headless = true;
    GameSettings::Reload();
    const GameSettings& headless = GameSettings::Current();
    EXPECT_FALSE(headless.effectsOn);
    EXPECT_EQ(headless.musicVolume, 0.2f);
    EXPECT_EQ(headless.steering, 1.f);
    EXPECT_FALSE(headless.reducedMotion);
    EXPECT_EQ(headless.renderScale, GameSettings::kAutoRenderScale);
    EXPECT_EQ(headless.particles, 1.f);
}

TEST(GameSettings, ApplyReachesAudioAndParticles) {
    engine::Engine eng;
    ASSERT_TRUE(engine::Audio::Init({.device = engine::AudioDevice::Loopback}));
    Store store;
    GameSettings s;
    s.effectsOn = false;
    s.musicVolume = 0.3f;
    s.particles = 0.5f;
    GameSettings::Set(s);
    EXPECT_TRUE(engine::Audio::groupMuted(engine::AudioGroup::Effects));
    EXPECT_FALSE(engine::Audio::groupMuted(engine::AudioGroup::Music));
    EXPECT_FLOAT_EQ(engine::Audio::groupGain(engine::AudioGroup::Music), 0.3f);
    EXPECT_FLOAT_EQ(engine::ParticleSystem::Density(), 0.5f);
    s.effectsOn = true;
    s.effectsVolume = 0.8f;
    GameSettings::Set(s);
    EXPECT_FALSE(engine::Audio::groupMuted(engine::AudioGroup::Effects));
    EXPECT_FLOAT_EQ(engine::Audio::groupGain(engine::AudioGroup::Effects), 0.8f);
}

TEST(GameSettings, SensitivityScalesTheAngleOfTheSameDrag) {
    Store store;
    auto angleFor = [](float steering) {
        GameSettings s = GameSettings::Current();
        s.steering = steering;
        GameSettings::Set(s);
        PlayerOnTrack t;
        auto* panel = GameObject::Create("Panel")->AddComponent<game::PlayerPanelControl>();
        panel->_CharacterControl = t.r;
        t.w.Settle();
        const float width = game::PlayerPanelControl::ScreenWidth();
        Vec2 c(0.5f * width, 300.f);
        panel->OnPointerDown(c);
        panel->OnBeginDrag(c);
        panel->OnDrag({c.x + 0.1f * width, c.y});
        return t.r->globalAngle;
    };
    const float shipped = angleFor(1.f);
    EXPECT_GT(shipped, 5.f);
    EXPECT_NEAR(angleFor(1.5f), shipped * 1.5f, 1e-3f);
    EXPECT_NEAR(angleFor(0.5f), shipped * 0.5f, 1e-3f);
}

TEST(GameSettings, ReducedMotionLeavesTheBlurAtZero) {
    Store store;
    auto blurAfterRunning = [](bool reduced) {
        GameSettings s = GameSettings::Current();
        s.reducedMotion = reduced;
        GameSettings::Set(s);
        PlayerOnTrack t;
        auto* blur = GameObject::Create("MainCamera")->AddComponent<engine::MotionBlur>();
        t.r->mobileMotionBlur = blur;
        t.LandAndRun();
        float most = 0.f;
        for (int i = 0; i < 150; ++i) {
            t.w.Steps(1);
            most = std::max(most, blur->intensity());
        }
        return most;
    };
    EXPECT_GT(blurAfterRunning(false), 0.05f);
    EXPECT_EQ(blurAfterRunning(true), 0.f);
}

// The render scale reaches the renderer: automatic (shipped) gives a 1080x1920 phone a 720-pixel
// wide scene, a set scale is held within 50-100 %, and the panel steps out of and back into AUTO.
TEST(GameSettings, RenderScaleReachesTheRenderer) {
    engine::Engine eng;
    Store store;
    engine::WindowOptions o;
    o.width = 1080;
    o.height = 1920;
    o.offscreen = true;
    auto backend = engine::WindowBackend::Create(o);
    ASSERT_TRUE(backend) << "no offscreen GL context";
    engine::RenderSystem& r = backend->renderer();
    GameSettings::Apply();
    EXPECT_TRUE(GameSettings::Current().autoRenderScale());
    EXPECT_EQ(r.sceneWidth(), 720);
    EXPECT_EQ(r.sceneHeight(), 1280);
    GameSettings s = GameSettings::Current();
    for (auto [set, kept, sceneWidth] : {std::tuple{0.5f, 0.5f, 540}, {0.2f, 0.5f, 540}, {0.8f, 0.8f, 864}}) {
        s.renderScale = set;
        GameSettings::Set(s);
        EXPECT_EQ(GameSettings::Current().renderScale, kept) << set;
        EXPECT_EQ(r.sceneWidth(), sceneWidth) << set;
        EXPECT_EQ(r.width(), 1080) << "the output (and the UI) keep the screen's size";
    }
    s.renderScale = GameSettings::kAutoRenderScale;
    GameSettings::Set(s);
    EXPECT_EQ(r.sceneWidth(), 720);

    auto* screen = GameObject::Create("Settings")->AddComponent<game::SettingsScreen>();
    eng.Frame(0.f);
    screen->Open();
    EXPECT_TRUE(screen->Press("scale-"));  // from the automatic 67 %
    EXPECT_NEAR(GameSettings::Current().renderScale, 0.57f, 1e-5f);
    for (int i = 0; i < 4; ++i) screen->Press("scale+");
    EXPECT_NEAR(GameSettings::Current().renderScale, 0.97f, 1e-5f);
    screen->Press("scale+");
    EXPECT_EQ(GameSettings::Current().renderScale, 1.f);
    screen->Press("scale+");
    EXPECT_TRUE(GameSettings::Current().autoRenderScale());
    EXPECT_EQ(r.sceneWidth(), 720);
    screen->Close();
}

TEST(SettingsScreen, ControlsChangeStoreAndShow) {
    engine::Engine eng;
    Store store;
    auto* screen = GameObject::Create("Settings")->AddComponent<game::SettingsScreen>();
    eng.Frame(0.f);
    EXPECT_FALSE(screen->isOpen());
    screen->Open();
    EXPECT_TRUE(screen->isOpen());
    EXPECT_TRUE(screen->Press("effects"));
    EXPECT_TRUE(screen->Press("music-"));
    EXPECT_TRUE(screen->Press("steering+"));
    EXPECT_TRUE(screen->Press("motion"));
    EXPECT_TRUE(screen->Press("scale-"));
    EXPECT_TRUE(screen->Press("particles-"));
    EXPECT_FALSE(screen->Press("nonsense"));
    for (int i = 0; i < 30; ++i) screen->Press("steering+");  // held at the top of its range
    store.Reopen();
    const GameSettings& s = GameSettings::Current();
    EXPECT_FALSE(s.effectsOn);
    EXPECT_NEAR(s.musicVolume, 0.6f, 1e-5f);
    EXPECT_EQ(s.steering, 2.f);
    EXPECT_TRUE(s.reducedMotion);
    EXPECT_NEAR(s.renderScale, 0.9f, 1e-5f);
    EXPECT_NEAR(s.particles, 0.75f, 1e-5f);
    // The values on the panel say the same.
    std::vector<std::string> shown;
    detail::ForEachObject(true, [&](GameObject* go) {
        if (go->name == "Value")
            if (auto* t = go->GetComponent<engine::UiText>()) shown.push_back(t->text());
        return true;
    });
    EXPECT_NE(std::find(shown.begin(), shown.end(), "200%"), shown.end());
    EXPECT_NE(std::find(shown.begin(), shown.end(), "OFF"), shown.end());
    screen->Close();
    EXPECT_FALSE(screen->isOpen());
}

}  // namespace

namespace {

// The gear is for the moment before the race's first touch: it goes when the race starts and does
// not come back over a respawned runner waiting for its touch, nor over the finish and the victory
// screen (a finished runner stops running too).
TEST(SettingsScreen, GearShowsOnlyBeforeTheRacesFirstTouch) {
    RaceWorld w;
    w.Ground(0.f, -50.f, 2000.f);
    w.FinishMarker(1500.f);
    Content::Get().Instantiate(*Content::Get().FindTemplate("Player"), nullptr);
    GameObject* s = GameObject::Create("Session");
    auto* panel = s->AddComponent<game::PlayerPanelControl>();
    panel->useInputEvents = false;
    auto* session = s->AddComponent<game::PlayerRespawn>();
    session->playerTemplate.name = "Player";
    session->playerPanelControl = panel;
    auto* screen = GameObject::Create("Settings")->AddComponent<game::SettingsScreen>();
    w.Settle();
    w.eng.RunFrames(2);
    EXPECT_TRUE(screen->gearShown()) << "before the first touch";

    panel->OnPointerDown({100.f, 100.f});
    w.eng.RunFrames(30);
    EXPECT_FALSE(screen->gearShown()) << "running";

    game::PlayerRunner* first = session->currentPlayer.Get();
    ASSERT_TRUE(first->Die());
    w.eng.RunFrames(150);
    game::PlayerRunner* next = session->currentPlayer.Get();
    ASSERT_NE(next, first);
    ASSERT_FALSE(next->isRun);
    EXPECT_FALSE(screen->gearShown()) << "respawned runner waiting for its touch";

    panel->OnPointerUp({100.f, 100.f});
    panel->OnPointerDown({100.f, 100.f});
    w.eng.RunFrames(30);
    next->StopOnFinish();
    w.eng.RunFrames(90);
    ASSERT_TRUE(next->isFinished);
    EXPECT_FALSE(screen->gearShown()) << "finished";
}

}  // namespace
