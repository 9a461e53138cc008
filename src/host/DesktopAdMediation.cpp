/*
 * Simulates an ad SDK on the engine's clock. Requests are logged and their answers queued with
 * After; AdStandInClock calls Tick at the start of a frame, which runs the work that is due,
 * advances the ad on screen and refreshes the banner. Full-screen ads live in units keyed by
 * format and ad unit, but they share one view, so a single one can be up at a time. The banner has
 * its own state, and a serial number lets only its newest load answer. Pre-bidding requests skip
 * this queue and are answered from an engine routine.
 */
#include "host/DesktopAdMediation.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/routine/Routine.h"
#include "engine/routine/RoutineScheduler.h"
#include "host/DesktopAttribution.h"
#include "sdk/SdkSettings.h"

namespace host {

using sdk::AdFormat;

namespace {

const char* const kMediationClass = "host.AdMediation";
const char* const kPreBiddingClass = "host.PreBidding";

void RecordCall(const char* className, const char* method, const std::vector<std::string>& args) {
    sdk::native::Args values(args.begin(), args.end());
    // The record points at the local argument list, which has to live until AppendToCallLog
    // returns.
    sdk::native::CallRecord c{className, method, false, &values, true, ""};
    AppendToCallLog(c);
}

const char* FormatName(AdFormat f) {
    switch (f) {
        case AdFormat::Interstitial:
            return "INTER";
        case AdFormat::Rewarded:
            return "REWARDED";
        default:
            return "BANNER";
    }
}

const sdk::AdStandInSettings& Settings() { return sdk::SdkSettings::Current().ads; }

// The answer to a load that found no ad.
sdk::AdErrorInfo LoadError(int64_t latencyMs) {
    sdk::AdErrorInfo e;
    e.code = 204;
    // A forced failure and an unlucky draw give the same code and waterfall; only the message
    // tells them apart.
    e.message = Settings().failure == "load" ? "Test load failure" : "No Fill";
    e.waterfallInfo.name = "Desktop test waterfall";
    e.waterfallInfo.latencyMillis = latencyMs;
    e.waterfallInfo.networkResponses.push_back({Settings().networkName, sdk::AdLoadState::FailedToLoad, latencyMs,
                                                sdk::MediatedNetworkError{"NO_FILL", e.message}});
    return e;
}

// Milliseconds to seconds, with a negative setting taken as no delay: 1500 gives 1.5 and -20 gives
// 0.
double LatencySeconds() { return std::max(0, Settings().loadLatencyMs) / 1000.0; }

// Runs the stand-in at the start of every frame of the engine it was first used in.
class AdStandInClock : public engine::EngineSystem {
public:
    int Order() const override { return -90; }
    void OnFrameBegin() override {
        if (DesktopAdMediation* m = AdMediationStandIn()) {
            const engine::TimeState& t = engine::Engine::Current().time();
            m->Tick(t.unscaledTime, t.unscaledDeltaTime);
        }
    }
};

// Called whenever work is queued, so the clock is added on first use, once per engine. Without a
// current engine nothing is added, and queued work waits until something calls Tick.
void EnsureClock() {
    if (!engine::Engine::HasCurrent()) return;
    engine::Engine& e = engine::Engine::Current();
    if (!e.GetSystem<AdStandInClock>()) e.AddSystem<AdStandInClock>();
}

double EngineNow() { return engine::Engine::HasCurrent() ? engine::Engine::Current().time().unscaledTime : 0.0; }

}  // namespace

// The seed comes from the settings, so the same sequence of loads gets the same fills on each run.
DesktopAdMediation::DesktopAdMediation() : rng_(Settings().seed) {}

void DesktopAdMediation::Record(const char* method, std::vector<std::string> args) {
    RecordCall(kMediationClass, method, args);
}

// Never runs fn at once, not even for 0 seconds: the caller always returns before its answer
// comes. The larger of the two times is used because now_ is only as fresh as the last Tick. At
// time 10, a delay of 1.5 is due at 11.5. The queue is a member, so callbacks that capture this go
// away with the object.
void DesktopAdMediation::After(double seconds, std::function<void()> fn) {
    EnsureClock();
    now_ = std::max(now_, EngineNow());
    pending_.push_back({now_ + seconds, ++pendingSerial_, std::move(fn)});
}

void DesktopAdMediation::Tick(double now, float unscaledDelta) {
    now_ = now;
    // Work due now, in the order it was asked for; work queued by a callback waits a frame.
    std::vector<Pending> due;
    // Due work is moved out before it runs, because a callback may call After, and that changes
    // pending_ while it would still be walked.
    for (auto it = pending_.begin(); it != pending_.end();) {
        if (it->due <= now) {
            due.push_back(std::move(*it));
            it = pending_.erase(it);
        } else {
            ++it;
        }
    }
    // The queue is in order of request, not of due time. If a long frame makes both a 2 second
    // load and a later request with no delay due, the earlier due time runs first; equal times
    // fall back to the serial.
    std::sort(due.begin(), due.end(),
              [](const Pending& a, const Pending& b) { return a.due != b.due ? a.due < b.due : a.order < b.order; });
    // Callbacks run before the view advances, so an ad that becomes displayed here already counts
    // this frame's delta.
    for (Pending& p : due) p.fn();

    if (view_.active && view_.displayed) {
        view_.elapsed += unscaledDelta;
        // The reward is checked before the ad may close itself below, so rewardReceived comes
        // ahead of hidden even when both fall in one frame. The flag is set before the callback
        // and keeps the reward to one per showing.
        if (view_.format == AdFormat::Rewarded && !view_.rewardGranted && view_.elapsed >= view_.duration) {
            view_.rewardGranted = true;
            if (auto& cb = callbacks_[AdFormat::Rewarded].rewardReceived) cb(shownUnit_, shownInfo_);
        }
        if (!interactive_ && view_.elapsed >= view_.duration) Hide();
    }
    // Time counts only while a loaded banner is visible and refreshing, and it is kept when the
    // banner is hidden. With a 30 second interval, a banner hidden after 20 seconds refreshes 10
    // seconds after it is shown again.
    if (banner_.visible && banner_.loaded && banner_.autoRefresh) {
        bannerRefreshElapsed_ += unscaledDelta;
        if (bannerRefreshElapsed_ >= Settings().bannerRefreshSeconds) {
            bannerRefreshElapsed_ = 0.f;
            LoadBannerNow();
        }
    }
}

// The number is drawn even when failure is forced, so switching that setting does not shift the
// sequence for later draws. With a fill rate of 0.8, a draw of 0.35 fills and 0.9 does not.
bool DesktopAdMediation::DrawFill() {
    double draw = rng_.NextDouble();
    return Settings().failure != "load" && draw < Settings().fillRate;
}

sdk::AdInfo DesktopAdMediation::MakeInfo(AdFormat format, const std::string& adUnit, int64_t latencyMs) {
    sdk::AdInfo info;
    info.adUnitIdentifier = adUnit;
    info.adFormat = FormatName(format);
    info.networkName = Settings().networkName;
    info.networkPlacement = "desktop-" + adUnit;
    // The serial is raised for each fill, so a refreshed banner or a reloaded ad can be told from
    // the one before it.
    info.creativeIdentifier = "desktop-creative-" + std::to_string(++creativeSerial_);
    info.revenue = Settings().revenue;
    info.waterfallInfo.name = "Desktop test waterfall";
    info.waterfallInfo.latencyMillis = latencyMs;
    info.waterfallInfo.networkResponses.push_back({info.networkName, sdk::AdLoadState::AdLoaded, latencyMs, {}});
    return info;
}

// Creates an empty unit on first use. Map entries do not move when others are added, so a returned
// reference stays good across later calls.
DesktopAdMediation::Unit& DesktopAdMediation::UnitOf(AdFormat format, const std::string& adUnit) {
    return units_[{static_cast<int>(format), adUnit}];
}

// ---- SDK ----

void DesktopAdMediation::SetSdkKey(const std::string& key) {
    // The key is a publisher secret: the log only says whether one was given.
    Record("setSdkKey", {key.empty() ? "" : "<redacted>"});
}

// The callback is read when the queued start-up runs, so setting it after InitializeSdk still
// works if no Tick has come between.
void DesktopAdMediation::SetInitializedCallback(std::function<void()> callback) {
    Record("setInitializedCallback", {});
    initializedCallback_ = std::move(callback);
}

void DesktopAdMediation::InitializeSdk() {
    Record("initializeSdk", {});
    After(0.0, [this] {
        // Set before the callback, which may ask IsInitialized.
        initialized_ = true;
        if (initializedCallback_) initializedCallback_();
    });
}

void DesktopAdMediation::SetVerboseLogging(bool verbose) { Record("setVerboseLogging", {verbose ? "true" : "false"}); }

void DesktopAdMediation::ShowMediationDebugger() {
    Record("showMediationDebugger", {});
    engine::Log::Info("ad mediation debugger: network {}, fill {}, latency {} ms", Settings().networkName,
                      Settings().fillRate, Settings().loadLatencyMs);
}

bool DesktopAdMediation::IsTablet() const { return Settings().tablet; }

std::vector<sdk::MediatedNetworkInfo> DesktopAdMediation::GetAvailableMediatedNetworks() const {
    return {{Settings().networkName, "1.0.0.0", "1.0.0"}, {"DesktopBiddingNetwork", "2.1.0.0", "2.1.0"}};
}

// ---- full-screen ads ----

void DesktopAdMediation::SetCallbacks(AdFormat format, sdk::FullScreenAdCallbacks callbacks) {
    Record("setCallbacks", {FormatName(format)});
    callbacks_[format] = std::move(callbacks);
}

// A unit is idle, loading or ready. An idle one starts a load, a loading one ignores the call, and
// a ready one repeats its loaded answer without a new draw.
void DesktopAdMediation::LoadAd(AdFormat format, const std::string& adUnit) {
    Record("loadAd", {FormatName(format), adUnit});
    Unit& u = UnitOf(format, adUnit);
    if (u.loading) return;  // the load in flight answers
    if (u.ready) {
        // Already loaded (a load may finish while another ad is on screen): answer again, as a
        // caller that cleared its own flag expects one answer per load.
        After(0.0, [this, format, adUnit] {
            // ShowAd may have used the ad since this was queued; there is then nothing to
            // announce.
            Unit& unit = UnitOf(format, adUnit);
            if (unit.ready)
                if (auto& cb = callbacks_[format].loaded) cb(adUnit, unit.info);
        });
        return;
    }
    u.loading = true;
    // Drawn at the time of the request, so results follow the order of the LoadAd calls and not
    // the order in which answers arrive.
    bool fill = DrawFill();
    int64_t latencyMs = std::max(0, Settings().loadLatencyMs);
    After(LatencySeconds(), [this, format, adUnit, fill, latencyMs] {
        Unit& unit = UnitOf(format, adUnit);
        // Cleared before the callbacks, so that a loadFailed handler can call LoadAd again
        // straight away and is not turned back as still loading.
        unit.loading = false;
        if (fill) {
            unit.ready = true;
            unit.info = MakeInfo(format, adUnit, latencyMs);
            if (auto& cb = callbacks_[format].loaded) cb(adUnit, unit.info);
        } else {
            sdk::AdErrorInfo e = LoadError(latencyMs);
            if (auto& cb = callbacks_[format].loadFailed) cb(adUnit, e);
        }
    });
}

// Uses find so that asking about an unknown unit does not create it.
bool DesktopAdMediation::IsAdReady(AdFormat format, const std::string& adUnit) const {
    auto it = units_.find({static_cast<int>(format), adUnit});
    return it != units_.end() && it->second.ready;
}

void DesktopAdMediation::ShowAd(AdFormat format, const std::string& adUnit, const std::string& placement) {
    Record("showAd", {FormatName(format), adUnit, placement});
    Unit& u = UnitOf(format, adUnit);
    // Failures are queued like other answers. The details are copied into the closure, as the unit
    // may have changed by the time it runs.
    auto fail = [this, format, adUnit](int code, std::string message, sdk::AdInfo info) {
        After(0.0, [this, format, adUnit, code, message, info] {
            sdk::AdErrorInfo e;
            e.code = code;
            e.message = message;
            if (auto& cb = callbacks_[format].displayFailed) cb(adUnit, e, info);
        });
    };
    // A refusal here leaves ready as it was, so an ad turned down because another is on screen can
    // be shown later.
    if (!u.ready || view_.active) {
        fail(-23, view_.active ? "Another ad is on screen" : "Ad not ready", u.info);
        return;
    }
    // The ad is used up from here on, even if the forced display failure follows; another show
    // needs another load.
    u.ready = false;
    // A copy takes the placement, so the unit's own info stays free of it and a new load of the
    // unit does not alter what the running ad reports.
    sdk::AdInfo info = u.info;
    info.placement = placement;
    if (Settings().failure == "display") {
        fail(-4205, "Test display failure", info);
        return;
    }
    shownInfo_ = info;
    shownUnit_ = adUnit;
    view_ = {};
    // Active from the moment of the request, one step before displayed, so a second ShowAd in
    // between is refused.
    view_.active = true;
    view_.format = format;
    view_.placement = placement;
    view_.networkName = info.networkName;
    view_.duration = format == AdFormat::Rewarded ? Settings().rewardedSeconds : Settings().interstitialSeconds;
    // The ad appears on the next frame, as a real full-screen activity does.
    After(0.0, [this, format] {
        if (!view_.active || view_.displayed) return;
        // Set before the callbacks, and from here Tick counts the time on screen. The game hears
        // displayed first and revenuePaid second.
        view_.displayed = true;
        if (auto& cb = callbacks_[format].displayed) cb(shownUnit_, shownInfo_);
        if (auto& cb = callbacks_[format].revenuePaid) cb(shownUnit_, shownInfo_);
    });
}

void DesktopAdMediation::SetLocalExtraParameter(AdFormat format, const std::string& adUnit, const std::string& key,
                                                const std::string& value) {
    Record("setLocalExtraParameter", {FormatName(format), adUnit, key, value});
    UnitOf(format, adUnit).extras[key] = value;
}

void DesktopAdMediation::Click() {
    if (!view_.active || !view_.displayed) return;
    Record("click", {FormatName(view_.format), view_.placement});
    if (auto& cb = callbacks_[view_.format].clicked) cb(shownUnit_, shownInfo_);
}

void DesktopAdMediation::Close() {
    // A rewarded ad passes CanClose at any time; closed early, it reports hidden without a
    // rewardReceived before it.
    if (!view_.active || !view_.displayed || !view_.CanClose()) return;
    Record("close", {FormatName(view_.format), view_.placement, view_.rewardGranted ? "rewarded" : ""});
    Hide();
}

// Shared by the close button and the automatic close. The view is marked inactive before the
// callback, so a hidden handler can ask for the next ad at once.
void DesktopAdMediation::Hide() {
    AdFormat format = view_.format;
    view_.active = false;
    if (auto& cb = callbacks_[format].hidden) cb(shownUnit_, shownInfo_);
}

// ---- banner ----

void DesktopAdMediation::SetBannerCallbacks(sdk::BannerCallbacks callbacks) {
    Record("setBannerCallbacks", {});
    bannerCallbacks_ = std::move(callbacks);
}

// Starts loading right away but leaves visibility alone; ShowBanner handles that. There is one
// banner, so a second call replaces the unit name and outdates any load still on its way.
void DesktopAdMediation::CreateBanner(const std::string& adUnit, sdk::BannerPosition position) {
    Record("createBanner", {adUnit, position == sdk::BannerPosition::BottomCenter ? "bottom_center" : "top_center"});
    bannerUnit_ = adUnit;
    banner_.created = true;
    banner_.networkName = Settings().networkName;
    LoadBannerNow();
}

void DesktopAdMediation::LoadBannerNow() {
    bool fill = DrawFill();
    int64_t latencyMs = std::max(0, Settings().loadLatencyMs);
    // Each load takes a new number and answers only if it is still the latest. If load 2 starts
    // while load 1 is pending, load 1 finds the counter at 2 and ends without a callback.
    uint64_t serial = ++bannerLoadSerial_;
    After(LatencySeconds(), [this, fill, latencyMs, serial] {
        if (serial != bannerLoadSerial_) return;
        if (fill) {
            banner_.loaded = true;
            bannerInfo_ = MakeInfo(AdFormat::Banner, bannerUnit_, latencyMs);
            // Each filled load is a new impression, paid once: below if the banner is visible,
            // otherwise in ShowBanner.
            bannerPaid_ = false;
            if (bannerCallbacks_.loaded) bannerCallbacks_.loaded(bannerUnit_, bannerInfo_);
            // An impression is paid when a loaded banner is on screen.
            if (banner_.visible && bannerCallbacks_.revenuePaid) {
                bannerPaid_ = true;
                bannerCallbacks_.revenuePaid(bannerUnit_, bannerInfo_);
            }
        } else {
            // A failed refresh leaves loaded and bannerInfo_ alone, so the previous banner stays
            // up.
            sdk::AdErrorInfo e = LoadError(latencyMs);
            if (bannerCallbacks_.loadFailed) bannerCallbacks_.loadFailed(bannerUnit_, e);
        }
    });
}

void DesktopAdMediation::SetBannerBackgroundColor(const std::string& adUnit, float r, float g, float b, float a) {
    Record("setBannerBackgroundColor",
           {adUnit, std::to_string(r), std::to_string(g), std::to_string(b), std::to_string(a)});
    banner_.r = r;
    banner_.g = g;
    banner_.b = b;
    banner_.a = a;
}

void DesktopAdMediation::ShowBanner(const std::string& adUnit) {
    Record("showBanner", {adUnit});
    if (!banner_.created) return;
    banner_.visible = true;
    // Pays for a banner that loaded while hidden. Hiding and showing it again does not pay twice
    // for the same load.
    if (banner_.loaded && !bannerPaid_ && bannerCallbacks_.revenuePaid) {
        bannerPaid_ = true;
        bannerCallbacks_.revenuePaid(bannerUnit_, bannerInfo_);
    }
}

void DesktopAdMediation::HideBanner(const std::string& adUnit) {
    Record("hideBanner", {adUnit});
    // Only visibility changes: the loaded ad is kept, and ShowBanner can bring it back without a
    // new load.
    banner_.visible = false;
}

void DesktopAdMediation::StartBannerAutoRefresh(const std::string& adUnit) {
    Record("startBannerAutoRefresh", {adUnit});
    banner_.autoRefresh = true;
}

void DesktopAdMediation::StopBannerAutoRefresh(const std::string& adUnit) {
    Record("stopBannerAutoRefresh", {adUnit});
    banner_.autoRefresh = false;
}

void DesktopAdMediation::ClickBanner() {
    if (!banner_.visible || !banner_.loaded) return;
    Record("clickBanner", {bannerUnit_});
    if (bannerCallbacks_.clicked) bannerCallbacks_.clicked(bannerUnit_, bannerInfo_);
}

// ---- pre-bidding ----

void DesktopPreBidding::Initialize(const std::string& appId) { RecordCall(kPreBiddingClass, "initialize", {appId}); }

// Both loaders end here. Whether the bid fails is settled at the call and not when the answer
// runs. Slot "s1" at 320 by 50 gives "desktop-bid:s1:320x50". Without a current engine the request
// is logged but gets no answer.
void DesktopPreBidding::Answer(const char* kind, int width, int height, const std::string& slotId, Success onSuccess,
                               Failure onFailure) {
    RecordCall(kPreBiddingClass, kind, {std::to_string(width) + "x" + std::to_string(height), slotId});
    bool fails = Settings().prebidFails;
    std::string response = "desktop-bid:" + slotId + ":" + std::to_string(width) + "x" + std::to_string(height);
    auto run = [fails, response, onSuccess = std::move(onSuccess), onFailure = std::move(onFailure)] {
        if (fails)
            onFailure(3, "Test bid failure", "desktop-bid-error");
        else
            onSuccess(response);
    };
    if (!engine::Engine::HasCurrent()) return;
    // On a later frame, as a network answer would come.
    auto routine = [](std::function<void()> f) -> engine::Routine {
        co_await engine::NextFrame();
        f();
    };
    engine::Engine::Current().routines().Start(routine(std::move(run)), nullptr);
}

void DesktopPreBidding::LoadVideoAd(int width, int height, const std::string& slotId, const std::string&,
                                    Success onSuccess, Failure onFailure) {
    Answer("loadVideoAd", width, height, slotId, std::move(onSuccess), std::move(onFailure));
}

void DesktopPreBidding::LoadBannerAd(int width, int height, const std::string& slotId, const std::string&,
                                     Success onSuccess, Failure onFailure) {
    Answer("loadBannerAd", width, height, slotId, std::move(onSuccess), std::move(onFailure));
}

// Null when no mediation SDK is installed and also when the installed one is of another type, so
// callers test the result.
DesktopAdMediation* AdMediationStandIn() { return dynamic_cast<DesktopAdMediation*>(sdk::AdMediationSdk::Current()); }

}  // namespace host
