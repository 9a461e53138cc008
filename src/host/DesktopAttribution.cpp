/*
 * Answers the attribution calls from the loaded SDK settings and puts each one in the native call
 * log. The calls do not go through the native bridge's registry, so Record builds the log entry by
 * hand. Getters copy their answer out of the settings at once, and Later hands it to the callback
 * on a following frame. Without a current engine that callback is dropped.
 */
#include "host/DesktopAttribution.h"

#include "engine/core/Engine.h"
#include "engine/routine/Routine.h"
#include "engine/routine/RoutineScheduler.h"
#include "sdk/SdkSettings.h"

namespace host {
namespace {

const char* const kClass = "host.Attribution";

// `args` is taken by value and the record keeps only a pointer to it, so the record must be used
// up before this returns. The flags mark a method rather than a field, and a call that succeeded.
void Record(const char* method, sdk::native::Args args) {
    sdk::native::CallRecord c{kClass, method, false, &args, true, ""};
    AppendToCallLog(c);
}

// Joins the pairs in key order, so {b:2, a:1} becomes "a=1&b=2" and an empty map gives "".
std::string MapText(const std::map<std::string, std::string>& m) {
    std::string out;
    for (auto& [k, v] : m) out += (out.empty() ? "" : "&") + k + "=" + v;
    return out;
}

// Runs `fn` on the main thread at the next frame.
void Later(std::function<void()> fn) {
    if (!engine::Engine::HasCurrent()) return;
    // The function is a parameter, not a capture: parameters are kept in the coroutine frame,
    // while captures would die with this lambda before the next frame.
    auto routine = [](std::function<void()> f) -> engine::Routine {
        co_await engine::NextFrame();
        f();
    };
    engine::Engine::Current().routines().Start(routine(std::move(fn)), nullptr);
}

}  // namespace

void DesktopAttribution::Initialize(const sdk::AttributionConfig& config) {
    initialized_ = true;
    Record("initSdk",
           {config.environment, config.externalDeviceId, config.costDataInAttribution, config.sendInBackground});
}

void DesktopAttribution::AddGlobalCallbackParameter(const std::string& key, const std::string& value) {
    Record("addGlobalCallbackParameter", {key, value});
}

void DesktopAttribution::GetAdid(std::function<void(const std::string&)> callback) {
    Record("getAdid", {});
    std::string adid = sdk::SdkSettings::Current().attribution.adid;
    Later([callback = std::move(callback), adid] { callback(adid); });
}

void DesktopAttribution::GetAttribution(std::function<void(const std::optional<sdk::Attribution>&)> callback) {
    Record("getAttribution", {});
    const sdk::AttributionSettings& s = sdk::SdkSettings::Current().attribution;
    std::optional<sdk::Attribution> a;
    // When attribution is not available the callback still runs, with an empty optional.
    if (s.available) {
        a = sdk::Attribution{s.trackerToken, s.trackerName,  s.network,          s.campaign,
                             s.adgroup,      s.creative,     s.clickLabel,       s.costType,
                             s.costAmount,   s.costCurrency, s.fbInstallReferrer};
    }
    Later([callback = std::move(callback), a] { callback(a); });
}

void DesktopAttribution::TrackEvent(const std::string& token, const std::map<std::string, std::string>& params) {
    Record("trackEvent", {token, MapText(params)});
}

void DesktopAttribution::TrackAdRevenue(const std::string& source, double revenue, const std::string& currency,
                                        const std::map<std::string, std::string>& details) {
    Record("trackAdRevenue", {source, revenue, currency, MapText(details)});
}

}  // namespace host
