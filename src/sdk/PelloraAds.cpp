/*
 * Drives interstitial, rewarded and banner ads through the mediation SDK, from loading to revenue
 * reporting. Init creates a persistent object whose routine waits for the remote configuration,
 * starts the SDK, and then registers callbacks and starts a load loop for each enabled full-screen
 * format. Static flags link the parts: loops and fetches test them, show calls and SDK callbacks
 * change them, and a closed or failed ad starts the loop again. The game's callback waits in a
 * static slot until the ad closes or fails to display. Timing rules decide when an interstitial
 * may open.
 */
#include "sdk/PelloraAds.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/prefs/Prefs.h"
#include "engine/time/Time.h"
#include "sdk/JsonMembers.h"
#include "sdk/PelloraManager.h"
#include "sdk/PelloraRemoteConfig.h"
#include "sdk/SdkSettings.h"
#include "sdk/attribution/AttributionSdk.h"

using engine::Log;
using engine::Prefs;
using sdk::AdErrorInfo;
using sdk::AdFormat;
using sdk::AdInfo;
using sdk::AdMediationSdk;

engine::Ref<PelloraAds> PelloraAds::adsInstance;
bool PelloraAds::adsSdkInitialized = false;
bool PelloraAds::interstitialInit = false;
// Fetching means a request is in flight, fetched means a loaded ad is waiting. The loaded and
// loadFailed callbacks clear the first and set the second to the result, and a show clears
// fetched.
bool PelloraAds::interstitialFetching = false;
bool PelloraAds::interstitialFetched = false;
bool PelloraAds::rewardedFetching = false;
bool PelloraAds::rewardedFetched = false;
bool PelloraAds::rewardedShowing = false;
bool PelloraAds::rewarded = false;
// Selects the timing rule for interstitials: false applies the wait after the start, true applies
// the intervals between ads. It turns true with the first interstitial shown, or earlier through a
// rewarded ad.
bool PelloraAds::_skipStartInterstitialAds = false;
float PelloraAds::gameStartTime = 0.f;
// Despite the name this holds a moment in engine time, not a duration. Elapsed time is Now() minus
// this value, and the same goes for timeSinceLastRewarded.
float PelloraAds::timeSinceLastInterstitial = 0.f;
float PelloraAds::timeSinceLastRewarded = 0.f;
int PelloraAds::interstitalCounter = 0;
std::optional<std::vector<int>> PelloraAds::betweenInterstitialArray;
// Counts the requests made since the last successful load. The load loop derives its delay from
// it.
float PelloraAds::interstitialFetchCount = 0.f;
float PelloraAds::rewardedFetchCount = 0.f;
float PelloraAds::fetchInterstitialDelay = 0.f;
float PelloraAds::fetchRewardDelay = 0.f;
// The ceiling in seconds for the delay between two load attempts.
const float PelloraAds::timeBetweenFetch = 35.f;
std::function<void()> PelloraAds::CloseInterstitialCallback;
std::function<void(bool)> PelloraAds::ShowRewardedCallback;
std::string PelloraAds::interstitial_placement;
std::string PelloraAds::rewarded_placement;
std::string PelloraAds::_interstitialAdUnits;
std::string PelloraAds::_rewardedVideoAdUnits;
bool PelloraAds::_isAmazonEnabled = false;
bool PelloraAds::bannerInit = false;
bool PelloraAds::bannerInitialized = false;
bool PelloraAds::bannerShowing = false;
// Remembers a ShowBanner call made before the banner exists. CreateBannerAd consumes it.
bool PelloraAds::showBannerWhenReady = false;
std::string PelloraAds::_bannerAdUnits;
int PelloraAds::_counterForAdsRevenue = 0;
double PelloraAds::_sumAdsRewarded = 0.0;
int PelloraAds::watchedAdsCounter = 0;

