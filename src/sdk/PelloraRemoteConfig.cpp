/*
 * Keeps the active SDK configuration in static fields and fills them from a stored file, an
 * embedded file or the server. RemoteConfigRoutine drives the start: it loads the local document
 * first, asks the server for a reply that names a second address, then fetches the full document
 * from there. ApplyDocument copies the sections into the fields, and the country tier, level-end
 * tokens and fraud check then work on those copies, so they have to come after it. Each return
 * path of the routine sets initialized, whether or not a fetch succeeded.
 */
#include "sdk/PelloraRemoteConfig.h"
#include "engine/core/Random.h"

#include <algorithm>
#include <random>

#include "engine/core/AtomicFile.h"
#include "engine/core/Engine.h"
#include "engine/core/JsonBounds.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/net/HttpClient.h"
#include "engine/prefs/Prefs.h"
#include "sdk/PelloraConfig.h"
#include "sdk/PelloraLocalization.h"
#include "sdk/PelloraManager.h"
#include "sdk/SdkFiles.h"
#include "sdk/SdkSettings.h"

using engine::Log;
using engine::Prefs;

// Stays as the document delivered it. Tier overrides change adsConfig below, so the two can differ
// once a tier has matched.
PelloraRemoteJSONConfig PelloraRemoteConfig::remoteJsonConfig;
PelloraGameSettings PelloraRemoteConfig::gameSettings;
PelloraGameInternals PelloraRemoteConfig::gameInternalSettings;
PelloraAdsConfig PelloraRemoteConfig::adsConfig;
PelloraAdsInternals PelloraRemoteConfig::adsInternalSettings;
std::optional<std::vector<PelloraAdsPlacments>> PelloraRemoteConfig::adsPlacmentSettings;
std::optional<PelloraCrossPromoData> PelloraRemoteConfig::crossPromoData;
std::vector<AdjustLevelEndTokens> PelloraRemoteConfig::parsedEndTokens;
std::string PelloraRemoteConfig::version;
bool PelloraRemoteConfig::debug = false;
bool PelloraRemoteConfig::mediation_debugger = false;
bool PelloraRemoteConfig::gdpr = false;
std::string PelloraRemoteConfig::country;
std::string PelloraRemoteConfig::countryCode;
// Holds "default" until a country or campaign tier matches, then that tier's id. A later match
// replaces the earlier id.
std::string PelloraRemoteConfig::statusOfAdsTimeConfig = "default";
// Means the routine has finished, not that the server answered: it also becomes true after a
// failed fetch.
bool PelloraRemoteConfig::initialized = false;

// Restores this class's fields only. The PelloraManager fields, the localisation and the stored
// preferences that this code also writes keep their values, so a test that depends on them must
// reset them itself.
void PelloraRemoteConfig::ResetForTests() {
    remoteJsonConfig = {};
    gameSettings = {};
    gameInternalSettings = {};
    adsConfig = {};
    adsInternalSettings = {};
    adsPlacmentSettings.reset();
    crossPromoData.reset();
    parsedEndTokens.clear();
    version.clear();
    debug = mediation_debugger = gdpr = false;
    country.clear();
    countryCode.clear();
    statusOfAdsTimeConfig = "default";
    initialized = false;
}

namespace {

// The cast to unsigned char is needed because tolower is undefined for negative values other than
// EOF, which a plain char can hold for non-ASCII bytes. Folding goes byte by byte, so multibyte
// letters are not folded as characters.
std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

void LogMemberErrors(const sdk::JsonMembers& m) {
    for (const std::string& e : m.errors) Log::Error("[REMOTECONFIG] {}", e);
}

const std::string& AppVersion() { return sdk::SdkSettings::Current().appVersion; }

}  // namespace

// Names both the stored and the embedded copy: game id "g1" and version "1.2" give
// "GameConfig_g1_1.2". Since the version is part of the name, a copy saved by another app version
// is not picked up.
std::string PelloraRemoteConfig::StoredConfigName(const std::string& gameId, const std::string& v) {
    return "GameConfig_" + gameId + "_" + v;
}

