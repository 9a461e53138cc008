// The publisher SDK's facade: the only way the game reaches the SDK. Every member is static and
// forwards to the SDK manager. Game code:
//   Pellora::Init();                                  // once, when the level manager is created
//   Pellora::LevelStart(level, "");  Pellora::LevelComplete(level, "");
//   Pellora::LogGameLoadTime();
//   Pellora::ShowInterstitial("int_level_complete", [] { /* continue */ });
//   if (level >= Pellora::remoteConfig.levelToShowAd) ...
#pragma once
#include <functional>
#include <string>

#include "sdk/PelloraInfo.h"
#include "sdk/PelloraManager.h"
#include "sdk/PelloraRemoteConfig.h"
#include "sdk/RemoteGameConfig.h"

class Pellora {
public:
    static inline PelloraInfo info{};

    // Read-only views of the manager's state (references, so they always show the current value).
    static inline const bool& initialized = PelloraManager::initialized;
    static inline const std::string& appVersion = PelloraManager::appVersion;
    static inline RemoteGameConfig& remoteConfig = PelloraManager::remoteConfig;
    static inline const bool& debug = PelloraRemoteConfig::debug;
    static inline const bool& noAds = PelloraManager::noAds;
    static inline const std::string& NimbrelSchema = PelloraManager::NimbrelSchema;
    static inline const std::string& NimbrelHost = PelloraManager::NimbrelHost;
    static inline const std::string& NimbrelPort = PelloraManager::NimbrelPort;
    static inline const std::string& NimbrelKey = PelloraManager::NimbrelKey;
    static inline const std::optional<PelloraCrossPromoData>& CrossPromoData = PelloraManager::promoData;
    static inline const bool& CrosspromoAvailable = PelloraManager::crossPromoAvailable;

    static void Init();
    static void SendEvent(const std::string& eventName, const std::string& context);
    static void SendEvent(const std::string& eventName, int level, int stage, const std::string& context);
    static void SendEventPromoShow(const std::string& promoTargetAppName, const std::string& placement);
    static void SendEventPromoClick(const std::string& promoTargetAppName, const std::string& placement);
    static void LevelStart(int level, const std::string& context);
    static void LevelComplete(int level, const std::string& context);
    static void LevelFail(int level, const std::string& context);
    static void StageStart(int level, int stage, const std::string& context);
    static void StageComplete(int level, int stage, const std::string& context);
    static void StageFail(int level, int stage, const std::string& context);
    static void SoftIncome(int amount, int total, const std::string& place);
    static void SoftOutcome(int amount, int total, const std::string& place);
    static void HardIncome(int amount, int total, const std::string& place);
    static void HardOutcome(int amount, int total, const std::string& place);
    static void NoAds();
    static void DisableNoAds();
    static void ShowBanner();
    static void HideBanner();
    static void StopBannerAutoRefresh();
    static void StartBannerAutoRefresh();
    static bool ShowInterstitial(const std::string& placement);
    static bool ShowInterstitial(const std::string& placement, std::function<void()> onInterstitialCallback);
    static bool InterstitialAvailable(const std::string& placement);
    static bool RewardedAvailable(const std::string& placement);
    static void RewardedButtonActive(const std::string& placement);
    static void ShowRewarded(const std::string& placement, std::function<void(bool)> onRewardedCallback);
    // The publisher server's Unix time, -1 when it cannot be had. Waits on the calling thread: a
    // frame that calls it stalls until the server answers, for the full 3 s when it does not.
    static int GetServerTime();
    static void ShowRatePopup();
    static void ShowGDPRPopup();
    static void ProgressionStart(const std::string& world, const std::string& stage, int seq);
    static void ProgressionCompleted(const std::string& world, const std::string& stage, int seq, int duration);
    static void ProgressionFailed(const std::string& world, const std::string& stage, int seq);
    static void LogGameLoadTime();
    static void CrashlyticsCustomKey(const std::string& key, const std::string& value);
    static void LogException(const std::string& exception, const std::string& stackTrace);
};