namespace {

AdMediationSdk* Mediation() { return AdMediationSdk::Current(); }
// The flag set by the SDK's callback and the SDK's own answer must both be true. Testing the
// pointer in between lets later code in the same condition use Mediation() without a null check.
bool MediationReady() { return PelloraAds::adsSdkInitialized && Mediation() && Mediation()->IsInitialized(); }
// Gives 0 when no engine is running, so the time rules can be evaluated without one.
float Now() { return engine::Engine::HasCurrent() ? engine::Time::time() : 0.f; }
const char* const kMediationNetworkName = "ad-mediation";

// A string member's value for contexts built by concatenation: quoted and escaped, so a name
// holding quotes or backslashes still gives valid JSON.
std::string Q(const std::string& s) { return sdk::JsonQuote(s); }

// Hands a stored callback to the caller and clears it first, so a callback that starts another
// ad (or throws) can never be called a second time.
template <class F>
F Take(F& slot) {
    F f = std::move(slot);
    // A moved-from std::function is left in an unspecified state, so the slot has to be emptied
    // explicitly.
    slot = nullptr;
    return f;
}

void Guarded(const char* what, const std::function<void()>& fn) {
    // Game callbacks run in the middle of ad handling and often inside an SDK callback. An
    // exception is logged and ends here, so it cannot unwind into the SDK or skip the caller's
    // remaining steps.
    try {
        fn();
    } catch (const std::exception& e) {
        Log::Error("[Pellora] {} callback failed: {}", what, e.what());
    } catch (...) {
        Log::Error("[Pellora] {} callback failed", what);
    }
}

// Flushed only when it changes: the store's flush syncs to disk, which a frame that opens an
// ad should not pay for every time.
void SetFirstInstallation() {
    // The stored 1 is what makes TimeAfterStart stop using the longer or shorter wait meant for a
    // first run.
    if (Prefs::GetInt("firstInstallation", 0) == 1) return;
    Prefs::SetInt("firstInstallation", 1);
    Prefs::Save();
}

bool ContainsIgnoreCase(const std::string& text, const char* needle) {
    std::string a = text, b = needle;
    // The parameter is an unsigned char because std::tolower has undefined behaviour for negative
    // values, which bytes above 127 would give where char is signed.
    auto lower = [](unsigned char c) { return static_cast<char>(std::tolower(c)); };
    std::transform(a.begin(), a.end(), a.begin(), lower);
    std::transform(b.begin(), b.end(), b.begin(), lower);
    return a.find(b) != std::string::npos;
}

// Shortest text that reads back as the same double; always with a dot.
std::string DoubleText(double v) {
    char buf[64];
    // std::to_chars ignores the locale, so LoadRevenueData can read the text back on a device that
    // writes decimal commas. The shortest form of a double takes at most 24 characters, well
    // within the buffer.
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

}  // namespace

void PelloraAds::ResetForTests() {
    // The object goes first, while the reference to it still exists. Waiting callbacks are then
    // dropped without being called, unlike in normal operation, where a pending request gets an
    // answer.
    if (auto* a = adsInstance.Get(); a && engine::Engine::HasCurrent()) engine::DestroyImmediate(a->gameObject());
    adsInstance.Reset();
    adsSdkInitialized = interstitialInit = false;
    interstitialFetching = interstitialFetched = false;
    rewardedFetching = rewardedFetched = rewardedShowing = rewarded = false;
    _skipStartInterstitialAds = false;
    gameStartTime = timeSinceLastInterstitial = timeSinceLastRewarded = 0.f;
    interstitalCounter = 0;
    betweenInterstitialArray.reset();
    interstitialFetchCount = rewardedFetchCount = 0.f;
    fetchInterstitialDelay = fetchRewardDelay = 0.f;
    CloseInterstitialCallback = nullptr;
    ShowRewardedCallback = nullptr;
    interstitial_placement.clear();
    rewarded_placement.clear();
    _interstitialAdUnits.clear();
    _rewardedVideoAdUnits.clear();
    _isAmazonEnabled = false;
    bannerInit = bannerInitialized = bannerShowing = showBannerWhenReady = false;
    _bannerAdUnits.clear();
    _counterForAdsRevenue = 0;
    _sumAdsRewarded = 0.0;
    watchedAdsCounter = 0;
}

// ---- initialisation ----

void PelloraAds::Init() {
    // A second call returns at once, so there is one ads object and one initialisation routine.
    if (adsInstance || !engine::Engine::HasCurrent()) return;
    engine::GameObject* go = engine::GameObject::Create("[Ads]");
    engine::DontDestroyOnLoad(go);
    adsInstance = go->AddComponent<PelloraAds>();
    float now = Now();
    // All three moments start equal, so the intervals count from here until a first ad has been
    // shown.
    gameStartTime = timeSinceLastInterstitial = timeSinceLastRewarded = now;
    adsInstance->StartRoutine(InitRoutine());
}

engine::Routine PelloraAds::InitRoutine() {
    // The ad unit ids and the switches below come from the remote configuration, so reading them
    // earlier would give their unset values.
    co_await engine::WaitUntil([] { return PelloraRemoteConfig::initialized; });
    const PelloraAdsInternals& units = PelloraRemoteConfig::adsInternalSettings;
    _bannerAdUnits = units.banner_id;
    _interstitialAdUnits = units.interstitial_id;
    _rewardedVideoAdUnits = units.rewarded_id;
    if (!units.amazon_app_id.empty()) {
        _isAmazonEnabled = true;
        if (auto* pb = sdk::PreBiddingSdk::Current()) pb->Initialize(units.amazon_app_id);
        PelloraManager::SendEventAfterInit("amazon_init", "");
    }
    AdMediationSdk* m = Mediation();
    if (!m) {
        // No ad-mediation SDK in this build: ads stay uninitialised and every request is "no ad".
        Log::Warning("[Pellora] no ad-mediation SDK; ads are off");
        co_return;
    }
    // Registered before InitializeSdk, so a completion reported during that call is not missed.
    // The routine then waits until MediationReady sees the flag.
    m->SetInitializedCallback([] { adsSdkInitialized = true; });
    m->SetSdkKey(sdk::SdkSettings::Current().adSdkKey);
    m->InitializeSdk();
    m->SetVerboseLogging(false);
    co_await engine::WaitUntil([] { return MediationReady(); });
    PelloraManager::CrashlyticsCustomKey("applovin_init", "");
    // The SDK may be ready before the manager. The noAds state and the events that follow belong
    // to the manager, so this wait must stay ahead of them.
    co_await engine::WaitUntil([] { return PelloraManager::initialized; });
    if (PelloraRemoteConfig::mediation_debugger) m->ShowMediationDebugger();
    SendNetworkSdkInfo();
    const PelloraGameInternals& in = PelloraRemoteConfig::gameInternalSettings;
    if (in.interstitial_enabled && !PelloraManager::noAds) InitInterstitial();
    if (in.rewarded_enabled) InitRewarded();
    // The else branch is also reached when the player has no ads. SendBannerRemoteDisabledEvent
    // tests the setting again, so that case does not get reported as a remote switch-off.
    if (IsBannerEnabled() && !PelloraManager::noAds)
        InitializeBanner();
    else
        SendBannerRemoteDisabledEvent();
    // Copied at the end of the routine. Until then BetweenInterstitials works with its fallback
    // value.
    betweenInterstitialArray = PelloraRemoteConfig::adsConfig.between_interstitial_array;
}

namespace {
// With a pre-bid slot the load loop starts once the bid has answered (its response or its error
// travels to the ad unit as a local extra); without one at once.
void PreBidThenLoad(AdFormat format, const std::string& slot, const std::string* adUnit, const char* loadedEvent,
                    const char* errorEvent, void (*startLoadLoop)()) {
    sdk::PreBiddingSdk* pb = sdk::PreBiddingSdk::Current();
    // All three are needed for a bid: the feature switched on, a slot for this format and a
    // pre-bidding SDK. If one is missing, loading starts without waiting.
    if (!PelloraAds::_isAmazonEnabled || slot.empty() || !pb) {
        startLoadLoop();
        return;
    }
    // The answer comes after this function has returned, so the lambdas copy their values. The ad
    // unit is copied as a pointer, so it must refer to a string that lives on; both callers pass a
    // static member. Either answer starts the loop, so a failed bid delays loading but does not
    // prevent it.
    pb->LoadVideoAd(
        320, 480, slot, kMediationNetworkName,
        [=](const std::string& response) {
            PelloraManager::SendEventAfterInit(loadedEvent, "");
            if (auto* m = Mediation()) m->SetLocalExtraParameter(format, *adUnit, "amazon_ad_response", response);
            startLoadLoop();
        },
        [=](int code, const std::string& message, const std::string& error) {
            PelloraManager::SendEventAfterInit(errorEvent, std::to_string(code) + ": " + message);
            if (auto* m = Mediation()) m->SetLocalExtraParameter(format, *adUnit, "amazon_ad_error", error);
            startLoadLoop();
        });
}
}  // namespace

void PelloraAds::InitInterstitial() {
    // Before the ads object exists the initialisation routine registers them itself.
    if (interstitialInit || !adsInstance || !Mediation()) return;
    // Set before the bid is requested, so a second call cannot register the callbacks again or
    // start a second loop while the answer is pending.
    interstitialInit = true;
    RegisterInterstitialCallbacks();
    PreBidThenLoad(AdFormat::Interstitial, PelloraRemoteConfig::adsInternalSettings.amazon_interstital_id,
                   &_interstitialAdUnits, "amazon_int_loaded", "amazon_int_error", &StartInterstitialLoadLoop);
}

void PelloraAds::InitRewarded() {
    if (!adsInstance || !Mediation()) return;
    RegisterRewardedCallbacks();
    PreBidThenLoad(AdFormat::Rewarded, PelloraRemoteConfig::adsInternalSettings.amazon_rewarded_id,
                   &_rewardedVideoAdUnits, "amazon_rew_loaded", "amazon_rew_error", &StartRewardedLoadLoop);
}

// ---- load loops ----

void PelloraAds::StartInterstitialLoadLoop() {
    if (PelloraAds* a = adsInstance.Get()) a->StartRoutine(InterstitialLoadLoop());
}
void PelloraAds::StartRewardedLoadLoop() {
    if (PelloraAds* a = adsInstance.Get()) a->StartRoutine(RewardedLoadLoop());
}

engine::Routine PelloraAds::InterstitialLoadLoop() {
    while (!interstitialFetched) {
        // The delay grows by five seconds per request: 0 for the first, then 5, 10 and so on.
        // After seven requests it reaches 35 and is no longer recalculated. A pass that finds a
        // request in flight does not raise the count, because FetchInterstitial returns before
        // counting.
        if (fetchInterstitialDelay < timeBetweenFetch) fetchInterstitialDelay = interstitialFetchCount * 5.f;
        co_await engine::WaitRealSeconds(fetchInterstitialDelay);
        FetchInterstitial();
    }
}

engine::Routine PelloraAds::RewardedLoadLoop() {
    while (!rewardedFetched) {
        if (fetchRewardDelay < timeBetweenFetch) fetchRewardDelay = rewardedFetchCount * 5.f;
        co_await engine::WaitRealSeconds(fetchRewardDelay);
        FetchRewarded();
    }
}

void PelloraAds::FetchInterstitial() {
    AdMediationSdk* m = Mediation();
    // The loop can wake while a request is running or after an ad has loaded. Both cases return
    // here, so one ad is not requested twice.
    if (!m || _interstitialAdUnits.empty() || interstitialFetched || interstitialFetching) return;
    interstitialFetching = true;
    interstitialFetchCount += 1.f;
    m->LoadAd(AdFormat::Interstitial, _interstitialAdUnits);
    PelloraManager::SendAdEvent("int_fetch", "", "", true);
}

void PelloraAds::FetchRewarded() {
    AdMediationSdk* m = Mediation();
    // Unlike the interstitial fetch, this one also refuses while a rewarded ad is on screen, so
    // that ad has to be marked finished before a new request can go out.
    if (!m || _rewardedVideoAdUnits.empty() || rewardedFetched || rewardedFetching || rewardedShowing) return;
    rewardedFetching = true;
    rewardedFetchCount += 1.f;
    PelloraManager::SendAdEvent("rew_fetch", "", "", true);
    m->LoadAd(AdFormat::Rewarded, _rewardedVideoAdUnits);
}

// ---- show decision ----

bool PelloraAds::DontShowAdsByPlacement(const std::string& placement) {
    // Without a list nothing is blocked, and a placement missing from the list is allowed. The
    // first matching entry decides, and the comparison is exact: "on" permits ads, while "off",
    // "On" or an empty status blocks them.
    const auto& list = PelloraRemoteConfig::adsPlacmentSettings;
    if (!list) return false;
    for (const PelloraAdsPlacments& p : *list)
        if (p.placement == placement) return p.status != "on";
    return false;
}

float PelloraAds::TimeAfterStart() {
    const PelloraAdsConfig& c = PelloraRemoteConfig::adsConfig;
    // The first-run wait applies until an ad has set the stored flag, and only when it is
    // positive. With after_first_start 120 and after_start 30, a new install waits 120 seconds and
    // later sessions wait 30.
    if (Prefs::GetInt("firstInstallation", 0) == 0 && c.after_first_start > 0)
        return static_cast<float>(c.after_first_start);
    return static_cast<float>(c.after_start);
}

float PelloraAds::BetweenInterstitials(int n, float fallback) {
    // n counts from one, hence the index n - 1. With the list {60, 40} the wait is 60 after the
    // first interstitial, 40 after the second, and the fallback from the third on. An n of 0 also
    // takes the fallback, which happens when a rewarded ad ended the start wait before any
    // interstitial.
    if (betweenInterstitialArray && n >= 1 && static_cast<int>(betweenInterstitialArray->size()) >= n)
        return static_cast<float>((*betweenInterstitialArray)[n - 1]);
    return fallback;
}

bool PelloraAds::CheckingInterstitalTimeIntervals() {
    float now = Now();
    const PelloraAdsConfig& c = PelloraRemoteConfig::adsConfig;
    // Before the first ad, time since the start is what counts: started at 10 with a wait of 90,
    // an interstitial is allowed from 100 on. Afterwards both the gap since the last interstitial
    // and the gap since the last rewarded ad must have passed, so the later of the two limits
    // decides.
    if (!_skipStartInterstitialAds) return now - gameStartTime >= TimeAfterStart();
    return now - timeSinceLastInterstitial >=
               BetweenInterstitials(interstitalCounter, static_cast<float>(c.between_interstitial)) &&
           now - timeSinceLastRewarded >= static_cast<float>(c.after_rewarded);
}

bool PelloraAds::ShouldShowinterstitial(const std::string& placement) {
    if (!MediationReady() || interstitialFetching || DontShowAdsByPlacement(placement)) return false;
    return CheckingInterstitalTimeIntervals();
}

bool PelloraAds::InterstitialReady() {
    return MediationReady() && Mediation()->IsAdReady(AdFormat::Interstitial, _interstitialAdUnits);
}

bool PelloraAds::InterstitialAvailable(const std::string& placement) {
    // An empty placement is replaced by a fixed name, so the placement list can also switch off
    // calls made without one.
    return adsSdkInitialized && ShouldShowinterstitial(placement.empty() ? "int_placement_empty" : placement) &&
           InterstitialReady();
}

bool PelloraAds::RewardedAvailable(const std::string& placement) {
    if (!MediationReady() || rewardedFetching) return false;
    if (DontShowAdsByPlacement(placement.empty() ? "rew_placement_empty" : placement)) return false;
    return Mediation()->IsAdReady(AdFormat::Rewarded, _rewardedVideoAdUnits);
}

// ---- show ----

bool PelloraAds::ShowInterstitial(const std::string& placementIn, std::function<void()> cb) {
    // A refusal still runs the callback, and does so before the method returns. The game can
    // therefore put its next step in the callback whether or not an ad opens, and must not repeat
    // that step when the result is false.
    auto refuse = [&cb] {
        if (cb) Guarded("interstitial", cb);
        return false;
    };
    if (!MediationReady() || PelloraManager::noAds || PelloraRemoteConfig::adsConfig.disable_interstitial)
        return refuse();
    std::string placement = placementIn.empty() ? "int_placement_empty" : placementIn;
    if (!ShouldShowinterstitial(placement)) return refuse();
    if (!InterstitialReady()) {
        // Reported only after the switches, the placement and the intervals have allowed an ad, so
        // the event marks a real lack of a loaded ad and not a request made too early.
        PelloraManager::SendAdEvent("int_nofill", placement, placement, true);
        return refuse();
    }
    // A callback still waiting from an ad whose close never came is answered now, so no
    // request is left without its one call.
    if (auto old = Take(CloseInterstitialCallback)) Guarded("interstitial", old);
    // Callback and placement are stored before ShowAd, because the SDK callbacks read both and
    // could run during that call.
    CloseInterstitialCallback = std::move(cb);
    interstitial_placement = placement;
    PelloraManager::SendAdEvent("int_start", placement, placement, false);
    _skipStartInterstitialAds = true;
    SetFirstInstallation();
    interstitialFetched = false;
    Mediation()->ShowAd(AdFormat::Interstitial, _interstitialAdUnits, placement);
    // A provisional moment. The displayed and hidden callbacks set it again, so once the ad has
    // closed the interval runs from the closing.
    timeSinceLastInterstitial = Now();
    // Raised after the show, so the next check asks for the wait that follows this ad: 1 after the
    // first one.
    ++interstitalCounter;
    return true;
}

void PelloraAds::ShowRewarded(const std::string& placementIn, std::function<void(bool)> cb) {
    std::string placement = placementIn.empty() ? "rew_placement_empty" : placementIn;
    if (adsSdkInitialized && RewardedAvailable(placement)) {
        // An earlier request that was never answered gets false now, before its slot is reused.
        if (auto old = Take(ShowRewardedCallback)) Guarded("rewarded", [&] { old(false); });
        rewarded_placement = placement;
        // Blocks FetchRewarded while the ad is open. The hidden and displayFailed callbacks clear
        // it.
        rewardedShowing = true;
        PelloraManager::SendAdEvent("rew_start", placement, placement, false);
        ShowRewardedCallback = std::move(cb);
        rewardedFetched = false;
        // Cleared before the show, so a reward earned in an earlier ad cannot count for this one.
        rewarded = false;
        Mediation()->ShowAd(AdFormat::Rewarded, _rewardedVideoAdUnits, placement);
        timeSinceLastRewarded = Now();
        return;
    }
    // A refusal answers false before returning, which the game sees as an ad watched without a
    // reward.
    if (cb) Guarded("rewarded", [&] { cb(false); });
}

// ---- SDK callbacks ----

void PelloraAds::RegisterInterstitialCallbacks() {
    sdk::FullScreenAdCallbacks c;
    c.loaded = [](const std::string&, const AdInfo& info) {
        // A successful load ends the series of attempts, so the count the next delay is based on
        // starts from zero.
        interstitialFetchCount = 0.f;
        interstitialFetching = false;
        interstitialFetched = true;
        PelloraManager::SendAdEvent("int_loaded", "", info.networkName, info.networkPlacement, info.revenue,
                                    LoadedAdContext(info), false);
        SendWaterfallInfo("waterfall_info_int_loaded", info.waterfallInfo);
    };
    c.loadFailed = [](const std::string&, const AdErrorInfo& error) {
        interstitialFetching = false;
        interstitialFetched = false;
        interstitial_placement.clear();
        PelloraManager::SendAdEvent("int_not_loaded", "", InterstitialErrorContext(error), false);
        SendWaterfallErrorInfo("waterfall_info_int_not_loaded", error);
    };
    c.displayFailed = [](const std::string&, const AdErrorInfo&, const AdInfo&) {
        // The callback is taken out first but run last. By then the flags are reset and loading
        // has restarted, so a callback that asks for another ad meets consistent state. The hidden
        // callback keeps the same order.
        auto cb = Take(CloseInterstitialCallback);
        interstitialFetching = false;
        interstitialFetched = false;
        StartInterstitialLoadLoop();
        if (cb) Guarded("interstitial", cb);
    };
    c.displayed = [](const std::string&, const AdInfo& info) {
        timeSinceLastInterstitial = Now();
        PelloraManager::SendAdEvent("int_shown", interstitial_placement, info.networkName, info.networkPlacement,
                                    info.revenue, interstitial_placement, false);
    };
    c.hidden = [](const std::string&, const AdInfo& info) {
        auto cb = Take(CloseInterstitialCallback);
        timeSinceLastInterstitial = Now();
        // Cleared before the loop starts, since a loop that finds interstitialFetched set ends
        // without requesting anything.
        interstitialFetching = false;
        interstitialFetched = false;
        StartInterstitialLoadLoop();
        PelloraManager::SendAdEvent("int_closed", interstitial_placement, AdInfoContext(interstitial_placement, info),
                                    false);
        if (cb) Guarded("interstitial", cb);
    };
    c.clicked = [](const std::string&, const AdInfo& info) {
        PelloraManager::SendAdEvent("int_clicked", interstitial_placement, AdInfoContext(interstitial_placement, info),
                                    false);
    };
    c.revenuePaid = [](const std::string&, const AdInfo& info) {
        FullScreenRevenuePaid("int_paid", interstitial_placement, info);
    };
    Mediation()->SetCallbacks(AdFormat::Interstitial, std::move(c));
}

void PelloraAds::RegisterRewardedCallbacks() {
    sdk::FullScreenAdCallbacks c;
    c.loaded = [](const std::string&, const AdInfo& info) {
        rewardedFetching = false;
        rewardedFetched = true;
        rewardedFetchCount = 0.f;
        PelloraManager::SendAdEvent("rew_loaded", "", info.networkName, info.networkPlacement, info.revenue,
                                    LoadedAdContext(info), false);
        SendWaterfallInfo("waterfall_info_rew_loaded", info.waterfallInfo);
    };
    c.loadFailed = [](const std::string&, const AdErrorInfo& error) {
        rewardedFetching = false;
        rewardedFetched = false;
        rewarded_placement.clear();
        PelloraManager::SendAdEvent("rew_not_loaded", "", RewardedErrorContext(error), false);
        SendWaterfallErrorInfo("waterfall_info_rew_not_loaded", error);
    };
    c.displayFailed = [](const std::string&, const AdErrorInfo&, const AdInfo&) {
        auto cb = Take(ShowRewardedCallback);
        rewardedFetched = false;
        // Must come before the loop is started, because FetchRewarded returns while an ad counts
        // as showing.
        rewardedShowing = false;
        StartRewardedLoadLoop();
        if (cb) Guarded("rewarded", [&] { cb(false); });
    };
    c.rewardReceived = [](const std::string&, const AdInfo& info) {
        // Records the reward without paying it out. The game's callback runs when the ad closes,
        // so this event has to arrive before hidden for the result to be true.
        rewarded = true;
        PelloraManager::SendAdEvent("rew_shown", rewarded_placement, info.networkName, info.networkPlacement,
                                    info.revenue, rewarded_placement, false);
    };
    c.hidden = [](const std::string&, const AdInfo& info) {
        auto cb = Take(ShowRewardedCallback);
        bool granted = rewarded;
        float now = Now();
        // If engine time plus the pause after a rewarded ad passes the start wait, that wait is
        // ended early and the intervals between ads take over. With now at 40, a pause of 30 and a
        // start wait of 60, 70 exceeds 60, so the switch is made; with now at 20 it is not.
        if (now + static_cast<float>(PelloraRemoteConfig::adsConfig.after_rewarded) > TimeAfterStart()) {
            _skipStartInterstitialAds = true;
            SetFirstInstallation();
        }
        rewardedShowing = false;
        timeSinceLastRewarded = now;
        StartRewardedLoadLoop();
        PelloraManager::SendAdEvent("rew_closed", rewarded_placement, AdInfoContext(rewarded_placement, info), false);
        if (cb) Guarded("rewarded", [&] { cb(granted); });
    };
    c.clicked = [](const std::string&, const AdInfo& info) {
        PelloraManager::SendAdEvent("rew_clicked", rewarded_placement, AdInfoContext(rewarded_placement, info), false);
    };
    c.revenuePaid = [](const std::string&, const AdInfo& info) {
        FullScreenRevenuePaid("rew_paid", rewarded_placement, info);
    };
    Mediation()->SetCallbacks(AdFormat::Rewarded, std::move(c));
}

// ---- contexts ----

std::string PelloraAds::RevenueCpmText(double revenue) {
    double cpm = revenue * 100.0 * 1000.0;
    // Infinity and NaN have no usable text as a number, so both are reported as "0".
    if (!std::isfinite(cpm)) return "0";
    // Six decimals at most, trailing zeros dropped: 0.0125 USD reads "1250", not "1250.0000000000002".
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, cpm, std::chars_format::fixed, 6);
    std::string s(buf, r.ptr);
    // Zeros are stripped only behind a decimal point, so "1250.000000" becomes "1250" while the
    // zero belonging to the whole number stays.
    if (s.find('.') != std::string::npos) {
        while (!s.empty() && s.back() == '0') s.pop_back();
        if (!s.empty() && s.back() == '.') s.pop_back();
    }
    // A tiny negative amount can round to nothing: -0.000000000001 gives "-0.000000", which is
    // stripped to "-0" and then written as "0".
    if (s == "-0") s = "0";
    return s;
}

