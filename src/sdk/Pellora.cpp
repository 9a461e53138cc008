/*
 * Turns the game's static calls into calls on the SDK manager, the ads class, the GDPR manager and
 * the debug logger, passing arguments and results through unchanged. The two SendEvent overloads
 * are the ones with a decision in them: both test a remote setting first and drop the event while
 * custom events are switched off. The banner refresh calls, the GDPR popup and LogException bypass
 * the manager and go straight to the class that does the work.
 */
#include "sdk/Pellora.h"

#include "sdk/GdprManager.h"
#include "sdk/PelloraAds.h"
#include "sdk/PelloraDebug.h"

namespace {
// Read again at each call instead of being cached, so a remote configuration that arrives later
// applies to the next event.
bool CustomEventsDisabled() { return PelloraRemoteConfig::gameInternalSettings.events_disable_custom; }
}  // namespace

void Pellora::Init() { PelloraManager::Init(); }

void Pellora::SendEvent(const std::string& eventName, const std::string& context) {
    // A dropped event gives the caller no sign. The level, stage, progression, currency and promo
    // calls below do not test this switch, so turning custom events off leaves them reporting.
    if (!CustomEventsDisabled()) PelloraManager::SendEvent(eventName, context);
}
void Pellora::SendEvent(const std::string& eventName, int level, int stage, const std::string& context) {
    if (!CustomEventsDisabled()) PelloraManager::SendEvent(eventName, level, stage, context);
}
void Pellora::SendEventPromoShow(const std::string& a, const std::string& p) {
    PelloraManager::SendEventPromoShow(a, p);
}
void Pellora::SendEventPromoClick(const std::string& a, const std::string& p) {
    PelloraManager::SendEventPromoClick(a, p);
}
void Pellora::LevelStart(int level, const std::string& c) { PelloraManager::LevelStart(level, c); }
void Pellora::LevelComplete(int level, const std::string& c) { PelloraManager::LevelComplete(level, c); }
void Pellora::LevelFail(int level, const std::string& c) { PelloraManager::LevelFail(level, c); }
void Pellora::StageStart(int l, int s, const std::string& c) { PelloraManager::StageStart(l, s, c); }
void Pellora::StageComplete(int l, int s, const std::string& c) { PelloraManager::StageComplete(l, s, c); }
void Pellora::StageFail(int l, int s, const std::string& c) { PelloraManager::StageFail(l, s, c); }
void Pellora::SoftIncome(int a, int t, const std::string& p) { PelloraManager::SoftIncome(a, t, p); }
void Pellora::SoftOutcome(int a, int t, const std::string& p) { PelloraManager::SoftOutcome(a, t, p); }
void Pellora::HardIncome(int a, int t, const std::string& p) { PelloraManager::HardIncome(a, t, p); }
void Pellora::HardOutcome(int a, int t, const std::string& p) { PelloraManager::HardOutcome(a, t, p); }
void Pellora::NoAds() { PelloraManager::NoAds(); }
void Pellora::DisableNoAds() { PelloraManager::DisableNoAds(); }
void Pellora::ShowBanner() { PelloraManager::ShowBanner(); }
void Pellora::HideBanner() { PelloraManager::HideBanner(); }
// The refresh pair talks to the ads class directly, because refreshing concerns a banner that is
// already on screen and involves no manager call.
void Pellora::StopBannerAutoRefresh() { PelloraAds::StopBannerAutoRefresh(); }
void Pellora::StartBannerAutoRefresh() { PelloraAds::StartBannerAutoRefresh(); }
bool Pellora::ShowInterstitial(const std::string& p) { return PelloraManager::ShowInterstitial(p); }
bool Pellora::ShowInterstitial(const std::string& p, std::function<void()> cb) {
    // The callback is a by-value parameter, so moving it on hands over its captured state without
    // a second copy. ShowRewarded does the same.
    return PelloraManager::ShowInterstitial(p, std::move(cb));
}
bool Pellora::InterstitialAvailable(const std::string& p) { return PelloraManager::InterstitialAvailable(p); }
bool Pellora::RewardedAvailable(const std::string& p) { return PelloraManager::RewardedAvailable(p); }
void Pellora::RewardedButtonActive(const std::string& p) { PelloraManager::RewardedButtonActive(p); }
void Pellora::ShowRewarded(const std::string& p, std::function<void(bool)> cb) {
    PelloraManager::ShowRewarded(p, std::move(cb));
}
int Pellora::GetServerTime() { return PelloraManager::GetServerTime(); }
void Pellora::ShowRatePopup() { PelloraManager::ShowRatePopup(); }
void Pellora::ShowGDPRPopup() { GdprManager::ShowPopup(); }
void Pellora::ProgressionStart(const std::string& w, const std::string& s, int q) {
    PelloraManager::ProgressionStart(w, s, q);
}
void Pellora::ProgressionCompleted(const std::string& w, const std::string& s, int q, int d) {
    PelloraManager::ProgressionCompleted(w, s, q, d);
}
void Pellora::ProgressionFailed(const std::string& w, const std::string& s, int q) {
    PelloraManager::ProgressionFailed(w, s, q);
}
void Pellora::LogGameLoadTime() { PelloraManager::LogGameLoadTime(); }
void Pellora::CrashlyticsCustomKey(const std::string& k, const std::string& v) {
    PelloraManager::CrashlyticsCustomKey(k, v);
}
void Pellora::LogException(const std::string& exception, const std::string& stackTrace) {
    // Marks the entry with the Exception level, so a failure the game caught and reported itself
    // enters the logger's callback with its text and stack trace as separate arguments.
    PelloraDebug::LogCallback(exception, stackTrace, engine::LogLevel::Exception);
}
