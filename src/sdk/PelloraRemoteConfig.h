// The publisher's remote configuration: the stored (or embedded) document applied at start, the
// two-stage fetch from the configuration server, country and campaign timing tiers, level-end
// tokens and the fraud judgement of the install.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "engine/routine/Routine.h"
#include "sdk/PelloraRemoteJSONConfig.h"

class PelloraRemoteConfig {
public:
    static PelloraRemoteJSONConfig remoteJsonConfig;
    static PelloraGameSettings gameSettings;
    static PelloraGameInternals gameInternalSettings;
    static PelloraAdsConfig adsConfig;
    static PelloraAdsInternals adsInternalSettings;
    static std::optional<std::vector<PelloraAdsPlacments>> adsPlacmentSettings;
    static std::optional<PelloraCrossPromoData> crossPromoData;
    static std::vector<AdjustLevelEndTokens> parsedEndTokens;
    static std::string version;
    static bool debug, mediation_debugger, gdpr;
    static std::string country, countryCode;
    static std::string statusOfAdsTimeConfig;
    static bool initialized;

    static engine::Routine RemoteConfigRoutine();
    static std::string GetRemoteConfigUrl();
    static void UpdateCountryTimeSettings(const std::optional<AdsAdditionalSettings>& settings,
                                          const std::string& country);
    static void UpdateCampaignTimeSettings(const std::optional<AdsAdditionalSettings>& adsGameRemoteCampaigns,
                                           const std::string& searchInCampaign);
    static void AdsAdditonalTimeSettings(const IAdsTimeSettings& tier);
    static std::vector<AdjustLevelEndTokens> GetParsedTokens() { return parsedEndTokens; }
    static void ParseAdjustLevelEndTokens();
    static void CheckFraudInstallation(const std::string& country, const std::string& installer);
    static void LoadLocalGameConfig(const std::string& gameId, const std::string& version);
    static bool IsNotUserConsentSet() { return gameInternalSettings.gdpr_enabled && gdpr; }
    static bool IsGdprEnabled() { return gameInternalSettings.gdpr_enabled; }
    static bool IsGdprForEurope() { return gdpr; }

    // Parses a document leniently: malformed members are logged and skipped. nullopt when the
    // text is not a JSON object at all (logged).
    static std::optional<PelloraRemoteJSONConfig> ParseDocument(const std::string& text);
    static std::optional<RemoteConfigResponse> ParseResponse(const std::string& text);
    // Replaces every section with the document's.
    static void ApplyDocument(const PelloraRemoteJSONConfig& doc);
    static std::string StoredConfigName(const std::string& gameId, const std::string& version);

    static void ResetForTests();
};