std::optional<PelloraRemoteJSONConfig> PelloraRemoteConfig::ParseDocument(const std::string& text) {
    // An empty string means the text is within bounds. The check comes before the parse, so text
    // beyond the limits never reaches the parser.
    if (std::string bound = engine::CheckJsonBounds(text, engine::kExternalJsonBounds); !bound.empty()) {
        Log::Error("[REMOTECONFIG] the configuration document {}", bound);
        return std::nullopt;
    }
    // The last argument turns parser exceptions off, so broken text comes back as a discarded
    // value and is tested on the next line.
    sdk::Json j = sdk::Json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return std::nullopt;
    sdk::JsonMembers m;
    PelloraRemoteJSONConfig doc;
    doc.Read(m, j, "$");
    LogMemberErrors(m);
    return doc;
}

// Follows the same steps as ParseDocument for the first-stage reply, so nullopt covers text out of
// bounds, broken JSON and a root that is not an object.
std::optional<RemoteConfigResponse> PelloraRemoteConfig::ParseResponse(const std::string& text) {
    if (std::string bound = engine::CheckJsonBounds(text, engine::kExternalJsonBounds); !bound.empty()) {
        Log::Error("[REMOTECONFIG] the configuration reply {}", bound);
        return std::nullopt;
    }
    sdk::Json j = sdk::Json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return std::nullopt;
    sdk::JsonMembers m;
    RemoteConfigResponse r;
    r.Read(m, j, "$");
    LogMemberErrors(m);
    return r;
}

// Overwrites adsConfig whole, so earlier tier overrides are lost and must be applied again. The
// flags and version are left alone because callers take them from different places: the local load
// reads the flags from the document, the routine reads them from the server's reply.
void PelloraRemoteConfig::ApplyDocument(const PelloraRemoteJSONConfig& doc) {
    remoteJsonConfig = doc;
    gameSettings = doc.game_settings;
    gameInternalSettings = doc.internals;
    adsConfig = doc.ad_config;
    adsInternalSettings = doc.ad_internals;
    adsPlacmentSettings = doc.ads_placements;
    crossPromoData = doc.cross_promo;
    // A document without localisation still calls Setup, with an empty list, instead of skipping
    // the call.
    PelloraLocalization::Setup(doc.localization ? *doc.localization : std::vector<LocalizationData>{});
    PelloraManager::remoteConfig = doc.game_config;
}

std::string PelloraRemoteConfig::GetRemoteConfigUrl() {
    // Trailing slashes are stripped so that the path added below, which starts with one, does not
    // produce a double slash.
    std::string base = sdk::SdkSettings::Current().configServerBase;
    while (!base.empty() && base.back() == '/') base.pop_back();
    int id = engine::Random::Range(100000000, 900000000);
    using sdk::PercentEncode;
    // Every value is percent-encoded: an id or version with '&', '#' or spaces must not change the query.
    return base + "/configs/version/" + PercentEncode(PelloraConfig::gameId) + "/" + PercentEncode(AppVersion()) + "?" +
           "request_id=" + std::to_string(id) + "&device_idfa=" + PercentEncode(PelloraManager::deviceIDFA) +
           "&device_id=" + PercentEncode(PelloraManager::deviceId) +
           "&bundle_id=" + PercentEncode(sdk::SdkSettings::Current().bundleId) +
           "&sdk_version=" + PercentEncode(PelloraManager::pelloraVersion) +
           "&init_app_ver=" + PercentEncode(PelloraManager::firstGameInstallAppVersion) +
           "&init_ts=" + std::to_string(PelloraManager::firstGameInstallTime) +
           "&install_store=" + PercentEncode(PelloraManager::installStore);
}

