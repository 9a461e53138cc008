// Desktop answers for the platform services around the SDK: the default locale's language (from
// the process locale, LC_ALL / LC_MESSAGES / LANG), the URL opener (the desktop's opener program,
// xdg-open by default, started without a shell) and the ad-mediation SDK's consent platform.
#pragma once
#include <string>
#include <vector>

#include "sdk/AdConsentPlatform.h"
#include "sdk/native/NativeBridge.h"

namespace host {

void RegisterPlatformServices(sdk::native::NativeRegistry& registry);

// Starts `program url` directly (no shell, so nothing in the address is interpreted); false when
// the address is refused or the program cannot be started. The child is reaped in the background.
bool OpenUrlWithDesktop(const std::string& program, const std::string& url);

// The consent platform of the ad-mediation stand-in: the region comes from the SDK settings
// (`adConsentRegion`); its "form" is logged and answers at once.
class DesktopAdConsent : public sdk::AdConsentPlatform {
public:
    bool IsConsentRegion() const override;
    void ShowConsentFormForExistingUser(std::function<void()> completed) override;
    void SetHasUserConsent(bool consent) override;
};

}  // namespace host
