/*
 * Shows the data-consent popup and records the player's acceptance. ShowPopup gives way to the
 * ad-consent platform in its consent region; otherwise it gets the popup from getInstance and
 * turns on one of four panels. Button messages arrive through OnMessage. Accepting stores the
 * consent and destroys the popup, so the next ShowPopup builds a new one from the template, which
 * stays registered with the content.
 */
#include "sdk/ui/GdprPopup.h"

#include <fstream>

#include "engine/content/Content.h"
#include "engine/content/SettingsBinder.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "sdk/AdConsentPlatform.h"
#include "sdk/GdprManager.h"
#include "sdk/PelloraLocalization.h"
#include "sdk/PlatformUrl.h"

engine::Ref<GdprPopup> GdprPopup::instance;
const char* const GdprPopup::kTemplateFile = "sdk/ui/GdprPopup.json";

void GdprPopup::Bind(engine::SettingsBinder& b) {
    b("releaseWindowWithAccept", releaseWindowWithAccept)("releaseWindowWithClose", releaseWindowWithClose)(
        "testWindowWithAccept", testWindowWithAccept)("testWindowWithClose", testWindowWithClose);
}

void GdprPopup::Awake() {
    // The first popup to wake keeps the slot; a further copy does not take it over.
    if (!instance) instance = this;
}

void GdprPopup::OnDestroy() {
    // Only the registered popup clears the slot, so destroying a spare copy leaves the live one
    // reachable.
    if (instance.Get() == this) instance.Reset();
}

bool GdprPopup::OnMessage(std::string_view method, const std::string& argument) {
    if (method == "ClickAccept")
        ClickAccept();
    else if (method == "OpenURL")
        OpenURL(argument);
    else
        return false;
    return true;
}

GdprPopup* GdprPopup::getInstance() {
    if (GdprPopup* p = instance.Get()) return p;
    const engine::Template* t = engine::Content::Get().FindTemplate("GdprPopup");
    if (!t) {
        // The SDK's own resource, beside its settings rather than among the game's templates, so
        // a build or a tool without the SDK's UI still loads the game's content.
        std::string path = engine::Paths::ContentPath(kTemplateFile);
        std::ifstream in(path, std::ios::binary);
        // Parsing with exceptions off turns an unreadable or malformed file into a discarded
        // value, which the next check catches.
        engine::Json json = engine::Json::parse(in, nullptr, false);
        if (!in.is_open() || json.is_discarded()) {
            engine::Log::Error("[Pellora] the consent popup template {} is missing or not JSON", path);
            return nullptr;
        }
        engine::ContentErrors errors = engine::Content::Get().AddTemplate("GdprPopup", json, path);
        if (!errors.ok()) {
            engine::Log::Error("[Pellora] the consent popup template is invalid: {}", errors.Joined());
            return nullptr;
        }
        t = engine::Content::Get().FindTemplate("GdprPopup");
        if (!t) return nullptr;
    }
    engine::GameObject* go = engine::Content::Get().Instantiate(*t);
    if (!go) return nullptr;
    go->name = "[GdprPopup]";
    engine::DontDestroyOnLoad(go);
    GdprPopup* popup = go->GetComponent<GdprPopup>();
    if (!popup) {
        engine::Log::Error("[Pellora] the template \"GdprPopup\" has no GdprPopup component");
        // The object was already marked to survive scene loads, so it has to be destroyed here or
        // it would stay behind.
        engine::Destroy(go);
        return nullptr;
    }
    instance = popup;
    return popup;
}

void GdprPopup::ShowPopup() {
    // On this path the popup is neither created nor changed.
    if (sdk::AdConsentPlatform* cmp = sdk::AdConsentPlatform::Current(); cmp && cmp->IsConsentRegion()) {
        cmp->ShowConsentFormForExistingUser({});
        return;
    }
    GdprPopup* popup = getInstance();
    if (!popup) return;
    // Both links must be localised for the release panels; one missing key is enough for the test
    // panels. Reading them by index requires _urls to hold at least two entries.
    bool release = !PelloraLocalization::NoLocalizationKey(popup->_urls[0]) &&
                   !PelloraLocalization::NoLocalizationKey(popup->_urls[1]);
    bool consent = GdprManager::gdprConsent;
    engine::Ref<engine::GameObject> panels[] = {popup->releaseWindowWithAccept, popup->releaseWindowWithClose,
                                                popup->testWindowWithAccept, popup->testWindowWithClose};
    // Accept panels sit at even indexes and close panels at odd ones. With consent given and one
    // link not localised, release is false and panels[3], testWindowWithClose, is chosen.
    engine::GameObject* chosen =
        (release ? (consent ? panels[1] : panels[0]) : (consent ? panels[3] : panels[2])).Get();
    // Only one panel shows, whatever an earlier call left on.
    for (auto& p : panels)
        if (p && p.Get() != chosen) p->SetActive(false);
    if (chosen) chosen->SetActive(true);
    popup->gameObject()->SetActive(true);
}

engine::GameObject* GdprPopup::activePanel() const {
    // Checks each panel's own active flag; if several were on, the first in this order would be
    // returned.
    for (const auto* p :
         {&releaseWindowWithAccept, &releaseWindowWithClose, &testWindowWithAccept, &testWindowWithClose})
        if (*p && (*p)->activeSelf()) return p->Get();
    return nullptr;
}

void GdprPopup::ClickAccept() {
    if (sdk::AdConsentPlatform* cmp = sdk::AdConsentPlatform::Current()) cmp->SetHasUserConsent(true);
    GdprManager::gdprConsent = true;
    gameObject()->SetActive(false);
    // Cleared before Destroy, so getInstance cannot hand out a popup that is on its way out,
    // whenever OnDestroy runs.
    if (instance.Get() == this) instance.Reset();
    engine::Destroy(gameObject());
}

void GdprPopup::OpenURL(const std::string& key) {
    std::string address;
    // A localised address wins over the publisher's link from GdprManager. A key that is neither
    // localised nor one of the two known names is itself taken as the address.
    if (!PelloraLocalization::NoLocalizationKey(key))
        address = PelloraLocalization::GetLocalizedText(key);
    else if (key == "gdpr_term_of_use_link")
        address = GdprManager::gdprTermOfUseLink;
    else if (key == "gdpr_privacy_policy_link")
        address = GdprManager::gdprPrivacyPolicyLink;
    else
        address = key;
    (void)sdk::OpenURL(address);
}