namespace {
// The members every ad context shares after its leading ones.
std::string AdTail(const AdInfo& info, const char* sixthMemberName) {
    // Ends with the closing brace, so a caller supplies the opening brace and its own members
    // followed by a comma. The values are escaped but sixthMemberName is inserted as it is, so it
    // must be a plain name.
    return "\"network\": " + Q(info.networkName) + ", \"ad_unit_identifier\": " + Q(info.adUnitIdentifier) +
           " , \"network_placement\":" + Q(info.networkPlacement) +
           ", \"creative_identifier\":" + Q(info.creativeIdentifier) + ", \"" + sixthMemberName +
           "\": " + Q(info.placement) + ", \"revenue_cpm\": " + Q(PelloraAds::RevenueCpmText(info.revenue)) + "}";
}
}  // namespace

std::string PelloraAds::AdInfoContext(const std::string& placement, const AdInfo& info) {
    return "{\"placement\": " + Q(placement) + ", " + AdTail(info, "ad_info_placement");
}

std::string PelloraAds::LoadedAdContext(const AdInfo& info) {
    // The latency is sent as quoted text, like the revenue in the shared tail.
    return "{\"waterfall_info_name\": " + Q(info.waterfallInfo.name) +
           ", \"waterfall_info_latency\": " + Q(std::to_string(info.waterfallInfo.latencyMillis)) + ", " +
           AdTail(info, "ad_info_placement");
}