namespace {

// Starts as failed, so a request that returns early counts as a failure without setting the flag.
// The caller may also fill error later, when the body arrives but cannot be parsed.
struct FetchResult {
    bool failed = true;
    std::string body;
    std::string error;
};

// One configuration request, bounded in time so a silent server cannot hold the start-up.
engine::Routine GetRemoteConfig(std::string url, bool useAuth, FetchResult* out) {
    const sdk::SdkSettings& s = sdk::SdkSettings::Current();
    // The address goes into the log on failure: its query carries the device and advertising ids.
    const std::string shown = sdk::RedactQueryValues(url);
    // The routine tests for an empty server address before it gets here; this check covers any
    // other caller and reports through out->error.
    if (s.configServerBase.empty()) {
        out->error = "Error while fetching remote config from " + shown + ": no configuration server is set";
        co_return;
    }
    engine::HttpRequest req;
    req.url = url;
    // The token is sent only when the caller asks for it. The routine does so for the configured
    // server, and not for the address that the reply supplies.
    if (useAuth) req.headers.push_back({"Authorization", "Bearer " + PelloraManager::appToken});
    req.timeoutMs = s.requestTimeoutMs;
    // Connecting may take at most 5000 ms and never longer than the whole request: a request limit
    // of 3000 gives 3000, one of 20000 gives 5000.
    req.connectTimeoutMs = std::min<long>(s.requestTimeoutMs, 5000);
    // 4u << 20 is 4,194,304 bytes, or 4 MiB.
    req.maxResponseBytes = 4u << 20;
    engine::HttpResponse r = co_await engine::HttpGet(std::move(req));
    if (r.ok) {
        out->failed = false;
        out->body = std::move(r.body);
    } else {
        out->error = "Error while fetching remote config from " + shown + ": " + r.error;
    }
}

}  // namespace

engine::Routine PelloraRemoteConfig::RemoteConfigRoutine() {
    // Runs before any network wait, so each early return below leaves the local document in force
    // if there is one.
    LoadLocalGameConfig(PelloraConfig::gameId, AppVersion());
    // Must follow the local load, which writes 0 to this preference when no stored file exists for
    // the current version. A stored 1 ends the routine here, before any request is made.
    PelloraManager::blockFraudEvents = Prefs::GetInt("pellora_fraud", 0) == 1;
    if (PelloraManager::blockFraudEvents) {
        initialized = true;
        co_return;
    }

    // Without a configuration server the stored or embedded document is the configuration: a
    // valid way to run (development, a build without a server), not a failed fetch.
    if (sdk::SdkSettings::Current().configServerBase.empty()) {
        Log::Info("[REMOTECONFIG] No configuration server is set; using the stored or embedded configuration.");
        initialized = true;
        co_return;
    }

    // Lives in this coroutine's frame, so the pointer handed to GetRemoteConfig stays valid while
    // the request is awaited.
    FetchResult first;
    co_await GetRemoteConfig(GetRemoteConfigUrl(), true, &first);
    std::optional<RemoteConfigResponse> reply;
    // A successful but empty body leaves reply unset and adds no error text, so it is reported
    // just by the general message below.
    if (!first.failed && !first.body.empty()) {
        reply = ParseResponse(first.body);
        // A reply that is not a JSON object ends the fetch like any other failure.
        if (!reply) first.error = "the first-stage reply is not a JSON object";
    }
    if (!first.error.empty()) Log::Warning("[REMOTECONFIG] 1st remote config error: {}", first.error);
    if (!reply) {
        initialized = true;
        Log::Error("Problem with getting 1st remote config.");
        co_return;
    }

    FetchResult second;
    co_await GetRemoteConfig(reply->url, false, &second);
    std::optional<PelloraRemoteJSONConfig> doc;
    if (!second.failed && !second.body.empty()) {
        doc = ParseDocument(second.body);
        if (!doc) second.error = "the configuration document is not a JSON object";
    }
    if (!second.error.empty()) Log::Warning("[REMOTECONFIG] 2nd remote config error: {}", second.error);
    if (!doc) {
        initialized = true;
        Log::Error("Problem with getting 2nd remote config from URL: {}", sdk::RedactQueryValues(reply->url));
        co_return;
    }

    // From here on the fetched document replaces the local one. A failure in either stage has
    // already returned, leaving the local values untouched.
    ApplyDocument(*doc);
    version = doc->version;
    debug = reply->debug;
    mediation_debugger = reply->mediation_debugger;
    gdpr = reply->gdpr;
    country = reply->country;
    countryCode = reply->country_code;
    // Has to follow ApplyDocument, which would otherwise overwrite the tier's times. The settings
    // are passed by reference from inside adsConfig, which works because a tier changes the timing
    // fields and not this list.
    UpdateCountryTimeSettings(adsConfig.additional_time_settings, country);
    ParseAdjustLevelEndTokens();
    CheckFraudInstallation(country, PelloraManager::installStore);

    std::string path =
        engine::Paths::PersistentDataPath() + "/" + StoredConfigName(PelloraConfig::gameId, AppVersion());
    std::string error;
    // Saves the text as received, not the adjusted fields, so the next start parses the same
    // document without this run's country overrides. A failed write is logged and the fetched
    // settings stay in use.
    if (!engine::WriteFileAtomically(path, second.body, &error)) Log::Error("Save exception: {}", error);
    initialized = true;
}

