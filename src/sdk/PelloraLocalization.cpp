/*
 * Keeps a table of texts by key and answers lookups in one current language. Setup fills the table
 * and settles the language: the process locale goes through LanguageOfLocale, an unresolved one
 * gets a second look through the native locale, and a language outside supportedLanguages becomes
 * English. GetLocalizedText reads what Setup left, so a key asked for before the first Setup
 * counts as not found. This state is static and has no lock, so calls must not overlap across
 * threads.
 */
#include "sdk/PelloraLocalization.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "engine/core/Locale.h"
#include "engine/core/Log.h"
#include "sdk/native/NativeBridge.h"

namespace {

// The default for supportedLanguages, used at load and again by ResetForTests. A language added
// here also needs its line in Setup, or its lookups show the English text.
const std::vector<PelloraLanguages> kSupported = {PelloraLanguages::Arabic,
                                                  PelloraLanguages::German,
                                                  PelloraLanguages::English,
                                                  PelloraLanguages::French,
                                                  PelloraLanguages::Italian,
                                                  PelloraLanguages::Japanese,
                                                  PelloraLanguages::Korean,
                                                  PelloraLanguages::Portuguese,
                                                  PelloraLanguages::Russian,
                                                  PelloraLanguages::Spanish,
                                                  PelloraLanguages::Turkish,
                                                  PelloraLanguages::Chinese,
                                                  PelloraLanguages::ChineseTraditional,
                                                  PelloraLanguages::ChineseSimplified,
                                                  PelloraLanguages::Hindi};

// Indexed by the enum's numeric value, so the order must follow PelloraLanguages exactly:
// "Unknown" sits at 42 and "Hindi" at 43.
const char* const kNames[] = {
    "Afrikaans",  "Arabic",   "Basque",  "Belarusian",    "Bulgarian",  "Catalan",           "Chinese",
    "Czech",      "Danish",   "Dutch",   "English",       "Estonian",   "Faroese",           "Finnish",
    "French",     "German",   "Greek",   "Hebrew",        "Hugarian",   "Icelandic",         "Indonesian",
    "Italian",    "Japanese", "Korean",  "Latvian",       "Lithuanian", "Norwegian",         "Polish",
    "Portuguese", "Romanian", "Russian", "SerboCroatian", "Slovak",     "Slovenian",         "Spanish",
    "Swedish",    "Thai",     "Turkish", "Ukrainian",     "Vietnamese", "ChineseSimplified", "ChineseTraditional",
    "Unknown",    "Hindi"};

// ISO 639-1 codes of the system languages (Chinese is split by script or region below).
struct CodeLanguage {
    const char* code;
    PelloraLanguages language;
};
// Some languages have several codes, such as the older "iw" and "in" beside "he" and "id". Hindi
// has no entry, so "hi" resolves to Unknown here and is picked up by Setup instead.
const CodeLanguage kCodes[] = {{"af", PelloraLanguages::Afrikaans},     {"ar", PelloraLanguages::Arabic},
                               {"eu", PelloraLanguages::Basque},        {"be", PelloraLanguages::Belarusian},
                               {"bg", PelloraLanguages::Bulgarian},     {"ca", PelloraLanguages::Catalan},
                               {"cs", PelloraLanguages::Czech},         {"da", PelloraLanguages::Danish},
                               {"nl", PelloraLanguages::Dutch},         {"en", PelloraLanguages::English},
                               {"et", PelloraLanguages::Estonian},      {"fo", PelloraLanguages::Faroese},
                               {"fi", PelloraLanguages::Finnish},       {"fr", PelloraLanguages::French},
                               {"de", PelloraLanguages::German},        {"el", PelloraLanguages::Greek},
                               {"he", PelloraLanguages::Hebrew},        {"iw", PelloraLanguages::Hebrew},
                               {"hu", PelloraLanguages::Hugarian},      {"is", PelloraLanguages::Icelandic},
                               {"id", PelloraLanguages::Indonesian},    {"in", PelloraLanguages::Indonesian},
                               {"it", PelloraLanguages::Italian},       {"ja", PelloraLanguages::Japanese},
                               {"ko", PelloraLanguages::Korean},        {"lv", PelloraLanguages::Latvian},
                               {"lt", PelloraLanguages::Lithuanian},    {"nb", PelloraLanguages::Norwegian},
                               {"nn", PelloraLanguages::Norwegian},     {"no", PelloraLanguages::Norwegian},
                               {"pl", PelloraLanguages::Polish},        {"pt", PelloraLanguages::Portuguese},
                               {"ro", PelloraLanguages::Romanian},      {"ru", PelloraLanguages::Russian},
                               {"sh", PelloraLanguages::SerboCroatian}, {"sr", PelloraLanguages::SerboCroatian},
                               {"hr", PelloraLanguages::SerboCroatian}, {"bs", PelloraLanguages::SerboCroatian},
                               {"sk", PelloraLanguages::Slovak},        {"sl", PelloraLanguages::Slovenian},
                               {"es", PelloraLanguages::Spanish},       {"sv", PelloraLanguages::Swedish},
                               {"th", PelloraLanguages::Thai},          {"tr", PelloraLanguages::Turkish},
                               {"uk", PelloraLanguages::Ukrainian},     {"vi", PelloraLanguages::Vietnamese}};

// The cast to unsigned char matters: std::tolower is undefined for negative values, which bytes
// above 127 become where char is signed.
std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The search resumes behind the inserted text, so a replacement that itself contains `from` is not
// expanded again and the loop ends. `from` must not be empty.
void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

}  // namespace