std::string PelloraAds::BannerContext(const AdInfo& info, const char* sixthMemberName) {
    return "{ \"placement\": \"banner\", " + AdTail(info, sixthMemberName);
}

std::string PelloraAds::InterstitialErrorContext(const AdErrorInfo& error) {
    sdk::OrderedJson j = sdk::OrderedJson::object();
    // Banner load failures use this context as well. The latency stays a JSON number here, so 350
    // is written without quotes.
    j["error_info"] = error.ToString();
    j["waterfall_info_name"] = error.waterfallInfo.name;
    j["waterfall_info_latency"] = error.waterfallInfo.latencyMillis;
    return sdk::DumpCompact(j);
}

std::string PelloraAds::RewardedErrorContext(const AdErrorInfo& error) {
    // Differs from the interstitial form in one value type: a latency of 350 is written as "350",
    // a string. A reader of both events has to accept either.
    return "{\"error_info\": " + Q(error.ToString()) + ", \"waterfall_info_name\": " + Q(error.waterfallInfo.name) +
           ", \"waterfall_info_latency\": " + Q(std::to_string(error.waterfallInfo.latencyMillis)) + " }";
}

std::string PelloraAds::WaterfallContext(const sdk::WaterfallInfo& waterfall) {
    std::string out = "[";
    bool first = true;
    for (const sdk::MediatedNetworkResponse& r : waterfall.networkResponses) {
        if (!first) out += ",";
        first = false;
        // A network that reported no error gets empty strings, so each entry has the same five
        // members. A waterfall without responses gives "[]".
        std::string code = r.error ? r.error->codeName : "";
        std::string message = r.error ? r.error->message : "";
        out += "{\"network_name\":" + Q(r.networkName) + ",\"ad_load_state\":" + Q(sdk::AdLoadStateName(r.loadState)) +
               ", \"latency\":" + Q(std::to_string(r.latencyMillis)) + ", \"error_code\":" + Q(code) +
               ", \"error_message\":" + Q(message) + "}";
    }
    return out + "]";
}

