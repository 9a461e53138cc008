#include "sdk/PelloraAds.h"

// No ad controller yet: nothing is ever loaded, so every request is a "no ad" answer and the
// game's callback runs at once.
void PelloraAds::Init() {}
void PelloraAds::InitInterstitial() {}
bool PelloraAds::ShowInterstitial(const std::string&, std::function<void()> cb) {
    if (cb) cb();
    return false;
}
bool PelloraAds::InterstitialAvailable(const std::string&) { return false; }
bool PelloraAds::RewardedAvailable(const std::string&) { return false; }
void PelloraAds::ShowRewarded(const std::string&, std::function<void(bool)> cb) {
    if (cb) cb(false);
}
void PelloraAds::ShowBanner() {}
void PelloraAds::HideBanner() {}
void PelloraAds::InitBanner() {}
void PelloraAds::StopBannerAutoRefresh() {}
void PelloraAds::StartBannerAutoRefresh() {}
void PelloraAds::LoadRevenueData() {}
