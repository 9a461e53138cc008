// Texts in the player's language from the `localization` rows of the remote configuration, with
// five numbered placeholders "{1}".."{5}" and the escapes "\n" and "\t":
//   PelloraLocalization::GetLocalizedText("gdpr_title");
//   PelloraLocalization::GetLocalizedText("reward", "50");          // "{1}" becomes 50
// A language without texts falls back to English; a missing key gives "NOT FOUND[key]".
#pragma once
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "sdk/PelloraLanguages.h"
#include "sdk/PelloraRemoteJSONConfig.h"

class PelloraLocalization {
public:
    using Value = std::optional<std::string_view>;

    static PelloraLanguages currentLanguage;
    static std::unordered_map<std::string, std::map<PelloraLanguages, std::string>> localizationTexts;
    static std::vector<PelloraLanguages> supportedLanguages;
    static bool keyNotFound;

    // Replaces every text (called whenever a configuration document is applied) and picks the
    // device's language again.
    static void Setup(const std::vector<LocalizationData>& localizationDatas);
    static std::string GetLocalizedText(const std::string& key, Value val1 = std::nullopt, Value val2 = std::nullopt,
                                        Value val3 = std::nullopt, Value val4 = std::nullopt,
                                        Value val5 = std::nullopt);
    static bool NoLocalizationKey(const std::string& key);
    static void OverrideLanguage(PelloraLanguages language);
    // The platform's default-locale language code ("pl", "hi", ...); "" when it cannot be read.
    static std::string GetNativeSystemLanguage();
    // The device's language in the engine's system-language numbering (Unknown when the locale
    // names none of them), from the process locale.
    static PelloraLanguages SystemLanguage();
    // A locale such as "pt_BR.UTF-8" or "zh-Hant-TW" as a system language.
    static PelloraLanguages LanguageOfLocale(std::string_view locale);

    static void ResetForTests();
};