void PelloraAds::SendWaterfallInfo(const std::string& eventName, const sdk::WaterfallInfo& waterfall) {
    PelloraManager::SendEvent(eventName, WaterfallContext(waterfall));
}

void PelloraAds::SendWaterfallErrorInfo(const std::string& eventName, const AdErrorInfo& error) {
    PelloraManager::SendEvent(eventName, WaterfallContext(error.waterfallInfo));
}

// ---- banner ----

bool PelloraAds::IsBannerEnabled() {
    // One setting chooses which of two configurations holds the banner switch; the other one is
    // then ignored.
    if (PelloraRemoteConfig::gameInternalSettings.use_banner_version_settings)
        return PelloraRemoteConfig::adsInternalSettings.banner_enabled;
    return PelloraRemoteConfig::gameInternalSettings.banner_enabled;
}

void PelloraAds::SendBannerRemoteDisabledEvent() {
    if (!IsBannerEnabled()) PelloraManager::SendEvent("banner_disabled", "Banner disabled in remote config.");
}

void PelloraAds::InitializeBanner() {
    PelloraAds* a = adsInstance.Get();
    if (bannerInit || !a) return;
    // Set before the routine starts, so repeated calls during its long wait do not start another.
    bannerInit = true;
    a->StartRoutine(BannerRoutine());
}

