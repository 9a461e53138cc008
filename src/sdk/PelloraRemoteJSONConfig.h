// The publisher's configuration document and its sections, with the defaults that apply when a
// member is absent. Each record reads its members leniently (see JsonMembers).
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "sdk/JsonMembers.h"
#include "sdk/RemoteGameConfig.h"

// Plain records for the remote configuration, each filled by its own Read from one JSON object
// while problems gather in a shared JsonMembers. PelloraRemoteJSONConfig is the root and holds the
// other sections, by value where defaults are enough and in std::optional where absence has to
// stay visible. The initialisers here are the values a record has before Read runs.
// RemoteConfigResponse stands apart from that tree: it is the small reply that carries the
// document's url.
struct PelloraGameSettings {
    std::string facebook_id, facebook_name, facebook_client_token, ga_key, ga_secret, admob_id, adjust_id;
    // Optional, so a missing list can be told from an empty one; adjust_iap_tokens below is a
    // plain vector and cannot make that distinction.
    std::optional<std::vector<std::string>> adjust_level_end_tokens;
    // Starts at -1, not 0, so an untouched field differs from an explicit level 0.
    int firebase_level_end = -1;
    std::vector<std::string> adjust_iap_tokens;
    int notification_level_show = 0;
    std::string live_version, nimbrel_schema, nimbrel_host, nimbrel_port, nimbrel_key;

    // p is the path of j within the document, so an error gathered in m can name the member it
    // concerns.
    void Read(sdk::JsonMembers& m, const sdk::Json& j, const std::string& p);
};

struct PelloraGameInternals {
    bool gdpr_enabled = false;
    bool offline_time_enabled = false;
    // The ad formats start enabled and the events_disable flags start false, so an empty section
    // switches nothing off.
    bool banner_enabled = true;
    bool interstitial_enabled = true;
    bool rewarded_enabled = true;
    bool notification_enabled = true;
    bool firebase_ads_events_enabled = true;
    bool use_banner_version_settings = false;
    bool s2s_adjust_iap_events = true;
    bool events_disable_all = false;
    bool events_disable_custom = false;
    std::optional<std::vector<std::string>> block_fraud_events;

    void Read(sdk::JsonMembers& m, const sdk::Json& j, const std::string& p);
};

// The four optional timing values a tier may set.
struct IAdsTimeSettings {
    // There are no defaults at this level: an empty optional means the tier says nothing, while a
    // stored 0 is a real setting of zero.
    std::optional<int> after_first_start, after_start, after_rewarded, between_interstitial;
};

struct CountryTier : IAdsTimeSettings {
    std::string id;
    std::vector<std::string> countries;
    void Read(sdk::JsonMembers& m, const sdk::Json& j, const std::string& p);
};

struct CampaignTier : IAdsTimeSettings {
    std::string id;
    std::vector<std::string> campaigns;
    // Plain flags, unlike the inherited timings: a tier that omits one looks the same as a tier
    // that sets it to false.
    bool disable_interstitial = false;
    bool disable_banner = false;
    void Read(sdk::JsonMembers& m, const sdk::Json& j, const std::string& p);
};

// Two independent tier lists; nothing in this record ranks a country match above a campaign match.
struct AdsAdditionalSettings {
    std::vector<CountryTier> countries;
    std::vector<CampaignTier> campaigns;
    void Read(sdk::JsonMembers& m, const sdk::Json& j, const std::string& p);
};

struct PelloraAdsConfig {
    // The base timings are plain ints with working defaults, so they have a value even when the
    // document gives none, unlike the optional ones in a tier.
    int after_start = 30;
    int between_interstitial = 35;
    // Kept beside the single between_interstitial value; the record stores both and does not
    // choose between them.
    std::optional<std::vector<int>> between_interstitial_array;
    int after_rewarded = 45;
    int after_first_start = 0;
    std::optional<AdsAdditionalSettings> additional_time_settings;
    bool test_ads = false;
    bool disable_interstitial = false;
    bool disable_banner = false;
    void Read(sdk::JsonMembers& m, const sdk::Json& j, const std::string& p);
};

struct PelloraAdsInternals {
    std::string amazon_app_id, amazon_banner_id, amazon_banner_tablet_id, amazon_interstital_id, amazon_rewarded_id,
        banner_id, interstitial_id, rewarded_id;
    // Separate from PelloraGameInternals::banner_enabled, which has the same name and also starts
    // true; a change to one does not reach the other.
    bool banner_enabled = true;
    void Read(sdk::JsonMembers& m, const sdk::Json& j, const std::string& p);
};

// on is 0, so a value-initialised status means on. PelloraAdsPlacments stores its status as text,
// not as this type.
enum class remotePlacmentStatus { on = 0, off = 1 };

struct PelloraAdsPlacments {
    std::string placement, status, type;
    void Read(sdk::JsonMembers& m, const sdk::Json& j, const std::string& p);
};

struct PelloraCrossPromoItem {
    std::string app_id, icon, name;
    // Items that omit the member all share 0, so sequence numbers need not be unique.
    int sequence = 0;
    std::string store_url;
    void Read(sdk::JsonMembers& m, const sdk::Json& j, const std::string& p);
};

struct PelloraCrossPromoData {
    std::vector<PelloraCrossPromoItem> cross_promo;
    void Read(sdk::JsonMembers& m, const sdk::Json& j, const std::string& p);
};

struct LocalizationData {
    std::string code, ar, de, en, fr, hi, it, jp, ko, pt, ru, sp, tr, zh;
    void Read(sdk::JsonMembers& m, const sdk::Json& j, const std::string& p);
};

struct PelloraRemoteJSONConfig {
    RemoteGameConfig game_config;
    PelloraGameSettings game_settings;
    PelloraGameInternals internals;
    PelloraAdsConfig ad_config;
    PelloraAdsInternals ad_internals;
    // These three sections may be absent as a whole; check has_value() before use, which the
    // sections above do not need.
    std::optional<std::vector<PelloraAdsPlacments>> ads_placements;
    std::optional<PelloraCrossPromoData> cross_promo;
    std::optional<std::vector<LocalizationData>> localization;
    std::string version;
    bool debug = false;
    bool mediation_debugger = false;
    // Text here but a bool in RemoteConfigResponse, so the two cannot be copied across without a
    // conversion.
    std::string gdpr;
    void Read(sdk::JsonMembers& m, const sdk::Json& j, const std::string& p);
};

// The first-stage reply: where to fetch the document, and the player's country.
struct RemoteConfigResponse {
    bool debug = false;
    bool mediation_debugger = false;
    bool gdpr = false;
    std::string country, country_code, url;
    void Read(sdk::JsonMembers& m, const sdk::Json& j, const std::string& p);
};

struct AdjustLevelEndTokens {
    int endLevel = 0;
    std::string endToken;
    // Compares level and token together: {5, "a"} and {5, "b"} are different entries.
    bool operator==(const AdjustLevelEndTokens&) const = default;
};

enum class FraudRule { none = 0, all = 1 };
