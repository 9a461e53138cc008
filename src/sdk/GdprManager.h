// The player's data consent as the SDK keeps it (preference "GDPRConsent", 1 = given), the
// publisher's terms and privacy pages, and the way the facade reaches the consent popup, which
// lives in the SDK's UI layer (sdk/ui) so the core SDK needs no renderer.
#pragma once
#include <functional>
#include <string>

class GdprManager {
public:
    // `GdprManager::gdprConsent = true;`  `if (GdprManager::gdprConsent) ...`
    struct ConsentFlag {
        operator bool() const;
        ConsentFlag& operator=(bool consent);
    };
    static ConsentFlag gdprConsent;
    static std::string gdprTermOfUseLink;
    static std::string gdprPrivacyPolicyLink;

    static bool GetGDPRConsent();
    static void SaveGDPRConsent(bool consent);

    // Set by the UI layer when it is linked (RegisterSdkUiComponents); the facade's ShowGDPRPopup
    // calls it.
    static std::function<void()> showPopup;
    static void ShowPopup();
};