engine::Routine PelloraAds::BannerRoutine() {
    co_await engine::WaitUntil([] { return PelloraManager::initialized && MediationReady(); });
    co_await engine::WaitRealSeconds(5.f);
    // Tested after the wait, because the player may have bought the removal of ads in the
    // meantime.
    if (_bannerAdUnits.empty() || bannerShowing || PelloraManager::noAds) co_return;
    RegisterBannerCallbacks();
    const PelloraAdsInternals& units = PelloraRemoteConfig::adsInternalSettings;
    sdk::PreBiddingSdk* pb = sdk::PreBiddingSdk::Current();
    if (_isAmazonEnabled && !units.amazon_banner_id.empty() && pb) {
        std::string slot = units.amazon_banner_id;
        int w = 320, h = 50;
        // The tablet size is used only together with a tablet slot. A tablet without one requests
        // 320 by 50 with the normal slot, which keeps slot and size matched.
        if (Mediation()->IsTablet() && !units.amazon_banner_tablet_id.empty()) {
            slot = units.amazon_banner_tablet_id;
            w = 728;
            h = 90;
        }
        // Both answers end in CreateBannerAd, so a failed bid still leads to a banner. The local
        // extra is set first, so it is in place when the banner is created.
        pb->LoadBannerAd(
            w, h, slot, kMediationNetworkName,
            [](const std::string& response) {
                PelloraManager::SendEventAfterInit("amazon_banner_loaded", "");
                if (auto* m = Mediation())
                    m->SetLocalExtraParameter(AdFormat::Banner, _bannerAdUnits, "amazon_ad_response", response);
                CreateBannerAd();
            },
            [](int code, const std::string& message, const std::string& error) {
                PelloraManager::SendEventAfterInit("amazon_banner_error", std::to_string(code) + ": " + message);
                if (auto* m = Mediation())
                    m->SetLocalExtraParameter(AdFormat::Banner, _bannerAdUnits, "amazon_ad_error", error);
                CreateBannerAd();
            });
    } else {
        CreateBannerAd();
    }
    // Sent once the work has been started. With a pre-bid the banner itself may not exist yet.
    PelloraManager::SendAdEvent("banner_init", "", "", true);
}