// Tries the stored copy, then the embedded one. It applies the sections and three flags but does
// not choose a country tier or parse level-end tokens; the routine does that after a successful
// fetch.
void PelloraRemoteConfig::LoadLocalGameConfig(const std::string& gameId, const std::string& v) {
    std::string name = StoredConfigName(gameId, v);
    std::string path = engine::Paths::PersistentDataPath() + "/" + name;
    std::string text;
    std::string source = path;  // named in errors: the stored copy, or the embedded one below
    if (sdk::FileExists(path)) {
        std::string error;
        if (auto t = sdk::ReadFile(path, &error))
            text = std::move(*t);
        else
            Log::Error("LoadLocalGameConfig exception: {}", error);
    } else {
        // With no stored document for this version the earlier fraud judgement is dropped. A file
        // that exists but cannot be read does not take this branch and keeps it.
        Prefs::SetInt("pellora_fraud", 0);
        Prefs::Save();
        Log::Info("Local GameConfig for version {} not found", v);
    }
    try {
        // Text is empty when the stored file is absent, unreadable or has no content, and each
        // case falls back to the embedded copy.
        if (text.empty()) {
            std::string embedded = engine::Paths::ContentPath("sdk/" + name);
            if (sdk::FileExists(embedded)) {
                std::string error;
                auto t = sdk::ReadFile(embedded, &error);
                if (!t) throw std::runtime_error(error);
                text = std::move(*t);
                source = embedded;
            } else {
                Log::Info("Embedded GameConfig for version {} not found", v);
            }
        }
        if (text.empty()) return;
        std::optional<PelloraRemoteJSONConfig> doc = ParseDocument(text);
        // Stored text that does not parse ends up here and is logged; the embedded copy is not
        // tried, and the current settings stay as they were.
        if (!doc) throw std::runtime_error(source + ": the stored configuration is not a JSON object");
        ApplyDocument(*doc);
        debug = doc->debug;
        mediation_debugger = doc->mediation_debugger;
        // The document carries this flag as text: "True" and "true" turn it on, anything else,
        // such as "1", turns it off.
        gdpr = Lower(doc->gdpr) == "true";
    } catch (const std::exception& e) {
        Log::Error("LoadLocalGameConfig Resources exception: {}", e.what());
    }
}

// Copies just the times the tier defines. A tier with after_start alone changes that one value and
// leaves the other three as the document set them.
void PelloraRemoteConfig::AdsAdditonalTimeSettings(const IAdsTimeSettings& tier) {
    if (tier.after_first_start) adsConfig.after_first_start = *tier.after_first_start;
    if (tier.after_start) adsConfig.after_start = *tier.after_start;
    if (tier.after_rewarded) adsConfig.after_rewarded = *tier.after_rewarded;
    if (tier.between_interstitial) adsConfig.between_interstitial = *tier.between_interstitial;
}

// Compares whole names without regard to case, so "us" matches "US" but not "USA". The first
// matching tier in document order wins, and without a match nothing changes.
void PelloraRemoteConfig::UpdateCountryTimeSettings(const std::optional<AdsAdditionalSettings>& settings,
                                                    const std::string& c) {
    if (!settings || settings->countries.empty() || c.empty()) return;
    std::string wanted = Lower(c);
    for (const CountryTier& tier : settings->countries) {
        for (const std::string& name : tier.countries) {
            if (Lower(name) != wanted) continue;
            AdsAdditonalTimeSettings(tier);
            statusOfAdsTimeConfig = tier.id;
            return;
        }
    }
}

