// The ad-mediation SDK and the pre-bidding SDK as the publisher SDK uses them (platform
// components; the desktop host supplies stand-ins). Every callback runs on the main thread.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sdk {

enum class AdLoadState { AdLoadNotAttempted, AdLoaded, FailedToLoad };
const char* AdLoadStateName(AdLoadState state);

struct MediatedNetworkError {
    std::string codeName;  // the error code's name
    std::string message;
};

struct MediatedNetworkResponse {
    std::string networkName;
    AdLoadState loadState = AdLoadState::AdLoadNotAttempted;
    int64_t latencyMillis = 0;
    std::optional<MediatedNetworkError> error;
};

struct WaterfallInfo {
    std::string name;
    int64_t latencyMillis = 0;
    std::vector<MediatedNetworkResponse> networkResponses;
};

// The record delivered with every ad callback.
struct AdInfo {
    std::string adUnitIdentifier;
    std::string adFormat;  // "INTER", "REWARDED", "BANNER"
    std::string networkName;
    std::string networkPlacement;
    std::string placement;
    std::string creativeIdentifier;
    double revenue = 0.0;  // US dollars for this impression
    WaterfallInfo waterfallInfo;
};

struct AdErrorInfo {
    int code = 0;
    std::string message;
    WaterfallInfo waterfallInfo;
    // The error's own text form.
    std::string ToString() const;
};

struct MediatedNetworkInfo {
    std::string name, adapterVersion, sdkVersion;
};

enum class AdFormat { Interstitial, Rewarded, Banner };
enum class BannerPosition { TopCenter, BottomCenter };

struct FullScreenAdCallbacks {
    std::function<void(const std::string& adUnit, const AdInfo&)> loaded;
    std::function<void(const std::string& adUnit, const AdErrorInfo&)> loadFailed;
    std::function<void(const std::string& adUnit, const AdErrorInfo&, const AdInfo&)> displayFailed;
    std::function<void(const std::string& adUnit, const AdInfo&)> displayed;
    std::function<void(const std::string& adUnit, const AdInfo&)> rewardReceived;  // rewarded ads only
    std::function<void(const std::string& adUnit, const AdInfo&)> hidden;
    std::function<void(const std::string& adUnit, const AdInfo&)> revenuePaid;
    std::function<void(const std::string& adUnit, const AdInfo&)> clicked;
};

struct BannerCallbacks {
    std::function<void(const std::string& adUnit, const AdInfo&)> loaded;
    std::function<void(const std::string& adUnit, const AdErrorInfo&)> loadFailed;
    std::function<void(const std::string& adUnit, const AdInfo&)> clicked;
    std::function<void(const std::string& adUnit, const AdInfo&)> revenuePaid;
};

class AdMediationSdk {
public:
    virtual ~AdMediationSdk() = default;

    virtual void SetSdkKey(const std::string& key) = 0;
    virtual void SetInitializedCallback(std::function<void()> callback) = 0;
    virtual void InitializeSdk() = 0;
    virtual void SetVerboseLogging(bool verbose) = 0;
    virtual bool IsInitialized() const = 0;
    virtual void ShowMediationDebugger() = 0;
    virtual bool IsTablet() const = 0;
    virtual std::vector<MediatedNetworkInfo> GetAvailableMediatedNetworks() const = 0;

    // Interstitials and rewarded ads (`format` is one of the two).
    virtual void SetCallbacks(AdFormat format, FullScreenAdCallbacks callbacks) = 0;
    virtual void LoadAd(AdFormat format, const std::string& adUnit) = 0;
    virtual bool IsAdReady(AdFormat format, const std::string& adUnit) const = 0;
    virtual void ShowAd(AdFormat format, const std::string& adUnit, const std::string& placement) = 0;
    // Also for banners.
    virtual void SetLocalExtraParameter(AdFormat format, const std::string& adUnit, const std::string& key,
                                        const std::string& value) = 0;

    // Banners.
    virtual void SetBannerCallbacks(BannerCallbacks callbacks) = 0;
    virtual void CreateBanner(const std::string& adUnit, BannerPosition position) = 0;
    virtual void SetBannerBackgroundColor(const std::string& adUnit, float r, float g, float b, float a) = 0;
    virtual void ShowBanner(const std::string& adUnit) = 0;
    virtual void HideBanner(const std::string& adUnit) = 0;
    virtual void StartBannerAutoRefresh(const std::string& adUnit) = 0;
    virtual void StopBannerAutoRefresh(const std::string& adUnit) = 0;

    // The implementation in use (the host installs one; none = no ads, every request answered "no ad").
    static AdMediationSdk* Current() { return Slot().get(); }
    static void Install(std::unique_ptr<AdMediationSdk> sdk) { Slot() = std::move(sdk); }

private:
    static std::unique_ptr<AdMediationSdk>& Slot() {
        static std::unique_ptr<AdMediationSdk> s;
        return s;
    }
};

// Pre-bidding: a bid fetched before the mediation's own load and handed to it as a local extra.
class PreBiddingSdk {
public:
    using Success = std::function<void(const std::string& adResponse)>;
    using Failure = std::function<void(int code, const std::string& message, const std::string& errorObject)>;
    virtual ~PreBiddingSdk() = default;
    virtual void Initialize(const std::string& appId) = 0;
    // `mediationNetwork` names the ad-mediation SDK the bid is for.
    virtual void LoadVideoAd(int width, int height, const std::string& slotId, const std::string& mediationNetwork,
                             Success onSuccess, Failure onFailure) = 0;
    virtual void LoadBannerAd(int width, int height, const std::string& slotId, const std::string& mediationNetwork,
                              Success onSuccess, Failure onFailure) = 0;

    static PreBiddingSdk* Current() { return Slot().get(); }
    static void Install(std::unique_ptr<PreBiddingSdk> sdk) { Slot() = std::move(sdk); }

private:
    static std::unique_ptr<PreBiddingSdk>& Slot() {
        static std::unique_ptr<PreBiddingSdk> s;
        return s;
    }
};

inline const char* AdLoadStateName(AdLoadState state) {
    switch (state) {
        case AdLoadState::AdLoaded:
            return "AdLoaded";
        case AdLoadState::FailedToLoad:
            return "FailedToLoad";
        default:
            return "AdLoadNotAttempted";
    }
}

inline std::string AdErrorInfo::ToString() const {
    return "AdError{code=" + std::to_string(code) + ", message=" + message + "}";
}

}  // namespace sdk