void PelloraAds::CreateBannerAd() {
    AdMediationSdk* m = Mediation();
    if (!m) return;
    // From here on ShowBanner acts directly instead of remembering the request.
    bannerInitialized = true;
    m->CreateBanner(_bannerAdUnits, sdk::BannerPosition::BottomCenter);
    m->SetBannerBackgroundColor(_bannerAdUnits, 1.f, 1.f, 1.f, 1.f);
    if (showBannerWhenReady) {
        showBannerWhenReady = false;
        // The remembered show obeys the switches in force now.
        if (!PelloraManager::noAds && !PelloraRemoteConfig::adsConfig.disable_banner) {
            m->ShowBanner(_bannerAdUnits);
            bannerShowing = true;
        }
    }
}

void PelloraAds::ShowBanner() {
    // The request is kept even when ads are off at this moment, because CreateBannerAd tests the
    // switches again before it shows anything.
    if (!bannerInitialized) {
        showBannerWhenReady = true;
        return;
    }
    if (PelloraManager::noAds || PelloraRemoteConfig::adsConfig.disable_banner || bannerShowing) return;
    if (AdMediationSdk* m = Mediation()) {
        m->ShowBanner(_bannerAdUnits);
        bannerShowing = true;
    }
}

void PelloraAds::HideBanner() {
    if (bannerInitialized && bannerShowing) {
        PelloraManager::SendAdEvent("banner_hide", "", "", true);
        if (AdMediationSdk* m = Mediation()) m->HideBanner(_bannerAdUnits);
    }
    // Cleared even if no banner was visible; the event and the SDK call are reserved for one that
    // was.
    bannerShowing = false;
}

void PelloraAds::StopBannerAutoRefresh() {
    // Refreshing concerns a visible banner, so a call at another time has no effect and is not
    // remembered for later.
    if (bannerInitialized && bannerShowing && Mediation()) Mediation()->StopBannerAutoRefresh(_bannerAdUnits);
}

void PelloraAds::StartBannerAutoRefresh() {
    if (bannerInitialized && bannerShowing && Mediation()) Mediation()->StartBannerAutoRefresh(_bannerAdUnits);
}

void PelloraAds::RegisterBannerCallbacks() {
    sdk::BannerCallbacks c;
    c.loaded = [](const std::string&, const AdInfo&) {};
    c.loadFailed = [](const std::string&, const AdErrorInfo& error) {
        PelloraManager::SendAdEvent("banner_not_loaded", "", InterstitialErrorContext(error), true);
        SendWaterfallErrorInfo("waterfall_info_banner_not_loaded", error);
    };
    c.clicked = [](const std::string&, const AdInfo& info) {
        PelloraManager::SendAdEvent("banner_clicked", "", info.networkName, info.networkPlacement, info.revenue,
                                    BannerContext(info, "placement"), true);
    };
    c.revenuePaid = [](const std::string&, const AdInfo& info) {
        // The SDK's payment report also stands for the impression, so one report sends both
        // banner_shown and banner_paid.
        PelloraManager::SendAdEvent("banner_shown", "banner", info.networkName, info.networkPlacement, info.revenue, "",
                                    true);
        PelloraManager::SendAdEvent("banner_paid", "banner", info.networkName, info.networkPlacement, info.revenue,
                                    BannerContext(info, "ad_info_placement"), false);
        SendAdInfoAdjust(info);
        if (PelloraRemoteConfig::gameInternalSettings.firebase_ads_events_enabled)
            (void)PelloraManager::firebaseWrapper.CallStatic("firebaseAdRevenue", info.adFormat, info.revenue,
                                                             info.networkName, info.adUnitIdentifier);
    };
    Mediation()->SetBannerCallbacks(std::move(c));
}