const char* PelloraLanguageName(PelloraLanguages language) {
    int i = static_cast<int>(language);
    return i >= 0 && i < static_cast<int>(std::size(kNames)) ? kNames[i] : "Unknown";
}

PelloraLanguages PelloraLocalization::currentLanguage = PelloraLanguages::English;
std::unordered_map<std::string, std::map<PelloraLanguages, std::string>> PelloraLocalization::localizationTexts;
// Copies kSupported during static initialization, which is sound because kSupported is defined
// earlier in the same source file and so is built first.
std::vector<PelloraLanguages> PelloraLocalization::supportedLanguages = kSupported;
bool PelloraLocalization::keyNotFound = false;

void PelloraLocalization::ResetForTests() {
    currentLanguage = PelloraLanguages::English;
    localizationTexts.clear();
    supportedLanguages = kSupported;
    keyNotFound = false;
}

PelloraLanguages PelloraLocalization::LanguageOfLocale(std::string_view locale) {
    // "ll[_-]Script-or-REGION[.charset][@modifier]"
    std::string l = Lower(locale.substr(0, locale.find_first_of(".@")));
    // "pt_BR.UTF-8" has become "pt_br" by now and gives "pt"; a locale without a separator is
    // taken whole, so "C" gives "c", matches no code and ends as Unknown.
    std::string code = l.substr(0, l.find_first_of("_-"));
    // Chinese needs the rest of the locale: "zh-Hant-TW" and "zh_HK" are Traditional, while
    // "zh_CN" and a bare "zh" are Simplified.
    if (code == "zh") {
        bool traditional = l.find("hant") != std::string::npos || l.find("tw") != std::string::npos ||
                           l.find("hk") != std::string::npos || l.find("mo") != std::string::npos;
        return traditional ? PelloraLanguages::ChineseTraditional : PelloraLanguages::ChineseSimplified;
    }
    for (const CodeLanguage& c : kCodes)
        if (code == c.code) return c.language;
    return PelloraLanguages::Unknown;
}

PelloraLanguages PelloraLocalization::SystemLanguage() { return LanguageOfLocale(engine::ProcessLocale()); }

std::string PelloraLocalization::GetNativeSystemLanguage() {
    static const sdk::native::NativeClass locale("java.util.Locale");
    auto r = locale.CallStatic<std::string>("getLanguage");
    if (!r.ok) {
        engine::Log::Error("[Pellora] {}", r.error);
        return "";
    }
    return r.value;
}

