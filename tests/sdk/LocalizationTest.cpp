// Localisation: the device language from the process locale, the English fallback, placeholders
// and escapes, missing keys, and the texts arriving with every applied configuration document.
#include <cstdlib>
#include <optional>

#include "SdkTestSupport.h"
#include "sdk/PelloraLocalization.h"

using namespace sdktest;

namespace {

// Each test sets a locale in the environment, hands rows or a document to the SDK, and reads back
// the chosen language and texts. The environment belongs to the whole process, so the fixture
// keeps the old values in saved and puts them back after each test.
class LocalizationTest : public SdkTest {
protected:
    void SetUp() override {
        SdkTest::SetUp();
        // All three variables are cleared first, so the locale a test puts in LC_ALL is not mixed
        // with what the machine has set.
        for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
            const char* v = std::getenv(name);
            // An unset variable is kept as nullopt, apart from one set to an empty string. The
            // value is copied because the pointer from getenv may not outlive the unsetenv below.
            saved.push_back({name, v ? std::optional<std::string>(v) : std::nullopt});
            ::unsetenv(name);
        }
    }
    void TearDown() override {
        for (auto& [name, value] : saved) {
            if (value)
                ::setenv(name, value->c_str(), 1);
            else
                ::unsetenv(name);
        }
        SdkTest::TearDown();
    }
    // LC_ALL takes precedence over LC_MESSAGES and LANG under POSIX, so this one variable decides
    // the locale.
    static void SetLocale(const char* locale) { ::setenv("LC_ALL", locale, 1); }

    // The hello row has no Korean or French text and lines has English only, so a lookup in those
    // languages shows the fallback.
    static std::vector<LocalizationData> Rows() {
        LocalizationData hello;
        hello.code = "hello";
        hello.en = "Hello {1}, you are {2}th";
        hello.de = "Hallo {1}, du bist {2}.";
        hello.hi = "नमस्ते {1}";
        hello.zh = "你好 {1}";
        LocalizationData lines;
        lines.code = "lines";
        // The doubled backslashes leave a backslash and a letter in the text, which the lookup
        // must turn into a real newline and tab. {1} stands twice, so one value has to fill both
        // places.
        lines.en = "one\\ntwo\\tthree {1}{1}";
        return {hello, lines};
    }

    std::vector<std::pair<const char*, std::optional<std::string>>> saved;
};

}  // namespace