// ---- revenue ----

void PelloraAds::FullScreenRevenuePaid(const char* eventName, const std::string& placement, const AdInfo& info) {
    PelloraManager::SendAdEvent(eventName, placement, info.networkName, info.networkPlacement, info.revenue,
                                AdInfoContext(placement, info), false);
    SendAdInfoAdjust(info);
    // The switch covers both the single revenue event and the ten-ad total, so ads paid while it
    // is off are missing from that total.
    if (PelloraRemoteConfig::gameInternalSettings.firebase_ads_events_enabled) {
        auto r = PelloraManager::firebaseWrapper.CallStatic("firebaseAdRevenue", info.adFormat, info.revenue,
                                                            info.networkName, info.adUnitIdentifier);
        if (!r.ok) Log::Error("[Pellora] {}", r.error);
        LogAggregatedAdRevenue(info);
    }
}

std::optional<int> PelloraAds::CountWatchedAds(const std::string& placement) {
    if (placement.empty()) return std::nullopt;
    const char* key = nullptr;
    // Case is ignored, and "rewarded" is tested first, so a name containing both words counts as
    // rewarded. "Main_Rewarded" raises the rewarded counter, and a name with neither word is not
    // counted.
    if (ContainsIgnoreCase(placement, "rewarded"))
        key = "WATCHED_REWARDED_AD_COUNTER";
    else if (ContainsIgnoreCase(placement, "interstitial"))
        key = "WATCHED_INTERSTITIAL_AD_COUNTER";
    if (!key) return std::nullopt;
    int value = Prefs::GetInt(key, 0) + 1;
    Prefs::SetInt(key, value);
    Prefs::Save();
    // Holds the latest value of whichever counter was raised last, not the sum of the two.
    watchedAdsCounter = value;
    return value;
}

void PelloraAds::SendAdInfoAdjust(const AdInfo& info) {
    std::map<std::string, std::string> details{{"network", info.networkName}, {"placement", info.placement}};
    // Counting happens before the SDK is looked up, so the stored counters also grow when there is
    // none. Without a count, the impressions entry is left out.
    if (std::optional<int> n = CountWatchedAds(info.placement)) details["impressions"] = std::to_string(*n);
    if (sdk::AttributionSdk* a = sdk::AttributionSdk::Current())
        a->TrackAdRevenue("applovin_max_sdk", info.revenue, "USD", details);
}

void PelloraAds::LogAggregatedAdRevenue(const AdInfo& info) {
    ++_counterForAdsRevenue;
    _sumAdsRewarded += info.revenue;
    // Saved after each ad, so a session that ends after seven ads continues at eight in the next
    // one, once the stored values are loaded. Ten ads at 0.01 report about 0.1, and then both
    // values start again from zero.
    SaveRevenueData();
    // At or past ten: a counter stored above ten (an older build, a crash between the two saves)
    // must still report and reset instead of counting on for ever.
    if (_counterForAdsRevenue >= 10) {
        PelloraManager::FirebaseCustomLogEvent("AdsShown10", {{"RevenueAdsShown10", _sumAdsRewarded}});
        _counterForAdsRevenue = 0;
        _sumAdsRewarded = 0.0;
        SaveRevenueData();
    }
}

void PelloraAds::SaveRevenueData() {
    // Stored as text so that the exact double survives; many small amounts are added up here.
    Prefs::SetString("pellora_revenue10x_sum", DoubleText(_sumAdsRewarded));
    Prefs::SetInt("pellora_revenue10x_count", _counterForAdsRevenue);
    Prefs::Save();
}

void PelloraAds::LoadRevenueData() {
    std::string text = Prefs::GetString("pellora_revenue10x_sum", "0");
    double sum = 0.0;
    const char* end = text.data() + text.size();
    // The whole text must be a finite number. "0.25" is accepted, while "0.25x", an empty text and
    // "inf" give 0. The stored values replace the running ones, so loading belongs before the
    // first ad is added.
    auto r = std::from_chars(text.data(), end, sum);
    _sumAdsRewarded = (r.ec == std::errc() && r.ptr == end && std::isfinite(sum)) ? sum : 0.0;
    _counterForAdsRevenue = Prefs::GetInt("pellora_revenue10x_count", 0);
}

void PelloraAds::SendNetworkSdkInfo() {
    AdMediationSdk* m = Mediation();
    if (!m) return;
    // Created as an object, so a build without mediated networks sends {} and not null. Entries
    // are keyed by name, so of two networks with the same name the later one remains.
    sdk::OrderedJson networks = sdk::OrderedJson::object();
    for (const sdk::MediatedNetworkInfo& n : m->GetAvailableMediatedNetworks())
        networks[n.name] = sdk::OrderedJson{{"AdapterVersion", n.adapterVersion}, {"SdkVersion", n.sdkVersion}};
    sdk::OrderedJson j = sdk::OrderedJson::object();
    j["network_info"] = std::move(networks);
    PelloraManager::SendEvent("networks_info", sdk::DumpCompact(j));
}
