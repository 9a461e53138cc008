// Ad-mediation and pre-bidding stand-ins: test ads that load after the configured latency with
// the configured fill rate, network name and revenue, on the engine's clock (virtual when
// headless). A viewer (the app's ad overlay) draws what is on screen and forwards clicks and the
// close button; without an interactive viewer a full-screen ad closes itself after its duration.
// Every call is written to the native call log as class "host.AdMediation" / "host.PreBidding".
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <random>
#include <string>

#include "engine/core/Random.h"
#include "sdk/ads/AdMediationSdk.h"

namespace host {

class DesktopAdMediation : public sdk::AdMediationSdk {
public:
    DesktopAdMediation();

    void SetSdkKey(const std::string& key) override;
    void SetInitializedCallback(std::function<void()> callback) override;
    void InitializeSdk() override;
    void SetVerboseLogging(bool verbose) override;
    bool IsInitialized() const override { return initialized_; }
    void ShowMediationDebugger() override;
    bool IsTablet() const override;
    std::vector<sdk::MediatedNetworkInfo> GetAvailableMediatedNetworks() const override;

    void SetCallbacks(sdk::AdFormat format, sdk::FullScreenAdCallbacks callbacks) override;
    void LoadAd(sdk::AdFormat format, const std::string& adUnit) override;
    bool IsAdReady(sdk::AdFormat format, const std::string& adUnit) const override;
    void ShowAd(sdk::AdFormat format, const std::string& adUnit, const std::string& placement) override;
    void SetLocalExtraParameter(sdk::AdFormat format, const std::string& adUnit, const std::string& key,
                                const std::string& value) override;

    void SetBannerCallbacks(sdk::BannerCallbacks callbacks) override;
    void CreateBanner(const std::string& adUnit, sdk::BannerPosition position) override;
    void SetBannerBackgroundColor(const std::string& adUnit, float r, float g, float b, float a) override;
    void ShowBanner(const std::string& adUnit) override;
    void HideBanner(const std::string& adUnit) override;
    void StartBannerAutoRefresh(const std::string& adUnit) override;
    void StopBannerAutoRefresh(const std::string& adUnit) override;

    // ---- what a viewer shows and the input it forwards ----
    struct FullScreenView {
        bool active = false;
        sdk::AdFormat format = sdk::AdFormat::Interstitial;
        std::string placement;
        std::string networkName;
        float elapsed = 0.f;   // seconds on screen (unscaled engine time)
        float duration = 0.f;  // interstitial: countdown to the close button; rewarded: watch time
        bool rewardGranted = false;
        bool displayed = false;  // the displayed callback has run
        bool CanClose() const { return format == sdk::AdFormat::Rewarded || elapsed >= duration; }
    };
    struct BannerView {
        bool created = false, loaded = false, visible = false, autoRefresh = true;
        std::string networkName;
        float r = 1.f, g = 1.f, b = 1.f, a = 1.f;
    };
    const FullScreenView& fullScreen() const { return view_; }
    const BannerView& banner() const { return banner_; }
    // A press on the ad's body.
    void Click();
    // The close button: an interstitial only once its countdown is over; a rewarded ad at any
    // time (before the end it is closed without its reward).
    void Close();
    void ClickBanner();
    // true: full-screen ads wait for Close; false: they close themselves after their duration.
    void SetInteractive(bool interactive) { interactive_ = interactive; }
    bool interactive() const { return interactive_; }

    // Advances the stand-in (the host's frame hook calls it at the start of every frame).
    void Tick(double now, float unscaledDelta);

private:
    struct Unit {
        bool loading = false;
        bool ready = false;
        sdk::AdInfo info;
        std::map<std::string, std::string> extras;
    };
    Unit& UnitOf(sdk::AdFormat format, const std::string& adUnit);
    void After(double seconds, std::function<void()> fn);
    sdk::AdInfo MakeInfo(sdk::AdFormat format, const std::string& adUnit, int64_t latencyMs);
    bool DrawFill();
    void LoadBannerNow();
    void Hide();
    void Record(const char* method, std::vector<std::string> args);

    bool initialized_ = false;
    bool interactive_ = false;
    std::function<void()> initializedCallback_;
    std::map<sdk::AdFormat, sdk::FullScreenAdCallbacks> callbacks_;
    sdk::BannerCallbacks bannerCallbacks_;
    std::map<std::pair<int, std::string>, Unit> units_;
    FullScreenView view_;
    sdk::AdInfo shownInfo_;
    std::string shownUnit_;
    BannerView banner_;
    std::string bannerUnit_;
    sdk::AdInfo bannerInfo_;
    bool bannerPaid_ = false;
    float bannerRefreshElapsed_ = 0.f;
    uint64_t bannerLoadSerial_ = 0;
    int creativeSerial_ = 0;
    engine::Random rng_;
    struct Pending {
        double due;
        uint64_t order;
        std::function<void()> fn;
    };
    std::deque<Pending> pending_;
    uint64_t pendingSerial_ = 0;
    double now_ = 0.0;
};

class DesktopPreBidding : public sdk::PreBiddingSdk {
public:
    void Initialize(const std::string& appId) override;
    void LoadVideoAd(int width, int height, const std::string& slotId, const std::string& mediationNetwork,
                     Success onSuccess, Failure onFailure) override;
    void LoadBannerAd(int width, int height, const std::string& slotId, const std::string& mediationNetwork,
                      Success onSuccess, Failure onFailure) override;

private:
    void Answer(const char* kind, int width, int height, const std::string& slotId, Success onSuccess,
                Failure onFailure);
};

// The stand-in installed by the desktop host (null before InstallDesktopHost).
DesktopAdMediation* AdMediationStandIn();

}  // namespace host
