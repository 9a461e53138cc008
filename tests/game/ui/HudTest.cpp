/*
 * Exercises the race HUD: the speed gauge through direct calls, then the victory screen together
 * with the main screen over a preference file on disk. The fixture opens that file once per test,
 * while the loops make a new Engine and scene for every case, so stored coins and levels outlive
 * the scene that saved them. Show fills the victory labels, NextLevel writes coins and level back,
 * and an observer collects the SDK calls made on the way.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Paths.h"
#include "engine/prefs/Prefs.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/UiText.h"
#include "game/race/GamePrefs.h"
#include "game/race/LevelManager.h"
#include "game/race/RaceCounter.h"
#include "game/race/RaceSdk.h"
#include "game/ui/MainScreen.h"
#include "game/ui/SpeedBarController.h"
#include "game/ui/UIManager.h"
#include "game/ui/VictoryScreen.h"
#include "sdk/Pellora.h"

namespace {

using engine::GameObject;
using game::SpeedBarController;

// Ties go to the even neighbour, so 36.5 reads 36 and 37.5 reads 38, while 36.6 rounds up as
// usual. Values below zero read as a plain 0, with no minus sign even for -0.4.
TEST(SpeedBar, ReadOutRoundsHalvesToEvenAndNeverGoesNegative) {
    const std::pair<float, const char*> cases[] = {
        {36.5f, "36"}, {37.5f, "38"}, {36.4f, "36"}, {36.6f, "37"},  {0.5f, "0"},
        {1.5f, "2"},   {-3.f, "0"},   {-0.4f, "0"},  {120.f, "120"},
    };
    for (auto [v, digits] : cases)
        EXPECT_EQ(SpeedBarController::SpeedText(v), std::string(digits) + "<size=12><color=#FDDF40>KM/H</color></size>")
            << v;
}

struct Gauge {
    SpeedBarController* bar;
    engine::UiText* text;
    engine::UiImage* fill;
    engine::UiImage* bg;
};

// The controller gets its text, fill and background while the root is inactive, so they are in
// place when it is activated. The background width matters: half of 200, divided by the 6 passed
// to InitSpeedBar, is the step of 100 / 6 the test expects.
Gauge MakeGauge() {
    Gauge g;
    GameObject* root = GameObject::Create("SpeedBar");
    root->SetActive(false);
    root->AddComponent<engine::Canvas>();
    g.text = GameObject::Create("Speed", &root->transform())->AddComponent<engine::UiText>();
    g.fill = GameObject::Create("Fill", &root->transform())->AddComponent<engine::UiImage>();
    GameObject* bgObject = GameObject::Create("BG", &root->transform());
    auto* rt = bgObject->AddComponent<engine::RectTransform>();
    rt->SetSizeDelta({200.f, 40.f});
    g.bg = bgObject->AddComponent<engine::UiImage>();
    g.bar = root->AddComponent<SpeedBarController>();
    g.bar->speedText = g.text;
    g.bar->speedProgressBar = g.fill;
    g.bar->speedBarBG = g.bg;
    root->SetActive(true);
    return g;
}

TEST(SpeedBar, SmoothedSpeedFollowsTheClampedRealSpeed) {
    engine::Engine eng;
    Gauge g = MakeGauge();
    g.bar->InitSpeedBar(6.f);
    EXPECT_FLOAT_EQ(g.bar->_sizeStep, 100.f / 6.f);
    // Forward speed above the limit fills the bar but the number stays capped by the real speed.
    for (int i = 0; i < 200; ++i) g.bar->SetSpeed(250.f, 9.f, 6.f, 180.f);
    // The input 250 is cut to the maximum of 180, and each call moves _prevSpeed only part of the
    // way there, hence the 200 calls to let it settle.
    EXPECT_NEAR(g.bar->_prevSpeed, 180.f, 0.5f);
    EXPECT_FLOAT_EQ(g.fill->fillAmount(), 1.f);
    EXPECT_EQ(g.text->text(), "180<size=12><color=#FDDF40>KM/H</color></size>");
    // Forward speed 0: the number decays at 5 × Δt per step.
    float before = g.bar->_prevSpeed;
    g.bar->SetSpeed(250.f, 0.f, 6.f, 180.f);
    // At 50 fixed steps a second Δt is 0.02, so one call keeps 0.9 of the value: about 180 becomes
    // about 162.
    EXPECT_NEAR(g.bar->_prevSpeed, before * (1.f - 5.f * engine::Time::fixedDeltaTime()), 1e-3f);
    // The hard variant skips the smoothing: -5 is clamped to 0 and reached in one call, where
    // another SetSpeed would have left about 146.
    g.bar->SetSpeedHard(-5.f, 0.f, 12.f, 180.f);
    EXPECT_EQ(g.bar->_prevSpeed, 0.f);
    EXPECT_EQ(g.text->text(), "0<size=12><color=#FDDF40>KM/H</color></size>");
    EXPECT_FLOAT_EQ(g.bg->rectTransform()->offsetMax().x, 100.f / 6.f * 12.f) << "background widened at once";
    EXPECT_FLOAT_EQ(g.bg->rectTransform()->offsetMin().x, -100.f / 6.f * 12.f);
}

// A HUD and a victory screen wired as the content does, over a real preference store.
class VictoryFixture : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ =
            std::filesystem::temp_directory_path() / ("victory_" + std::to_string(::getpid()) + "_" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // The directory is emptied before the store is opened, so Open has to report Missing and
        // no test starts with values saved by an earlier run.
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        engine::Paths::SetPersistentDataPath(dir_.string());
        ASSERT_EQ(engine::Prefs::Open((dir_ / "prefs.json").string()), engine::PrefsOpenResult::Missing);
        observer_ = game::RaceSdk::AddObserver([this](const game::RaceSdkCall& c) { calls_.push_back(c); });
    }
    void TearDown() override {
        // The observer's lambda captures this, so it must be removed before the fixture is
        // destroyed.
        game::RaceSdk::RemoveObserver(observer_);
        engine::Prefs::Close();
        // The remote config is global and one test changes it, so it is set back for the tests
        // that follow.
        Pellora::remoteConfig.levelToShowAd = 2;
        std::filesystem::remove_all(dir_);
    }

    // Takes the Engine only to make callers create one first. UIManager is created ahead of the
    // screens, and both screens are activated after their fields are set. Calling this again
    // overwrites the fixture's pointers to the previous scene.
    void Build(engine::Engine& eng) {
        GameObject::Create("UI")->AddComponent<game::UIManager>();
        GameObject* lmObject = GameObject::Create("LevelManager");
        lmObject->SetActive(false);
        lm_ = lmObject->AddComponent<game::LevelManager>();
        lmObject->SetActive(true);
        GameObject* hudObject = GameObject::Create("HUD");
        hudObject->SetActive(false);
        GameObject* hudCanvas = GameObject::Create("Canvas", &hudObject->transform());
        hud_ = hudObject->AddComponent<game::MainScreen>();
        hud_->domainCanvas = hudCanvas->AddComponent<engine::Canvas>();
        hud_->place = GameObject::Create("Place", &hudCanvas->transform())->AddComponent<engine::UiText>();
        hud_->moneyLabel = GameObject::Create("Money", &hudCanvas->transform())->AddComponent<engine::UiText>();
        GameObject* bg = GameObject::Create("FadeBg", &hudCanvas->transform());
        hud_->fadeBg = bg->AddComponent<engine::CanvasGroup>();
        bg->SetActive(false);
        hudObject->SetActive(true);

        GameObject* vObject = GameObject::Create("Victory");
        vObject->SetActive(false);
        GameObject* vCanvas = GameObject::Create("Canvas", &vObject->transform());
        victory_ = vObject->AddComponent<game::VictoryScreen>();
        // The canvas sits on a child object, so Show can switch the visible part on while the
        // screen's own object stays active throughout.
        victory_->domainCanvas = vCanvas->AddComponent<engine::Canvas>();
        victory_->deactivateOnStart = true;
        victory_->group = vCanvas->AddComponent<engine::CanvasGroup>();
        victory_->levelLabel = GameObject::Create("Level", &vCanvas->transform())->AddComponent<engine::UiText>();
        victory_->postionLabel = GameObject::Create("Position", &vCanvas->transform())->AddComponent<engine::UiText>();
        victory_->coinsLabel = GameObject::Create("Coins", &vCanvas->transform())->AddComponent<engine::UiText>();
        restart_ = GameObject::Create("Restart", &vCanvas->transform());
        restart_->SetActive(false);
        victory_->restartButton = restart_;
        vObject->SetActive(true);
        (void)eng;
    }

    std::filesystem::path dir_;
    int observer_ = 0;
    std::vector<game::RaceSdkCall> calls_;
    game::LevelManager* lm_ = nullptr;
    game::MainScreen* hud_ = nullptr;
    game::VictoryScreen* victory_ = nullptr;
    GameObject* restart_ = nullptr;
};

// place0 counts from zero, so 2 reads as 3. The HUD text is made for 12 runners in every case, yet
// the first one expects 1/6: the total comes from countPlayer, and only the place from the HUD.
// The restart button stays hidden for first place.
TEST_F(VictoryFixture, LabelsAndRestartButtonFollowThePlace) {
    const struct {
        int place0, runners;
        const char* label;
        bool restart;
    } cases[] = {{0, 6, "POSITION\n1/6", false}, {2, 12, "POSITION\n3/12", true}, {9, 12, "POSITION\n10/12", true}};
    for (const auto& c : cases) {
        engine::Engine eng;
        Build(eng);
        game::GamePrefs::SetInt("currentGameLevel", 41);
        hud_->UpdatePositionText(game::RaceCounter::ToText(c.place0, 12));
        victory_->countPlayer = c.runners;
        EXPECT_FALSE(victory_->domainCanvas->gameObject()->activeSelf());
        victory_->Show();
        EXPECT_TRUE(victory_->domainCanvas->gameObject()->activeSelf());
        EXPECT_EQ(victory_->postionLabel->text(), c.label);
        EXPECT_EQ(victory_->levelLabel->text(), "LEVEL 42");
        EXPECT_EQ(restart_->activeSelf(), c.restart) << c.label;
        EXPECT_TRUE(hud_->fadeBg->gameObject()->activeSelf());
        // 20 frames are a third of a second, enough for both fades to end; the HUD backdrop stops
        // at 0.95, short of opaque.
        eng.RunFrames(20);
        EXPECT_NEAR(victory_->group->alpha, 1.f, 1e-4f);
        EXPECT_NEAR(hud_->fadeBg->alpha, 0.95f, 1e-4f);
    }
}

// Three levels share one store: 100 coins plus 7, 8 and 9 picked up make 107, 115 and 124, one
// coin per AddPunchMoney. The scene is rebuilt each round, so only what NextLevel saved carries
// over.
TEST_F(VictoryFixture, LevelNumberClimbsAndTheCoinsTotalCarriesOverFromLevelToLevel) {
    game::GamePrefs::SetInt("Money", 100);
    game::GamePrefs::SetInt("currentGameLevel", 6);
    int expectedCoins = 100;
    for (int level = 7; level <= 9; ++level) {
        engine::Engine eng;
        Build(eng);
        eng.RunFrames(1);  // the HUD reads the stored coins as it starts
        EXPECT_EQ(hud_->moneyLabel->text(), std::to_string(expectedCoins));
        for (int i = 0; i < level; ++i) hud_->AddPunchMoney();  // coins picked up on the way
        expectedCoins += level;
        victory_->Show();
        EXPECT_EQ(victory_->levelLabel->text(), "LEVEL " + std::to_string(level));
        EXPECT_EQ(victory_->coinsLabel->text(), std::to_string(expectedCoins)) << "stored coins and this level's";
        victory_->NextLevel();
        EXPECT_EQ(game::GamePrefs::GetInt("Money", 0), expectedCoins);
        EXPECT_EQ(game::GamePrefs::GetInt("currentGameLevel", 0), level);
    }
}

// The level being finished is stored + 1, and that is what the threshold applies to: with 3, a
// stored 1 finishes level 2 without an ad, and a stored 2 finishes level 3 with one.
TEST_F(VictoryFixture, NextLevelGoesThroughTheInterstitialFromTheThreshold) {
    const struct {
        int threshold, stored;
        bool ad;
    } cases[] = {
        {0, 0, true},  {0, 4, true},                               // 0: every level end offers the interstitial
        {3, 0, false}, {3, 1, false}, {3, 2, true}, {3, 7, true},  // from the third completed level on
    };
    for (const auto& c : cases) {
        engine::Engine eng;
        Build(eng);
        // Drops the calls of earlier cases, so the counts below cover this case alone.
        calls_.clear();
        Pellora::remoteConfig.levelToShowAd = c.threshold;
        game::GamePrefs::SetInt("currentGameLevel", c.stored);
        // countMoney is the whole total, not a gain: from the second case on the store already
        // holds 17, and saving must leave 17 rather than 34.
        hud_->countMoney = 17;
        victory_->NextLevel();
        victory_->NextLevel();  // a second press before the scene goes is ignored
        EXPECT_EQ(game::GamePrefs::GetInt("currentGameLevel", 0), c.stored + 1);
        EXPECT_EQ(game::GamePrefs::GetInt("Money", 0), 17) << "coins saved first";
        int ads = 0, completes = 0;
        for (auto& call : calls_) {
            ads += call.method == "ShowInterstitial" && call.context == "int_level_complete";
            completes += call.method == "LevelComplete";
        }
        EXPECT_EQ(ads, c.ad ? 1 : 0) << c.threshold << " " << c.stored;
        EXPECT_EQ(completes, 1);
    }
}

}  // namespace
