// The rewarded button: its pulse, presses while inactive, locked or without an ad, and a press
// that runs a real rewarded ad through the SDK and the desktop stand-in on the virtual clock.
#include "../../sdk/SdkTestSupport.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiImage.h"
#include "game/ui/RewardedButton.h"
#include "sdk/PelloraAds.h"

using namespace sdktest;
using engine::GameObject;

namespace {

class RewardedButtonTest : public SdkTest {
protected:
    void SetUp() override {
        SdkTest::SetUp();
        GameObject* canvas = GameObject::Create("Canvas");
        canvas->AddComponent<engine::Canvas>();
        GameObject* go = GameObject::Create("Offer", &canvas->transform());
        go->AddComponent<engine::UiImage>();
        go->AddComponent<engine::Button>();
        loading = GameObject::Create("Loading", &go->transform());
        noAd = GameObject::Create("NoAd", &go->transform());
        button = go->AddComponent<game::RewardedButton>();
        button->loadingDomain = loading;
        button->lostConnectionDomain = noAd;
        loading->SetActive(false);
        noAd->SetActive(false);
        button->AddListener([this](bool r) { results.push_back(r); });
    }
    float Scale() const { return button->transform().localScale().x; }
    void Press() { button->button->onClick.Invoke(); }

    game::RewardedButton* button = nullptr;
    GameObject* loading = nullptr;
    GameObject* noAd = nullptr;
    std::vector<bool> results;
};

TEST_F(RewardedButtonTest, PulsesWhileActiveAndOnlyTheNewestPulseIsStopped) {
    button->Activate();
    engine::Sequence first = button->_pulseAnimation;
    button->Activate();
    engine::Sequence second = button->_pulseAnimation;
    EXPECT_TRUE(first.IsActive());
    EXPECT_TRUE(second.IsActive());
    EXPECT_TRUE(button->_active);
    EXPECT_EQ(button->_elements.size(), 1u);  // the button's image
    eng.RunFrames(10);
    EXPECT_LT(Scale(), 1.f);  // squeezing
    button->Deactivate();
    EXPECT_FALSE(button->_active);
    EXPECT_FALSE(second.IsActive());
    EXPECT_TRUE(first.IsActive());  // the older pulse was not kept, so it runs on
    first.Complete();
    EXPECT_FLOAT_EQ(Scale(), 1.f);
}

TEST_F(RewardedButtonTest, PressesThatChangeNothingAndAPressWithoutAnAd) {
    // Never activated: nothing visible changes and no outcome is raised.
    Press();
    eng.RunFrames(5);
    EXPECT_TRUE(results.empty());
    EXPECT_FLOAT_EQ(Scale(), 1.f);
    EXPECT_FALSE(loading->activeSelf());
    EXPECT_FALSE(noAd->activeSelf());
    // Active, but the SDK has no rewarded ad: the outcome is false and the hint shows a while,
    // during which presses are ignored.
    button->Activate();
    eng.RunFrames(10);
    Press();
    EXPECT_EQ(results, std::vector<bool>{false});
    EXPECT_FLOAT_EQ(Scale(), 1.f);
    EXPECT_TRUE(noAd->activeSelf());
    EXPECT_TRUE(button->_noConnection);
    button->Activate();
    Press();
    EXPECT_EQ(results.size(), 1u);
    EXPECT_TRUE(button->_active);  // the ignored press left the offer up
    eng.RunFrames(130);
    EXPECT_FALSE(noAd->activeSelf());
    EXPECT_FALSE(button->_noConnection);
}

TEST_F(RewardedButtonTest, PressRunsARewardedAdAndRaisesItsOutcomeOnce) {
    sdk::SdkSettings::Current().ads.rewardedSeconds = 3.f;
    ASSERT_TRUE(StartAndWait());
    ASSERT_TRUE(testing_support::PumpUntil(eng, [] { return PelloraAds::rewardedFetched; }));
    button->placement = "rewarded_coins";
    button->Activate();
    Press();
    EXPECT_TRUE(loading->activeSelf());
    EXPECT_TRUE(button->_locked);
    EXPECT_TRUE(PelloraAds::rewardedShowing);
    Press();  // locked while the ad is up
    EXPECT_EQ(Events("rew_start").size(), 1u);
    ASSERT_TRUE(testing_support::PumpUntil(eng, [&] { return !results.empty(); }));
    eng.RunFrames(5);
    EXPECT_EQ(results, std::vector<bool>{true});
    EXPECT_FALSE(loading->activeSelf());
    EXPECT_FALSE(button->_locked);
    ASSERT_EQ(Events("rew_start").size(), 1u);
    EXPECT_EQ(Events("rew_start")[0]["placement"], "rewarded_coins");
    EXPECT_EQ(Events("rew_shown").size(), 1u);
}

}  // namespace
