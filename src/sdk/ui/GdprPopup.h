// The SDK's data-consent popup, drawn with the engine's UI over the game from the template
// "GdprPopup" (content/sdk/ui/GdprPopup.json). Release mode (both page links localised) or test mode,
// each with an accept panel (no consent yet) and a close panel (consent already given). In the
// ad-mediation SDK's consent region that SDK's own form is shown instead.
//   Pellora::ShowGDPRPopup();   // or GdprPopup::ShowPopup()
// Buttons of the template send "ClickAccept" or "OpenURL" (argument: a link key) to the popup.
#pragma once
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"

class GdprPopup : public engine::Component {
    ENGINE_COMPONENT(GdprPopup)
public:
    static engine::Ref<GdprPopup> instance;
    // The popup's template under the content folder, loaded the first time the popup shows.
    static const char* const kTemplateFile;
    engine::Ref<engine::GameObject> releaseWindowWithAccept;
    engine::Ref<engine::GameObject> releaseWindowWithClose;
    engine::Ref<engine::GameObject> testWindowWithAccept;
    engine::Ref<engine::GameObject> testWindowWithClose;
    std::vector<std::string> _urls = {"gdpr_term_of_use_link", "gdpr_privacy_policy_link"};

    static void ShowPopup();
    // The popup, made from its template (named "[GdprPopup]", kept across scene loads) when
    // there is none; null (logged) when the template is missing.
    static GdprPopup* getInstance();
    void ClickAccept();
    void OpenURL(const std::string& key);
    // The panel ShowPopup activated (tests, tools).
    engine::GameObject* activePanel() const;

    void Bind(engine::SettingsBinder& b) override;
    void Awake() override;
    void OnDestroy() override;
    bool OnMessage(std::string_view method, const std::string& argument) override;
};
