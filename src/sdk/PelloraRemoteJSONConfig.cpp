/*
 * Maps the configuration JSON onto typed structs. Each Read passes the shared reader a key, the
 * field to fill and the path p of the enclosing object, and a key with no line here is not read.
 * The parsing code enters through PelloraRemoteJSONConfig for the full document and
 * RemoteConfigResponse for the first-stage reply, both with the path "$". It hands over one
 * JsonMembers object and logs the errors gathered there after Read returns.
 */
#include "sdk/PelloraRemoteJSONConfig.h"

// The strings are the names used in the JSON, so renaming a field must leave its string unchanged.
void PelloraGameSettings::Read(sdk::JsonMembers& m, const sdk::Json& j, const std::string& p) {
    m(j, "facebook_id", facebook_id, p);
    m(j, "facebook_name", facebook_name, p);
    m(j, "facebook_client_token", facebook_client_token, p);
    m(j, "ga_key", ga_key, p);
    m(j, "ga_secret", ga_secret, p);
    m(j, "admob_id", admob_id, p);
    m(j, "adjust_id", adjust_id, p);
    // Kept as raw "level:token" strings; ParseAdjustLevelEndTokens splits them later and skips bad
    // entries one by one.
    m(j, "adjust_level_end_tokens", adjust_level_end_tokens, p);
    m(j, "firebase_level_end", firebase_level_end, p);
    m(j, "adjust_iap_tokens", adjust_iap_tokens, p);
    m(j, "notification_level_show", notification_level_show, p);
    m(j, "live_version", live_version, p);
    m(j, "nimbrel_schema", nimbrel_schema, p);
    m(j, "nimbrel_host", nimbrel_host, p);
    m(j, "nimbrel_port", nimbrel_port, p);
    m(j, "nimbrel_key", nimbrel_key, p);
}

void PelloraGameInternals::Read(sdk::JsonMembers& m, const sdk::Json& j, const std::string& p) {
    // Works together with the gdpr flag held by PelloraRemoteConfig: IsNotUserConsentSet is true
    // when both are.
    m(j, "gdpr_enabled", gdpr_enabled, p);
    m(j, "offline_time_enabled", offline_time_enabled, p);
    m(j, "banner_enabled", banner_enabled, p);
    m(j, "interstitial_enabled", interstitial_enabled, p);
    m(j, "rewarded_enabled", rewarded_enabled, p);
    m(j, "notification_enabled", notification_enabled, p);
    m(j, "firebase_ads_events_enabled", firebase_ads_events_enabled, p);
    m(j, "use_banner_version_settings", use_banner_version_settings, p);
    m(j, "s2s_adjust_iap_events", s2s_adjust_iap_events, p);
    m(j, "events_disable_all", events_disable_all, p);
    m(j, "events_disable_custom", events_disable_custom, p);
    // CheckFraudInstallation gives "none" and "all" a special meaning and compares other entries
    // with the country. A missing list leaves the current judgement unchanged.
    m(j, "block_fraud_events", block_fraud_events, p);
}

namespace {
// Shared by both tier types so their time keys stay the same. The fields can be empty, and
// AdsAdditonalTimeSettings relies on that to tell a time that was not given from one to apply.
void ReadTimes(IAdsTimeSettings& t, sdk::JsonMembers& m, const sdk::Json& j, const std::string& p) {
    m(j, "after_first_start", t.after_first_start, p);
    m(j, "after_start", t.after_start, p);
    m(j, "after_rewarded", t.after_rewarded, p);
    m(j, "between_interstitial", t.between_interstitial, p);
}
}  // namespace

void CountryTier::Read(sdk::JsonMembers& m, const sdk::Json& j, const std::string& p) {
    // Ends up in statusOfAdsTimeConfig when this tier matches, so it shows which tier is in force.
    m(j, "id", id, p);
    m(j, "countries", countries, p);
    ReadTimes(*this, m, j, p);
}

// Differs from a country tier in matching by keyword and in carrying two switches, which replace
// those in the ad configuration when the tier matches.
void CampaignTier::Read(sdk::JsonMembers& m, const sdk::Json& j, const std::string& p) {
    m(j, "id", id, p);
    m(j, "campaigns", campaigns, p);
    ReadTimes(*this, m, j, p);
    m(j, "disable_interstitial", disable_interstitial, p);
    m(j, "disable_banner", disable_banner, p);
}

// Order within both lists counts, because the lookups stop at the first tier that matches.
void AdsAdditionalSettings::Read(sdk::JsonMembers& m, const sdk::Json& j, const std::string& p) {
    m(j, "countries", countries, p);
    m(j, "campaigns", campaigns, p);
}

