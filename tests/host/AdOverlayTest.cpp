// The stand-in's ads as drawn: the overlay follows what is on screen, and its buttons reach the
// stand-in as clicks and closes (through the real SDK start-up, on the virtual clock).
#include "../sdk/SdkTestSupport.h"

#include <array>

#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"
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
    // A 320 x 50 strip across the width of a portrait screen; on a landscape one no taller than
    // 15 % of the height, as an adaptive banner (scaled to the width it would take more than a
    // quarter of the screen, over the game's buttons).
    auto stripHeight = [&](engine::Vec2 screen) {
        engine::UiSystem::Get().SetScreenSize(screen);
        eng.RunFrames(2);
        std::array<engine::Vec3, 4> w{};
        Part("Banner")->GetComponent<engine::RectTransform>()->GetWorldCorners(w);
        EXPECT_NEAR(w[0].y, 0.f, 0.5f) << "the strip sits on the bottom edge";
        EXPECT_NEAR(w[2].x - w[0].x, screen.x, 0.5f) << "the strip spans the width";
        return w[2].y - w[0].y;
    };
    EXPECT_NEAR(stripHeight({1080.f, 1920.f}), 1080.f * 50.f / 320.f, 1.f);
    EXPECT_NEAR(stripHeight({1920.f, 1080.f}), 0.15f * 1080.f, 1.f);
    EXPECT_NEAR(stripHeight({1080.f, 1920.f}), 1080.f * 50.f / 320.f, 1.f);
    Press("Banner");
    EXPECT_EQ(Events("banner_clicked").size(), 1u);
    Pellora::HideBanner();
    eng.RunFrames(2);
    EXPECT_FALSE(Part("Banner")->activeSelf());
}

}  // namespace