// The old table is dropped first, so keys missing from the new rows disappear. A language set
// through OverrideLanguage is lost here too, and a caller that wants to keep it must set it again
// afterwards.
void PelloraLocalization::Setup(const std::vector<LocalizationData>& rows) {
    localizationTexts.clear();
    currentLanguage = SystemLanguage();
    if (currentLanguage == PelloraLanguages::Unknown)
        currentLanguage = GetNativeSystemLanguage() == "hi" ? PelloraLanguages::Hindi : PelloraLanguages::English;
    // For example, "pl_PL" resolves to Polish, which has a code but is not among the default
    // supported languages, so the game runs in English.
    if (std::find(supportedLanguages.begin(), supportedLanguages.end(), currentLanguage) == supportedLanguages.end()) {
        engine::Log::Warning("Lanugage: {} is not supported! Changing to English!",
                             PelloraLanguageName(currentLanguage));
        currentLanguage = PelloraLanguages::English;
    }
    for (const LocalizationData& row : rows) {
        std::map<PelloraLanguages, std::string>& texts = localizationTexts[row.code];
        // When two rows share a code, the later one replaces the earlier one completely instead of
        // being merged with it.
        texts.clear();
        texts[PelloraLanguages::Arabic] = row.ar;
        texts[PelloraLanguages::German] = row.de;
        texts[PelloraLanguages::English] = row.en;
        texts[PelloraLanguages::French] = row.fr;
        texts[PelloraLanguages::Italian] = row.it;
        texts[PelloraLanguages::Japanese] = row.jp;
        texts[PelloraLanguages::Korean] = row.ko;
        texts[PelloraLanguages::Portuguese] = row.pt;
        texts[PelloraLanguages::Russian] = row.ru;
        texts[PelloraLanguages::Spanish] = row.sp;
        texts[PelloraLanguages::Turkish] = row.tr;
        // The rows carry a single Chinese text, stored under three languages so that a lookup
        // succeeds whichever variant the locale gave.
        texts[PelloraLanguages::Chinese] = row.zh;
        texts[PelloraLanguages::ChineseTraditional] = row.zh;
        texts[PelloraLanguages::ChineseSimplified] = row.zh;
        texts[PelloraLanguages::Hindi] = row.hi;
    }
}

std::string PelloraLocalization::GetLocalizedText(const std::string& key, Value val1, Value val2, Value val3,
                                                  Value val4, Value val5) {
    // Cleared on entry, so the flag tells about the latest lookup alone; read it before asking for
    // another text.
    keyNotFound = false;
    auto entry = localizationTexts.find(key);
    if (entry == localizationTexts.end()) {
        keyNotFound = true;
        return "NOT FOUND[" + key + "]";
    }
    // A row without a text in this language (absent or empty) shows its English text.
    const std::map<PelloraLanguages, std::string>& texts = entry->second;
    // The entry can be absent as well as empty, because OverrideLanguage may choose a language
    // that Setup stores no text for. If the English text is empty too, the result is an empty
    // string.
    auto it = texts.find(currentLanguage);
    std::string text;
    if (it != texts.end() && !it->second.empty()) {
        text = it->second;
    } else if (auto en = texts.find(PelloraLanguages::English); en != texts.end()) {
        text = en->second;
    }
    const std::array<Value, 5> values = {val1, val2, val3, val4, val5};
    static const char* const kPlaceholders[] = {"{1}", "{2}", "{3}", "{4}", "{5}"};
    // A value that was not passed leaves its placeholder visible in the text, while an empty
    // string removes it. With "Win {1}" and "50" the result is "Win 50".
    for (size_t i = 0; i < values.size(); ++i)
        if (values[i]) ReplaceAll(text, kPlaceholders[i], *values[i]);
    // The rows hold a backslash followed by a letter, two characters that become one control
    // character here. This runs after the values are in, so the same escapes inside a value are
    // converted as well.
    ReplaceAll(text, "\\n", "\n");
    ReplaceAll(text, "\\t", "\t");
    return text;
}

// Asks the table directly and leaves keyNotFound alone, unlike a trial call of GetLocalizedText.
bool PelloraLocalization::NoLocalizationKey(const std::string& key) { return !localizationTexts.contains(key); }

// Takes effect with the next lookup. The language is not checked against supportedLanguages; one
// without texts shows English.
void PelloraLocalization::OverrideLanguage(PelloraLanguages language) { currentLanguage = language; }