TEST_F(LocalizationTest, DeviceLanguageChoosesTheTextsAndUnsupportedOnesFallBackToEnglish) {
    struct Case {
        const char* locale;
        PelloraLanguages language;
        const char* hello;
        // True when the language itself is refused. Korean expects no warning: the language stays
        // Korean and just the missing text is taken from English.
        bool warns;
    };
    const Case cases[] = {
        {"de_DE.UTF-8", PelloraLanguages::German, "Hallo Ana, du bist 3.", false},
        {"pl_PL.UTF-8", PelloraLanguages::English, "Hello Ana, you are 3th", true},  // Polish: not supported
        {"ko_KR.UTF-8", PelloraLanguages::Korean, "Hello Ana, you are 3th", false},  // no Korean text
        {"zh_TW.UTF-8", PelloraLanguages::ChineseTraditional, "你好 Ana", false},    // zh fills all three
        {"hi_IN.UTF-8", PelloraLanguages::Hindi, "नमस्ते Ana", false},                 // via the platform's code
        {"xx_YY", PelloraLanguages::English, "Hello Ana, you are 3th", false},       // unknown everywhere
        {"C", PelloraLanguages::English, "Hello Ana, you are 3th", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        // Without this the warning from the Polish case would still be found in the Korean case,
        // which expects none.
        logged.clear();
        SetLocale(c.locale);
        PelloraLocalization::Setup(Rows());
        EXPECT_EQ(PelloraLocalization::currentLanguage, c.language);
        EXPECT_EQ(PelloraManager::GetLocalizedText("hello", "Ana", "3"), c.hello);
        EXPECT_EQ(Logged("is not supported! Changing to English!"), c.warns);
    }
    SetLocale("pl_PL.UTF-8");
    logged.clear();
    PelloraLocalization::Setup(Rows());
    EXPECT_TRUE(Logged("Lanugage: Polish is not supported! Changing to English!"));
    // The platform's locale service is asked only when the system language is unknown.
    EXPECT_FALSE(Calls("getLanguage").empty());
    // The recorded call comes from loop cases such as hi_IN, whose system language is Unknown.
    // Polish, set up last, is known and needs no platform call.
    EXPECT_EQ(Calls("getLanguage")[0]["class"], "java.util.Locale");
}

TEST_F(LocalizationTest, PlaceholdersEscapesAndMissingKeys) {
    SetLocale("en_GB.UTF-8");
    PelloraLocalization::Setup(Rows());
    // Only the first value given: the second placeholder stays.
    EXPECT_EQ(PelloraLocalization::GetLocalizedText("hello", "Ana"), "Hello Ana, you are {2}th");
    // A nullopt leaves its own placeholder in place, while the second value still goes to {2} and
    // does not move up to {1}.
    EXPECT_EQ(PelloraLocalization::GetLocalizedText("hello", std::nullopt, "9"), "Hello {1}, you are 9th");
    EXPECT_EQ(PelloraLocalization::GetLocalizedText("lines", "x"), "one\ntwo\tthree xx");
    EXPECT_FALSE(PelloraLocalization::keyNotFound);
    // The key comes back inside a visible marker and the value "a" is dropped.
    EXPECT_EQ(PelloraLocalization::GetLocalizedText("missing", "a"), "NOT FOUND[missing]");
    EXPECT_TRUE(PelloraLocalization::keyNotFound);
    EXPECT_TRUE(PelloraLocalization::NoLocalizationKey("missing"));
    EXPECT_FALSE(PelloraLocalization::NoLocalizationKey("hello"));
    // The result is ignored on purpose: the call shows that a successful lookup resets
    // keyNotFound, which describes the latest lookup and not the whole run.
    PelloraLocalization::GetLocalizedText("hello");
    EXPECT_FALSE(PelloraLocalization::keyNotFound);

    // Overriding holds until the next Setup picks the device language again.
    PelloraManager::OverrideLanguage(PelloraLanguages::German);
    EXPECT_EQ(PelloraLocalization::GetLocalizedText("hello", "Ana", "3"), "Hallo Ana, du bist 3.");
    PelloraLocalization::Setup(Rows());
    EXPECT_EQ(PelloraLocalization::currentLanguage, PelloraLanguages::English);
}

TEST_F(LocalizationTest, EveryAppliedDocumentReplacesTheTexts) {
    SetLocale("fr_FR.UTF-8");
    auto doc = PelloraRemoteConfig::ParseDocument(
        R"({"localization":[{"code":"title","en":"Race","fr":"Course"},{"code":"title","en":"Run","fr":"Courir"}]})");
    ASSERT_TRUE(doc);
    PelloraRemoteConfig::ApplyDocument(*doc);
    EXPECT_EQ(PelloraLocalization::GetLocalizedText("title"), "Courir");  // a later row of a key replaces it
    doc = PelloraRemoteConfig::ParseDocument(R"({"localization":[{"code":"other","en":"Other"}]})");
    PelloraRemoteConfig::ApplyDocument(*doc);
    // The table is replaced, not merged: title was in the previous document but not in this one,
    // so it is gone.
    EXPECT_TRUE(PelloraLocalization::NoLocalizationKey("title"));
    EXPECT_EQ(PelloraLocalization::GetLocalizedText("other"), "Other");  // no French text: English
    // A document without a localization member still empties the table, so no text of an earlier
    // document survives it.
    PelloraRemoteConfig::ApplyDocument(*PelloraRemoteConfig::ParseDocument("{}"));
    EXPECT_TRUE(PelloraLocalization::localizationTexts.empty());
}

TEST(LocaleNames, LocalesMapToSystemLanguages) {
    struct Case {
        const char* locale;
        PelloraLanguages language;
    };
    // Both _ and - separate the parts, and a codeset or modifier such as .eucJP@euro is ignored.
    // For Chinese the rest of the name matters: CN gives Simplified, Hant gives Traditional. hi_IN
    // is Unknown at this level, and Setup finds Hindi through the platform instead.
    const Case cases[] = {{"pt_BR.UTF-8", PelloraLanguages::Portuguese},
                          {"pt-PT", PelloraLanguages::Portuguese},
                          {"zh_CN.UTF-8", PelloraLanguages::ChineseSimplified},
                          {"zh-Hant-HK", PelloraLanguages::ChineseTraditional},
                          {"hu_HU", PelloraLanguages::Hungarian},
                          {"ja_JP.eucJP@euro", PelloraLanguages::Japanese},
                          {"hi_IN", PelloraLanguages::Unknown},
                          {"C", PelloraLanguages::Unknown},
                          {"", PelloraLanguages::Unknown}};
    for (const Case& c : cases) EXPECT_EQ(PelloraLocalization::LanguageOfLocale(c.locale), c.language) << c.locale;
    EXPECT_STREQ(PelloraLanguageName(PelloraLanguages::Hungarian), "Hugarian");
    EXPECT_EQ(static_cast<int>(PelloraLanguages::Unknown), 42);
    // Hindi is numbered after Unknown, so Unknown is not the highest value and cannot serve as an
    // upper bound for the known languages.
    EXPECT_EQ(static_cast<int>(PelloraLanguages::Hindi), 43);
}
