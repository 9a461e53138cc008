// Publisher settings of this build and the values the desktop stand-ins answer with, read from
// content/sdk/PelloraSdkSettings.json and optionally overridden member by member by another file
// (--sdk-config). Secrets (app token, ad SDK key) live here and are never written to the log.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "sdk/JsonMembers.h"

namespace sdk {

struct AttributionSettings {
    bool available = true;  // false: the attribution callback delivers no attribution
    std::string adid;       // the attribution SDK's own device id ("" = none)
    std::string trackerToken, trackerName, network, campaign, adgroup, creative, clickLabel, costType;
    std::optional<double> costAmount;
    std::string costCurrency, fbInstallReferrer;
    void Read(JsonMembers& m, const Json& j, const std::string& p);
};

struct AdStandInSettings {
    double fillRate = 1.0;  // share of loads that succeed
    int loadLatencyMs = 200;
    double revenue = 0.0125;  // USD per impression
    std::string networkName = "DesktopTestNetwork";
    // "none"; "load": every load fails; "display": every show fails after it was started.
    std::string failure = "none";
    float interstitialSeconds = 5.f;    // countdown before an interstitial can be closed
    float rewardedSeconds = 15.f;       // watch time that earns the reward
    float bannerRefreshSeconds = 30.f;  // banner reload while auto-refresh is on
    bool tablet = false;
    bool prebidFails = false;  // pre-bid requests answer with an error
    uint32_t seed = 1;         // of the fill draws, so a run repeats
    void Read(JsonMembers& m, const Json& j, const std::string& p);
    // An error message for a value outside its range, or "" when every value is usable.
    std::string Check() const;
};

struct SdkSettings {
    // Longest accepted identity string (ids, versions, keys) and push token.
    static constexpr size_t kMaxIdentityLength = 256;
    static constexpr size_t kMaxTokenLength = 4096;

    // Publisher identity and secrets.
    std::string gameId;
    std::string appToken;
    std::string adSdkKey;
    std::string configServerBase;  // "" = no configuration server; start-up uses the stored/embedded document
    std::string storePageHost;
    std::string gdprTermOfUseLink;      // the publisher's terms-of-use page
    std::string gdprPrivacyPolicyLink;  // the publisher's privacy-policy page
    long requestTimeoutMs = 10'000;     // bound on each configuration request (connect and total)
    // The application as the SDK reports it.
    std::string bundleId;
    std::string appVersion;
    // Device overrides ("" = detect from this machine).
    std::string deviceModel, deviceOs, deviceUniqueIdentifier;
    // Desktop stand-in answers.
    std::string installStore = "com.android.vending";
    std::string advertisingId;     // "" = derived from the device identifier
    bool limitAdTracking = false;  // true: the advertising id reads as all zeros
    int advertisingIdFrames = 2;   // frames the id lookup stays busy
    int consentFrames = 1;         // frames until the consent popup answers "Done"
    std::string fcmToken;
    bool adConsentRegion = false;        // the ad-mediation stand-in reports the consent (GDPR) region
    std::string urlOpener = "xdg-open";  // program the desktop opens addresses with (run without a shell)
    AttributionSettings attribution;
    AdStandInSettings ads;

    void Read(JsonMembers& m, const Json& j, const std::string& p);

    // The settings in force (defaults until Load succeeds).
    static SdkSettings& Current();
    // Loads `embeddedPath` then overlays `overridePath` (if non-empty). On an error nothing changes,
    // the error is logged once and returned.
    [[nodiscard]] static std::optional<std::string> Load(const std::string& embeddedPath,
                                                         const std::string& overridePath);
    // Parses a settings text over `base`; returns an error message or nullopt.
    [[nodiscard]] static std::optional<std::string> Parse(const std::string& text, SdkSettings& base,
                                                          const std::string& name);
};

}  // namespace sdk