// The four single time values are the base that a matching tier may override;
// between_interstitial_array is not touched by tiers.
void PelloraAdsConfig::Read(sdk::JsonMembers& m, const sdk::Json& j, const std::string& p) {
    m(j, "after_start", after_start, p);
    m(j, "between_interstitial", between_interstitial, p);
    m(j, "between_interstitial_array", between_interstitial_array, p);
    m(j, "after_rewarded", after_rewarded, p);
    m(j, "after_first_start", after_first_start, p);
    m(j, "additional_time_settings", additional_time_settings, p);
    m(j, "test_ads", test_ads, p);
    m(j, "disable_interstitial", disable_interstitial, p);
    m(j, "disable_banner", disable_banner, p);
}

void PelloraAdsInternals::Read(sdk::JsonMembers& m, const sdk::Json& j, const std::string& p) {
    m(j, "amazon_app_id", amazon_app_id, p);
    m(j, "amazon_banner_id", amazon_banner_id, p);
    m(j, "amazon_banner_tablet_id", amazon_banner_tablet_id, p);
    // The key is spelled this way in the JSON too, so correcting the spelling here alone would
    // stop the value from being read.
    m(j, "amazon_interstital_id", amazon_interstital_id, p);
    m(j, "amazon_rewarded_id", amazon_rewarded_id, p);
    m(j, "banner_id", banner_id, p);
    m(j, "interstitial_id", interstitial_id, p);
    m(j, "rewarded_id", rewarded_id, p);
    // Separate from the banner_enabled in PelloraGameInternals: the two come from different
    // sections and may disagree.
    m(j, "banner_enabled", banner_enabled, p);
}

void PelloraAdsPlacments::Read(sdk::JsonMembers& m, const sdk::Json& j, const std::string& p) {
    m(j, "placement", placement, p);
    m(j, "status", status, p);
    m(j, "type", type, p);
}

void PelloraCrossPromoItem::Read(sdk::JsonMembers& m, const sdk::Json& j, const std::string& p) {
    m(j, "app_id", app_id, p);
    m(j, "icon", icon, p);
    m(j, "name", name, p);
    m(j, "sequence", sequence, p);
    m(j, "store_url", store_url, p);
}

void PelloraCrossPromoData::Read(sdk::JsonMembers& m, const sdk::Json& j, const std::string& p) {
    // The same key occurs at two levels: the document's cross_promo holds an object, and the list
    // sits under cross_promo inside it.
    m(j, "cross_promo", cross_promo, p);
}

// A new text column needs both a field and a line here. The entries go as one list to
// PelloraLocalization::Setup.
void LocalizationData::Read(sdk::JsonMembers& m, const sdk::Json& j, const std::string& p) {
    m(j, "code", code, p);
    m(j, "ar", ar, p);
    m(j, "de", de, p);
    m(j, "en", en, p);
    m(j, "fr", fr, p);
    m(j, "hi", hi, p);
    m(j, "it", it, p);
    m(j, "jp", jp, p);
    m(j, "ko", ko, p);
    m(j, "pt", pt, p);
    m(j, "ru", ru, p);
    m(j, "sp", sp, p);
    m(j, "tr", tr, p);
    m(j, "zh", zh, p);
}

void PelloraRemoteJSONConfig::Read(sdk::JsonMembers& m, const sdk::Json& j, const std::string& p) {
    m(j, "game_config", game_config, p);
    m(j, "game_settings", game_settings, p);
    m(j, "internals", internals, p);
    m(j, "ad_config", ad_config, p);
    m(j, "ad_internals", ad_internals, p);
    m(j, "ads_placements", ads_placements, p);
    m(j, "cross_promo", cross_promo, p);
    m(j, "localization", localization, p);
    // Becomes PelloraRemoteConfig::version after a successful fetch; the local load does not copy
    // it.
    m(j, "version", version, p);
    m(j, "debug", debug, p);
    m(j, "mediation_debugger", mediation_debugger, p);
    // Text in this document, compared with "true" by the local load. After a fetch the flag comes
    // from the reply instead.
    m(j, "gdpr", gdpr, p);
}

void RemoteConfigResponse::Read(sdk::JsonMembers& m, const sdk::Json& j, const std::string& p) {
    m(j, "debug", debug, p);
    m(j, "mediation_debugger", mediation_debugger, p);
    m(j, "gdpr", gdpr, p);
    // Selects the country tier and feeds the fraud check, so it affects more than display.
    m(j, "country", country, p);
    m(j, "country_code", country_code, p);
    // Address of the second request, which fetches the full document.
    m(j, "url", url, p);
}
