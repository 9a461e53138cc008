// The SDK manager: its process-wide state, the start-up (synchronous part and the routine that
// runs over many frames on the persistent object "[Pellora]") and the non-event operations.
// The component on "[Pellora]" counts frames, hooks the exception log while enabled and takes
// the platform side's callbacks and the application's focus and pause events.
#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/routine/Routine.h"
#include "sdk/PelloraLocalization.h"
#include "sdk/PelloraPlatformManager.h"
#include "sdk/PelloraRemoteJSONConfig.h"
#include "sdk/PelloraSavedSettings.h"
#include "sdk/RemoteGameConfig.h"

// Milliseconds of the start-up, measured on the wall clock.
class PelloraStopwatch {
public:
    void Start() {
        start_ = std::chrono::steady_clock::now();
        running_ = true;
    }
    void Stop() {
        stop_ = std::chrono::steady_clock::now();
        running_ = false;
    }
    int64_t ElapsedMilliseconds() const {
        auto end = running_ ? std::chrono::steady_clock::now() : stop_;
        return std::chrono::duration_cast<std::chrono::milliseconds>(end - start_).count();
    }

private:
    std::chrono::steady_clock::time_point start_{}, stop_{};
    bool running_ = false;
};

class PelloraManager : public engine::Component, public PelloraPlatformManager {
    ENGINE_COMPONENT(PelloraManager)
public:
    // ---- state ----
    static std::string pelloraVersion;
    static engine::Ref<PelloraManager> instance;
    static std::optional<PelloraSavedSettings> pelloraSavedSettings;
    static bool initialized;
    static bool initStarted;
    static std::string trackingPopupStatus;
    static std::string googleCMPPopupStatus;
    static std::string FCMTokenFromIos;
    static PelloraStopwatch stopwatch;
    static RemoteGameConfig remoteConfig;
    static int framesCountFPS;
    static int timePause;
    static std::string appVersion;
    static std::string sessionId;
    static std::string device;
    static std::string deviceId;
    static std::string deviceIDFA;
    static std::string deviceOS;
    static std::string country, countryCode;
    static std::string liveVersion;
    static std::string pelloraSavePath;
    static bool _level_started;
    static std::string source, campaign, creative, tracker, externalDeviceId, sourceAppId;
    static std::string installStore;
    static std::string NimbrelSchema, NimbrelHost, NimbrelPort, NimbrelKey;
    static float offlineWaitForSeconds;
    static int firstGameInstallTime;
    static std::string firstGameInstallAppVersion;
    static bool noAds;
    static bool blockFraudEvents;
    static std::string appToken;
    static int gameStartCount;
    static bool isLoadTimeAlreadySent;
    static const std::string PELLORA_GAME_START_COUNT;
    static std::optional<PelloraCrossPromoData> promoData;  // set once cross promotion is ready
    static bool crossPromoAvailable;

    // ---- operations ----
    static void Init();
    static void NoAds();
    static void DisableNoAds();
    static void ShowBanner();
    static void HideBanner();
    static bool ShowInterstitial(const std::string& placement);
    static bool ShowInterstitial(const std::string& placement, std::function<void()> onInterstitialCallback);
    static bool InterstitialAvailable(const std::string& placement);
    static bool RewardedAvailable(const std::string& placement);
    static void RewardedButtonActive(const std::string& placement);
    static void ShowRewarded(const std::string& placement, std::function<void(bool)> onRewardedCallback);
    static int GetServerTime();
    static void ShowRatePopup();
    static bool CheckSource();
    static bool IsDebuggable();
    static int CurrentTimestampInSeconds();
    static int eventSeq();
    static void RemoveUnusedFiles(const std::string& path, const std::string& pattern, bool forceDelete);
    static std::string GetLocalizedText(const std::string& key, PelloraLocalization::Value val1 = std::nullopt,
                                        PelloraLocalization::Value val2 = std::nullopt,
                                        PelloraLocalization::Value val3 = std::nullopt,
                                        PelloraLocalization::Value val4 = std::nullopt,
                                        PelloraLocalization::Value val5 = std::nullopt);
    static void OverrideLanguage(PelloraLanguages language);

    // Settings file and identity.
    static void SaveSettings();
    static void LoadSettings();
    static void SendAttribution(const std::string& arttributtionSource, const std::string& attributionCampaign,
                                const std::string& attributionCreative, const std::string& attributionTrackerToken,
                                const std::string& attributionExternalDeviceId, const std::string& addGroup);
    using ConversionValue = std::variant<std::string, double, int64_t, bool>;
    static void SendConversionData(const std::map<std::string, ConversionValue>& conversionDataDictionary,
                                   const std::string& conversionData);

    // Platform callbacks (also reachable as messages to "[Pellora]").
    void TrackingPopupCallback(const std::string& status);
    void GooleCMPCallback(const std::string& status);
    void GetFcmTokenFromIos(const std::string& fcm_token);

    // Timers of the initialised SDK: the play-time ping (one tick a second) and offline tracking.
    static engine::Routine PingRoutine();
    // One second of the ping: play time, a frame-rate sample, and the "ping" when one is due.
    static void PingTick(float now);
    static void OfflineTimePingRoutine();
    // Ping state: unscaled time of the last sample, seconds since the last ping, play seconds,
    // the level-started flag at the last sample, and the samples since the last ping.
    static float timeFPS;
    static float timeSendFPS;
    static int sessionPlayTime;
    static bool prevLevelState;
    static std::vector<int> fpsList;

    // Back to the state of a fresh process (tests; the game never calls it).
    static void ResetForTests();

    // ---- component ----
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void OnApplicationFocus(bool focused) override;
    void OnApplicationPause(bool paused) override;
    bool OnMessage(std::string_view method, const std::string& argument) override;

private:
    static engine::Routine StartupRoutine();
    static engine::Routine AdvertisingIdRoutine();
    static void StartupIdentity();
    static void ResetPingForTests();
    int logHook_ = 0;
};
