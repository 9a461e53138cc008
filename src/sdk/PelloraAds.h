// Interstitial, rewarded and banner ads through the ad-mediation SDK: initialisation (with the
// optional pre-bidding SDK), the load loops with their growing retry delay, the show decision
// (start grace period, gaps, per-placement switches), the game's callbacks, the bottom banner
// and the revenue reports. All state is static; the routines run on the persistent "[Ads]".
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/routine/Routine.h"
#include "sdk/ads/AdMediationSdk.h"

class PelloraAds : public engine::Component {
    ENGINE_COMPONENT(PelloraAds)
public:
    // ---- full-screen state ----
    static engine::Ref<PelloraAds> adsInstance;
    static bool adsSdkInitialized;
    static bool interstitialInit;
    static bool interstitialFetching, interstitialFetched;
    static bool rewardedFetching, rewardedFetched, rewardedShowing;
    static bool rewarded;
    static bool _skipStartInterstitialAds;
    static float gameStartTime;
    static float timeSinceLastInterstitial;
    static float timeSinceLastRewarded;
    static int interstitalCounter;
    static std::optional<std::vector<int>> betweenInterstitialArray;
    static float interstitialFetchCount, rewardedFetchCount;
    static float fetchInterstitialDelay, fetchRewardDelay;
    static const float timeBetweenFetch;
    static std::function<void()> CloseInterstitialCallback;
    static std::function<void(bool)> ShowRewardedCallback;
    static std::string interstitial_placement, rewarded_placement;
    static std::string _interstitialAdUnits, _rewardedVideoAdUnits;
    static bool _isAmazonEnabled;

    // ---- banner state ----
    static bool bannerInit, bannerInitialized, bannerShowing, showBannerWhenReady;
    static std::string _bannerAdUnits;

    // ---- revenue state ----
    static int _counterForAdsRevenue;
    static double _sumAdsRewarded;
    static int watchedAdsCounter;

    // ---- full-screen operations ----
    static void Init();
    static void InitInterstitial();
    static void InitRewarded();
    static bool InterstitialReady();
    static bool InterstitialAvailable(const std::string& placement);
    static bool ShowInterstitial(const std::string& placement, std::function<void()> onCloseInterstitialCallback);
    static bool RewardedAvailable(const std::string& placement);
    static void ShowRewarded(const std::string& placement, std::function<void(bool)> onRewardedCallback);
    static void FetchInterstitial();
    static void FetchRewarded();
    static bool ShouldShowinterstitial(const std::string& placement);
    static bool DontShowAdsByPlacement(const std::string& placement);
    static bool CheckingInterstitalTimeIntervals();
    static float TimeAfterStart();
    static float BetweenInterstitials(int n, float fallback);

    // ---- banner operations ----
    static void InitializeBanner();
    static void CreateBannerAd();
    static void ShowBanner();
    static void HideBanner();
    static void StopBannerAutoRefresh();
    static void StartBannerAutoRefresh();
    static bool IsBannerEnabled();
    static void SendBannerRemoteDisabledEvent();

    // ---- revenue ----
    static void SendAdInfoAdjust(const sdk::AdInfo& adInfo);
    static void LogAggregatedAdRevenue(const sdk::AdInfo& adInfo);
    static void SaveRevenueData();
    static void LoadRevenueData();
    static void SendNetworkSdkInfo();
    // The new value of the watched-ads counter the placement counts towards, or none.
    static std::optional<int> CountWatchedAds(const std::string& placement);

    // ---- event contexts (valid JSON whatever the ad SDK's strings hold) ----
    static std::string AdInfoContext(const std::string& placement, const sdk::AdInfo& adInfo);
    static std::string LoadedAdContext(const sdk::AdInfo& adInfo);
    static std::string BannerContext(const sdk::AdInfo& adInfo, const char* sixthMemberName);
    static std::string InterstitialErrorContext(const sdk::AdErrorInfo& error);
    static std::string RewardedErrorContext(const sdk::AdErrorInfo& error);
    static std::string WaterfallContext(const sdk::WaterfallInfo& waterfall);
    static void SendWaterfallInfo(const std::string& eventName, const sdk::WaterfallInfo& waterfall);
    static void SendWaterfallErrorInfo(const std::string& eventName, const sdk::AdErrorInfo& error);
    // revenue × 100 × 1000 as text with a dot, whatever the process locale.
    static std::string RevenueCpmText(double revenue);

    // Back to the state of a fresh process (tests; the game never calls it).
    static void ResetForTests();

private:
    static engine::Routine InitRoutine();
    static engine::Routine InterstitialLoadLoop();
    static engine::Routine RewardedLoadLoop();
    static engine::Routine BannerRoutine();
    static void StartInterstitialLoadLoop();
    static void StartRewardedLoadLoop();
    static void RegisterInterstitialCallbacks();
    static void RegisterRewardedCallbacks();
    static void RegisterBannerCallbacks();
    static void FullScreenRevenuePaid(const char* eventName, const std::string& placement, const sdk::AdInfo& adInfo);
};
