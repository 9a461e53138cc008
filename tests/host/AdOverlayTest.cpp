// The stand-in's ads as drawn: the overlay follows what is on screen, and its buttons reach the
// stand-in as clicks and closes (through the real SDK start-up, on the virtual clock).
#include "../sdk/SdkTestSupport.h"
#include "engine/ui/Button.h"
#include "host/DesktopAdMediation.h"
#include "host/DesktopAdOverlay.h"
#include "sdk/PelloraAds.h"

using namespace sdktest;

namespace {

class AdOverlayTest : public SdkTest {
protected:
    static engine::GameObject* Find(engine::Transform& t, const char* name) {
        if (t.gameObject()->name == name) return t.gameObject();
        for (engine::Transform* c : t.children())
            if (engine::GameObject* f = Find(*c, name)) return f;
        return nullptr;
    }
    engine::GameObject* Part(const char* name) {
        engine::GameObject* root = engine::FindGameObject("[AdStandIn]");
        engine::GameObject* found = root ? Find(root->transform(), name) : nullptr;
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    void Press(const char* name) { Part(name)->GetComponent<engine::Button>()->onClick.Invoke(); }
    void Advance(float s) {
        for (float t = 0.f; t < s; t += 0.05f) eng.Frame(0.05f);
    }
};

TEST_F(AdOverlayTest, ButtonsClickAndCloseTheFullScreenAdAndTheBannerShowsItsStrip) {
    ASSERT_TRUE(StartAndWait());
    host::InstallAdOverlay(true);
    ASSERT_TRUE(testing_support::PumpUntil(eng, [] { return PelloraAds::interstitialFetched; }));
    PelloraRemoteConfig::adsConfig.after_start = 0;
    EXPECT_FALSE(Part("FullScreenAd")->activeSelf());
    int closed = 0;
    ASSERT_TRUE(Pellora::ShowInterstitial("int_level_complete", [&] { ++closed; }));
    eng.RunFrames(3);
    EXPECT_TRUE(Part("FullScreenAd")->activeSelf());
    EXPECT_FALSE(Part("Close")->activeSelf());  // during the countdown
    Press("FullScreenAd");
    EXPECT_EQ(Events("int_clicked").size(), 1u);
    Advance(5.2f);
    EXPECT_EQ(closed, 0);  // interactive: waits for the button
    ASSERT_TRUE(Part("Close")->activeSelf());
    Press("Close");
    eng.RunFrames(2);
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(Part("FullScreenAd")->activeSelf());

    Pellora::ShowBanner();
    Advance(6.f);
    ASSERT_TRUE(Part("Banner")->activeSelf());
    Press("Banner");
    EXPECT_EQ(Events("banner_clicked").size(), 1u);
    Pellora::HideBanner();
    eng.RunFrames(2);
    EXPECT_FALSE(Part("Banner")->activeSelf());
}

}  // namespace
