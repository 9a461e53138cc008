// Full-screen and banner ads. Until the ad controller is built this answers "no ad" for every
// request, so each game callback still runs exactly once and at once.
#pragma once
#include <functional>
#include <string>

class PelloraAds {
public:
    static void Init();
    static void InitInterstitial();
    static bool ShowInterstitial(const std::string& placement, std::function<void()> onCloseInterstitialCallback);
    static bool InterstitialAvailable(const std::string& placement);
    static bool RewardedAvailable(const std::string& placement);
    static void ShowRewarded(const std::string& placement, std::function<void(bool)> onRewardedCallback);
    static void ShowBanner();
    static void HideBanner();
    static void InitBanner();
    static void StopBannerAutoRefresh();
    static void StartBannerAutoRefresh();
    static void LoadRevenueData();
};
