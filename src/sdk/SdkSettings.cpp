/*
 * Loads the SDK settings from an embedded file and an optional override into one process-wide
 * object. Load runs Parse on each file in turn over the same working copy, and the Read methods
 * overlay the members a file contains while errors collect in JsonMembers. Nothing is published
 * until both files pass: Parse commits to its base last, and Load replaces Current() last. A new
 * setting needs both a read and an entry in the matching list of known names, or files that use it
 * are rejected.
 */
#include "sdk/SdkSettings.h"

#include <fstream>
#include <sstream>

#include "engine/core/JsonBounds.h"
#include "engine/core/Log.h"

namespace sdk {

void AttributionSettings::Read(JsonMembers& m, const Json& j, const std::string& p) {
    m(j, "available", available, p);
    m(j, "adid", adid, p);
    m(j, "trackerToken", trackerToken, p);
    m(j, "trackerName", trackerName, p);
    m(j, "network", network, p);
    m(j, "campaign", campaign, p);
    m(j, "adgroup", adgroup, p);
    m(j, "creative", creative, p);
    m(j, "clickLabel", clickLabel, p);
    m(j, "costType", costType, p);
    // Handled by hand because the amount has three cases: absent keeps the current value, null
    // clears it, and a number replaces it.
    if (const Json* c = JsonMembers::Find(j, "costAmount")) {
        if (c->is_null()) {
            costAmount.reset();
        } else {
            double v = 0;
            size_t before = m.errors.size();
            m.Read(*c, v, p + ".costAmount");
            // Assigned only if the read added no error, so a malformed amount does not become 0.
            if (m.errors.size() == before) costAmount = v;
        }
    }
    m(j, "costCurrency", costCurrency, p);
    m(j, "fbInstallReferrer", fbInstallReferrer, p);
}

void AdStandInSettings::Read(JsonMembers& m, const Json& j, const std::string& p) {
    static const char* const known[] = {
        "fillRate",        "loadLatencyMs",        "revenue", "networkName", "failure", "interstitialSeconds",
        "rewardedSeconds", "bannerRefreshSeconds", "tablet",  "prebidFails", "seed"};
    // An unknown key is recorded as an error, which makes Parse refuse the whole file.
    for (auto it = j.begin(); it != j.end(); ++it) {
        bool found = false;
        for (const char* k : known) found |= it.key() == k;
        if (!found) m.Error(p + "." + it.key(), "unknown setting");
    }
    m(j, "fillRate", fillRate, p);
    m(j, "loadLatencyMs", loadLatencyMs, p);
    m(j, "revenue", revenue, p);
    m(j, "networkName", networkName, p);
    m(j, "failure", failure, p);
    m(j, "interstitialSeconds", interstitialSeconds, p);
    m(j, "rewardedSeconds", rewardedSeconds, p);
    m(j, "bannerRefreshSeconds", bannerRefreshSeconds, p);
    m(j, "tablet", tablet, p);
    m(j, "prebidFails", prebidFails, p);
    // The seed passes through int both ways with its bits kept: 4294967295 goes in as -1 and comes
    // back unchanged if the file does not set it.
    int s = static_cast<int>(seed);
    m(j, "seed", s, p);
    seed = static_cast<uint32_t>(s);
    // Runs after the overlay, so it judges the combined values, including those inherited from an
    // earlier file.
    if (std::string e = Check(); !e.empty()) m.Error(p, e);
}

// Returns the first problem as text, or an empty string when the values are acceptable.
std::string AdStandInSettings::Check() const {
    // Written as a negated range so that NaN, for which both comparisons are false, is refused
    // too; the revenue and duration tests use the same form.
    if (!(fillRate >= 0.0 && fillRate <= 1.0)) return "fillRate must be within 0 and 1";
    if (loadLatencyMs < 0) return "loadLatencyMs must not be negative";
    if (!(revenue >= 0.0)) return "revenue must not be negative";
    if (failure != "none" && failure != "load" && failure != "display")
        return "failure must be \"none\", \"load\" or \"display\"";
    // The two ad durations may be 0, but the banner refresh interval must be greater than 0.
    if (!(interstitialSeconds >= 0.f) || !(rewardedSeconds >= 0.f) || !(bannerRefreshSeconds > 0.f))
        return "ad durations must not be negative";
    return "";
}

// Overlays the file on the values already present. Each problem is added to m and reading goes on,
// so one pass can report several mistakes.
void SdkSettings::Read(JsonMembers& m, const Json& j, const std::string& p) {
    static const char* const known[] = {"gameId",
                                        "appToken",
                                        "adSdkKey",
                                        "configServerBase",
                                        "storePageHost",
                                        "requestTimeoutMs",
                                        "bundleId",
                                        "appVersion",
                                        "deviceModel",
                                        "deviceOs",
                                        "deviceUniqueIdentifier",
                                        "installStore",
                                        "advertisingId",
                                        "limitAdTracking",
                                        "advertisingIdFrames",
                                        "consentFrames",
                                        "fcmToken",
                                        "attribution",
                                        "ads",
                                        "gdprTermOfUseLink",
                                        "gdprPrivacyPolicyLink",
                                        "adConsentRegion",
                                        "urlOpener"};
    // A misspelt member would silently keep the embedded value; name it instead.
    for (auto it = j.begin(); it != j.end(); ++it) {
        bool found = false;
        for (const char* k : known) found |= it.key() == k;
        if (!found) m.Error(p + "." + it.key(), "unknown setting");
    }
    m(j, "gameId", gameId, p);
    m(j, "appToken", appToken, p);
    m(j, "adSdkKey", adSdkKey, p);
    m(j, "configServerBase", configServerBase, p);
    m(j, "storePageHost", storePageHost, p);
    // Starts from the present timeout, so a file without the member leaves it as it was; Parse
    // checks the sign afterwards.
    int timeout = static_cast<int>(requestTimeoutMs);
    m(j, "requestTimeoutMs", timeout, p);
    requestTimeoutMs = timeout;
    m(j, "bundleId", bundleId, p);
    m(j, "appVersion", appVersion, p);
    m(j, "deviceModel", deviceModel, p);
    m(j, "deviceOs", deviceOs, p);
    m(j, "deviceUniqueIdentifier", deviceUniqueIdentifier, p);
    m(j, "installStore", installStore, p);
    m(j, "advertisingId", advertisingId, p);
    m(j, "limitAdTracking", limitAdTracking, p);
    m(j, "advertisingIdFrames", advertisingIdFrames, p);
    m(j, "consentFrames", consentFrames, p);
    m(j, "fcmToken", fcmToken, p);
    m(j, "gdprTermOfUseLink", gdprTermOfUseLink, p);
    m(j, "gdprPrivacyPolicyLink", gdprPrivacyPolicyLink, p);
    m(j, "adConsentRegion", adConsentRegion, p);
    m(j, "urlOpener", urlOpener, p);
    // Nested sections overlay member by member, so an override file can change one value.
    if (const Json* a = JsonMembers::Find(j, "attribution")) {
        // A section given as null or as an array is an error, not a request to reset it.
        if (a->is_object())
            attribution.Read(m, *a, p + ".attribution");
        else
            m.Error(p + ".attribution", "expected an object");
    }
    if (const Json* a = JsonMembers::Find(j, "ads")) {
        if (a->is_object())
            ads.Read(m, *a, p + ".ads");
        else
            m.Error(p + ".ads", "expected an object");
    }
}

// One object, created on first use and returned by mutable reference. Load assigns into it, so a
// held reference sees the new values, and nothing here locks it against use from another thread.
SdkSettings& SdkSettings::Current() {
    static SdkSettings s;
    return s;
}

// The result is the error text, so nullopt means success. On failure base keeps the values it had.
std::optional<std::string> SdkSettings::Parse(const std::string& text, SdkSettings& base, const std::string& name) {
    if (std::string bound = engine::CheckJsonBounds(text, engine::kExternalJsonBounds); !bound.empty())
        return name + ": the file " + bound;
    Json j = Json::parse(text, nullptr, false);
    if (j.is_discarded()) return name + ": not valid JSON";
    if (!j.is_object()) return name + ": expected a JSON object";
    JsonMembers m;
    // Works on a copy because Read changes members as it goes and may meet an error halfway.
    SdkSettings next = base;
    next.Read(m, j, "$");
    if (!m.errors.empty()) {
        std::string all = name + ": ";
        // Joins the complaints as "name: first; second", so one log line names each of them.
        for (size_t i = 0; i < m.errors.size(); ++i) all += (i ? "; " : "") + m.errors[i];
        return all;
    }
    // Tested on the merged result, so a bad timeout is caught whether it comes from this file or
    // from base.
    if (next.requestTimeoutMs <= 0) return name + ": $.requestTimeoutMs: must be positive";
    // Identity strings go into every request, event and log line: a runaway value would be
    // copied everywhere. The lengths leave room for any real id (store tokens are the longest).
    const std::pair<const char*, const std::string*> identities[] = {
        {"gameId", &next.gameId},
        {"bundleId", &next.bundleId},
        {"appVersion", &next.appVersion},
        {"deviceModel", &next.deviceModel},
        {"deviceOs", &next.deviceOs},
        {"deviceUniqueIdentifier", &next.deviceUniqueIdentifier},
        {"installStore", &next.installStore},
        {"advertisingId", &next.advertisingId},
        {"appToken", &next.appToken},
        {"adSdkKey", &next.adSdkKey}};
    // Stops at the first value over the limit; one of exactly kMaxIdentityLength passes.
    for (const auto& [key, value] : identities)
        if (value->size() > kMaxIdentityLength)
            return name + ": $." + key + ": is " + std::to_string(value->size()) + " characters, more than the " +
                   std::to_string(kMaxIdentityLength) + " allowed";
    // The messaging token has a limit of its own, so it stays out of the table above.
    if (next.fcmToken.size() > kMaxTokenLength)
        return name + ": $.fcmToken: is " + std::to_string(next.fcmToken.size()) + " characters, more than the " +
               std::to_string(kMaxTokenLength) + " allowed";
    // The single commit point: each check has passed by now, so base never holds a half-applied
    // file.
    base = std::move(next);
    return std::nullopt;
}

std::optional<std::string> SdkSettings::Load(const std::string& embeddedPath, const std::string& overridePath) {
    // Starts from the built-in defaults and not from Current(), so nothing from an earlier Load
    // carries over.
    SdkSettings s;
    // Order matters, since later values win: with requestTimeoutMs 3000 in the embedded file and
    // 5000 in the override, the result is 5000, while members the override omits keep their
    // embedded values.
    for (const std::string* path : {&embeddedPath, &overridePath}) {
        // An empty path means the file is not used; a path that is given but cannot be read fails
        // the whole load.
        if (path->empty()) continue;
        std::ifstream in(*path, std::ios::binary);
        if (!in) {
            std::string e = "cannot read the SDK settings file " + *path;
            engine::Log::Error("[Pellora] {}", e);
            return e;
        }
        std::stringstream ss;
        ss << in.rdbuf();
        // Each file must pass on its own turn, so the override cannot repair an embedded file that
        // Parse refuses.
        if (auto e = Parse(ss.str(), s, *path)) {
            engine::Log::Error("[Pellora] SDK settings: {}", *e);
            return e;
        }
    }
    // Reached only when both files were accepted or skipped; an early return above leaves the
    // current settings untouched.
    Current() = std::move(s);
    return std::nullopt;
}

}  // namespace sdk
