// The consent popup from its shipped template, driven through the engine's UI: which panel shows,
// a press on Accept, the page links opened by the desktop's opener (no shell), the consent
// region's hand-over, and the localised text component.
#include <chrono>
#include <thread>

#include "../SdkTestSupport.h"
#include "engine/content/ComponentRegistry.h"
#include "engine/content/Content.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RegisterUi.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/UiText.h"
#include "sdk/GdprManager.h"
#include "sdk/PelloraLocalization.h"
#include "sdk/PlatformUrl.h"
#include "sdk/ui/GdprPopup.h"
#include "sdk/ui/PelloraLocalizationText.h"
#include "sdk/ui/RegisterSdkUi.h"

using namespace sdktest;

namespace {

// Shows the consent popup with the localisation, stored consent and settings each case needs, then
// checks the panel, the saved consent, the log and the addresses that reached the opener. A test
// sets its rows with Localise, calls Pellora::ShowGDPRPopup, and runs frames before it reads
// labels or presses anything. Presses go through UiSystem at points from ScreenCenter, while the
// link test also calls OpenURL directly. SetUp points the opener at a generated script, and Opened
// reads back what that script wrote. The popup instance and the loaded content outlive a test, so
// TearDown clears both before the base fixture ends.
class GdprPopupTest : public SdkTest {
protected:
    void SetUp() override {
        SdkTest::SetUp();
        engine::RegisterUiComponents();
        RegisterSdkUiComponents();
        engine::Content::Get().Clear();  // the popup loads its own template on first use
        // There is no window in these tests, so the screen size that layout and pointer positions
        // depend on is given by hand.
        engine::UiSystem::Get().SetScreenSize({540.f, 960.f});
        // The desktop opener replaced by a script that records its arguments.
        opened = dir / "opened.txt";
        fs::path script = dir / "opener.sh";
        std::ofstream(script) << "#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" >> '" << opened.string() << "'\n";
        // The execute bit is needed because the settings name the script itself as the program to
        // start.
        fs::permissions(script, fs::perms::owner_all);
        sdk::SdkSettings::Current().urlOpener = script.string();
        // These are the fallback pages: a link whose key has no localisation row opens the
        // publisher's address, as the privacy press in the link test expects.
        GdprManager::gdprTermOfUseLink = "https://publisher.example/terms";
        GdprManager::gdprPrivacyPolicyLink = "https://publisher.example/privacy";
    }
    void TearDown() override {
        // The pointer is null when a test has already closed the popup or never made one, so the
        // destroy is conditional. It is immediate so that no popup is left when the content is
        // cleared below.
        if (GdprPopup* p = GdprPopup::instance.Get()) engine::DestroyImmediate(p->gameObject());
        GdprPopup::instance.Reset();
        engine::Content::Get().Clear();
        SdkTest::TearDown();
    }
    // Fills just the key and the English column of each row. LC_ALL is therefore set to English
    // before Setup, or the machine's own locale could select a column that is empty here.
    static void Localise(std::vector<std::pair<std::string, std::string>> rows) {
        std::vector<LocalizationData> data;
        for (auto& [k, en] : rows) {
            LocalizationData d;
            d.code = k;
            d.en = en;
            data.push_back(d);
        }
        ::setenv("LC_ALL", "en_US.UTF-8", 1);
        PelloraLocalization::Setup(data);
    }
    // Lines the opener script wrote ("<argc>|<url>"), waiting a little for the child processes.
    std::vector<std::string> Opened(size_t atLeast) {
        // Polls up to 200 times with 10 ms between tries, about two seconds in all, and returns as
        // soon as enough lines are there. The file is read from its start on each try, so no line
        // is counted twice.
        for (int i = 0; i < 200; ++i) {
            std::vector<std::string> lines;
            std::ifstream in(opened);
            for (std::string l; std::getline(in, l);) lines.push_back(l);
            if (lines.size() >= atLeast) return lines;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // A timeout gives an empty list and not the partial one: with two of three lines written,
        // the caller's size check sees 0 and fails.
        return {};
    }
    // Corners 0 and 2 lie diagonally opposite, so their midpoint is the centre wherever the pivot
    // is. The result is used directly as a pointer position, so layout must have run first.
    static engine::Vec2 ScreenCenter(engine::GameObject* go) {
        std::array<engine::Vec3, 4> c;
        go->GetComponent<engine::RectTransform>()->GetWorldCorners(c);
        return {(c[0].x + c[2].x) * 0.5f, (c[0].y + c[2].y) * 0.5f};
    }
    // Gives null for a path that does not exist, which lets a test assert on it before using the
    // object.
    static engine::GameObject* Find(engine::GameObject* root, const std::string& path) {
        engine::Transform* t = root->transform().Find(path);
        return t ? t->gameObject() : nullptr;
    }
    fs::path opened;
};

}  // namespace

TEST_F(GdprPopupTest, PanelFollowsTheLocalisedLinksAndTheStoredConsent) {
    struct Case {
        bool linksLocalised, consent;
        const char* panel;
    };
    // The two inputs choose independently: both links localised selects Release over Test, and
    // stored consent selects Close over Accept.
    const Case cases[] = {{false, false, "TestWindowWithAccept"},
                          {false, true, "TestWindowWithClose"},
                          {true, false, "ReleaseWindowWithAccept"},
                          {true, true, "ReleaseWindowWithClose"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.panel);
        if (c.linksLocalised)
            Localise({{"gdpr_term_of_use_link", "https://l10n.example/terms"},
                      {"gdpr_privacy_policy_link", "https://l10n.example/privacy"}});
        else
            Localise({{"gdpr_term_of_use_link", "https://l10n.example/terms"}});  // one is not enough
        GdprManager::gdprConsent = c.consent;
        Pellora::ShowGDPRPopup();
        GdprPopup* popup = GdprPopup::instance.Get();
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(popup->gameObject()->name, "[GdprPopup]");
        EXPECT_TRUE(popup->gameObject()->activeInHierarchy());
        ASSERT_NE(popup->activePanel(), nullptr);
        EXPECT_EQ(popup->activePanel()->name, c.panel);
        // The name alone would not show a second panel left on. Since the cases run on one popup,
        // the panel of the case before must have been switched off, and the count of active panels
        // has to be exactly 1.
        int active = 0;
        for (auto* p : {&popup->releaseWindowWithAccept, &popup->releaseWindowWithClose, &popup->testWindowWithAccept,
                        &popup->testWindowWithClose})
            active += (*p)->activeSelf() ? 1 : 0;
        EXPECT_EQ(active, 1);
        eng.RunFrames(1);
    }
    // One popup however often it is asked for, and it survives scene loads.
    Pellora::ShowGDPRPopup();
    EXPECT_EQ(GdprPopup::instance->gameObject()->scene(), &eng.scenes().persistentScene());
}

TEST_F(GdprPopupTest, PressingAcceptStoresConsentTellsTheMediationAndClosesThePopup) {
    Localise({{"gdpr_accept", "i agree"}});
    // Starting from no consent means that the true values checked below can only come from the
    // press.
    EXPECT_FALSE(GdprManager::GetGDPRConsent());
    Pellora::ShowGDPRPopup();
    eng.RunFrames(2);  // texts localised at Start, layout done
    GdprPopup* popup = GdprPopup::instance.Get();
    ASSERT_NE(popup, nullptr);
    engine::GameObject* accept = Find(popup->gameObject(), "Canvas/TestWindowWithAccept/Card/Accept");
    ASSERT_NE(accept, nullptr);
    EXPECT_EQ(accept->GetComponentInChildren<engine::UiText>()->text(), "I AGREE");  // ToUpper on the label
    // The title has no row: the template's own words stay.
    EXPECT_EQ(
        Find(popup->gameObject(), "Canvas/TestWindowWithAccept/Card/Title")->GetComponent<engine::UiText>()->text(),
        "Your privacy");
    auto& ui = engine::UiSystem::Get();
    engine::Vec2 at = ScreenCenter(accept);
    // A click needs both halves, Down and then Up, on the same element.
    ui.DispatchPointer(engine::UiPointerAction::Down, at);
    ui.DispatchPointer(engine::UiPointerAction::Up, at);
    // The answer must reach three places within the press itself, as no frame has run yet: the
    // static flag, the stored preference and the host's mediation state. The popup's removal is
    // checked only after the next frame.
    EXPECT_TRUE(GdprManager::gdprConsent);
    EXPECT_EQ(engine::Prefs::GetInt("GDPRConsent", 0), 1);
    EXPECT_TRUE(host::HostState().adMediationConsent);
    eng.RunFrames(1);
    EXPECT_EQ(GdprPopup::instance.Get(), nullptr);

    // Next time the close panel shows.
    Pellora::ShowGDPRPopup();
    EXPECT_EQ(GdprPopup::instance->activePanel()->name, "TestWindowWithClose");
}

TEST_F(GdprPopupTest, LinksOpenWithTheDesktopOpenerAsOneArgumentAndOnlyForWebAddresses) {
    // In a shell this address would not survive: & and ; would end the command, and $(...) would
    // create a file called pwned. It must arrive unchanged as a single argument.
    Localise({{"gdpr_term_of_use_link", "https://l10n.example/terms?a=1&b=$(touch${IFS}pwned);x`id`"}});
    Pellora::ShowGDPRPopup();
    eng.RunFrames(2);
    GdprPopup* popup = GdprPopup::instance.Get();
    // The privacy link pressed on the panel: no row, so the publisher's page.
    engine::GameObject* privacy = Find(popup->gameObject(), "Canvas/TestWindowWithAccept/Card/PrivacyPolicy");
    engine::Vec2 at = ScreenCenter(privacy);
    engine::UiSystem::Get().DispatchPointer(engine::UiPointerAction::Down, at);
    engine::UiSystem::Get().DispatchPointer(engine::UiPointerAction::Up, at);
    popup->OpenURL("gdpr_term_of_use_link");       // localised, shell characters and all
    popup->OpenURL("https://other.example/page");  // any other key is the address itself
    popup->OpenURL("file:///etc/passwd");          // refused
    popup->OpenURL("javascript:alert(1)");         // refused
    // Five links are asked for, one by the press and four by OpenURL, and two of them are refused,
    // so three lines are expected.
    auto lines = Opened(3);
    ASSERT_EQ(lines.size(), 3u);
    std::sort(lines.begin(), lines.end());  // the openers run concurrently
    EXPECT_EQ(lines, (std::vector<std::string>{"1|https://l10n.example/terms?a=1&b=$(touch${IFS}pwned);x`id`",
                                               "1|https://other.example/page", "1|https://publisher.example/privacy"}));
    // A child process inherits this process's working directory, so that is where the file would
    // have appeared.
    EXPECT_FALSE(fs::exists(fs::current_path() / "pwned"));
    // The count of 3 also shows that refused addresses never get as far as the recorded host call.
    EXPECT_EQ(Calls("openUrl").size(), 3u);
    EXPECT_EQ(Calls("openUrl")[0]["class"], "android.content.Intent");
    EXPECT_TRUE(Logged("not opening 'file:///etc/passwd'"));
    // A scheme with nothing after it is not an address, and a space inside one is refused as well.
    EXPECT_FALSE(sdk::IsOpenableUrl("https://"));
    EXPECT_FALSE(sdk::IsOpenableUrl("https://host/with space"));
}

TEST_F(GdprPopupTest, ShippedTemplateValidatesAndAMissingOneIsLogged) {
    GdprPopup* popup = GdprPopup::getInstance();
    ASSERT_NE(popup, nullptr);
    for (auto* p : {&popup->releaseWindowWithAccept, &popup->releaseWindowWithClose, &popup->testWindowWithAccept,
                    &popup->testWindowWithClose})
        EXPECT_TRUE(*p);
    // Both steps are needed to force a fresh load: a live popup would be handed back by
    // getInstance, and a template still held in Content would hide that the folder is empty.
    engine::DestroyImmediate(popup->gameObject());
    engine::Content::Get().Clear();
    engine::Paths::SetContentDir(dir.string());  // no template there
    EXPECT_EQ(GdprPopup::getInstance(), nullptr);
    EXPECT_TRUE(Logged("the consent popup template"));
    Pellora::ShowGDPRPopup();  // nothing to show, nothing breaks
}

// Here the mediation's form takes over completely: no popup object is made, one form is counted,
// and gdprConsent stays false because showing a form is not yet an answer.
TEST_F(GdprPopupTest, InTheConsentRegionTheMediationFormShowsInstead) {
    sdk::SdkSettings::Current().adConsentRegion = true;
    Pellora::ShowGDPRPopup();
    EXPECT_EQ(GdprPopup::instance.Get(), nullptr);
    EXPECT_EQ(host::HostState().consentFormsShown, 1);
    EXPECT_FALSE(GdprManager::gdprConsent);
}

TEST_F(GdprPopupTest, LocalisedTextKeepsItsOwnTextOnAMissingKeyAndNeedsATextElement) {
    Localise({{"title", "Grand Prix"}});
    // The key and the transformation are set before any frame runs, because the component reads
    // them at Start. The key also serves as the object's name.
    auto make = [](const char* key, TextTransformation how, bool withText) {
        engine::GameObject* go = engine::GameObject::Create(key);
        if (withText) go->AddComponent<engine::UiText>()->SetText("Own words");
        auto* l = go->AddComponent<PelloraLocalizationText>();
        l->key = key;
        l->textTransformation = how;
        return go;
    };
    engine::GameObject* found = make("title", TextTransformation::ToUpper, true);
    engine::GameObject* missing = make("nope", TextTransformation::ToLower, true);
    // This key does have a row, so the logged message can only be due to the absent text element.
    make("title", TextTransformation::AsIs, false);
    eng.RunFrames(1);
    EXPECT_EQ(found->GetComponent<engine::UiText>()->text(), "GRAND PRIX");
    // The transformation applies to the fallback text too: "Own words" comes out as "own words".
    EXPECT_EQ(missing->GetComponent<engine::UiText>()->text(), "own words");
    EXPECT_TRUE(Logged("No Text component attached!!"));
    // Upper-casing works on whole characters and not on bytes: ö becomes Ö and ж becomes Ж, while
    // ß and the accented έ stay as they are.
    EXPECT_EQ(PelloraLocalizationText::Transform("Größe Ёж Ωμέγα", TextTransformation::ToUpper), "GRÖßE ЁЖ ΩΜέΓΑ");
}