// Looks for each keyword anywhere in the campaign text, ignoring case: "retarget" matches
// "US_Retarget_01". The first hit wins, so tier order matters. An empty keyword matches any
// non-empty campaign.
void PelloraRemoteConfig::UpdateCampaignTimeSettings(const std::optional<AdsAdditionalSettings>& settings,
                                                     const std::string& searchInCampaign) {
    if (!settings || settings->campaigns.empty() || searchInCampaign.empty()) return;
    std::string haystack = Lower(searchInCampaign);
    for (const CampaignTier& tier : settings->campaigns) {
        for (const std::string& keyword : tier.campaigns) {
            if (haystack.find(Lower(keyword)) == std::string::npos) continue;
            AdsAdditonalTimeSettings(tier);
            // Unlike the times, both switches are assigned without a presence test, so a matching
            // tier replaces the document's values.
            adsConfig.disable_interstitial = tier.disable_interstitial;
            adsConfig.disable_banner = tier.disable_banner;
            statusOfAdsTimeConfig = tier.id;
            return;
        }
    }
}

// Turns "level:token" entries into pairs: "12:abc" gives level 12 and token "abc". Entries with no
// colon or more than one are skipped, and one bad entry does not stop the rest.
void PelloraRemoteConfig::ParseAdjustLevelEndTokens() {
    if (!gameSettings.adjust_level_end_tokens) return;
    for (const std::string& entry : *gameSettings.adjust_level_end_tokens) {
        size_t colon = entry.find(':');
        if (colon == std::string::npos || entry.find(':', colon + 1) != std::string::npos) continue;
        std::string levelText = entry.substr(0, colon);
        // An integer as a lenient parser takes it: optional blanks and sign, digits only.
        size_t a = levelText.find_first_not_of(" \t"), b = levelText.find_last_not_of(" \t");
        if (a == std::string::npos) continue;
        levelText = levelText.substr(a, b - a + 1);
        // Index of the first digit, after an optional sign. A lone "-" has size 1 and index 1, so
        // the next test drops it.
        size_t digits = (levelText[0] == '-' || levelText[0] == '+') ? 1 : 0;
        if (digits >= levelText.size() || levelText.find_first_not_of("0123456789", digits) != std::string::npos)
            continue;
        // Parsed wide and then narrowed: 3000000000 fits in long long but fails the int range
        // check below, while a number too big for long long makes stoll throw. Both entries are
        // skipped.
        long long value = 0;
        try {
            value = std::stoll(levelText);
        } catch (...) {
            continue;
        }
        if (value < INT32_MIN || value > INT32_MAX) continue;
        parsedEndTokens.push_back({static_cast<int>(value), entry.substr(colon + 1)});
    }
}

// The order of the tests decides: "none" lifts a block whatever else is listed, then installs from
// Google Play are left as they are, and only then can the country or "all" set a block.
void PelloraRemoteConfig::CheckFraudInstallation(const std::string& c, const std::string& installer) {
    const auto& rules = gameInternalSettings.block_fraud_events;
    // Without a rule list every lookup is false, so an existing block is neither set nor lifted.
    // Words must match exactly, including case, unlike the country tiers.
    auto has = [&](const std::string& word) {
        return rules && std::find(rules->begin(), rules->end(), word) != rules->end();
    };
    if (has("none")) {
        PelloraManager::blockFraudEvents = false;
        Prefs::SetInt("pellora_fraud", 0);
        Prefs::DeleteKey("pellora_send_fraud_app_start");
        Prefs::DeleteKey("pellora_send_fraud_app_store");
        Prefs::Save();
        return;
    }
    if (installer == "com.android.vending") return;
    if (has(c) || has("all")) {
        // Sets the flag for this run and the preference for later starts, where the routine reads
        // it before any request.
        PelloraManager::blockFraudEvents = true;
        Prefs::SetInt("pellora_fraud", 1);
        Prefs::Save();
    }
}
