// The ad-mediation SDK's consent platform as the consent popup uses it: whether the user is in
// the region where that SDK shows its own consent form, the form itself, and the consent the
// SDK is told. A platform component; the desktop host installs a stand-in.
#pragma once
#include <functional>
#include <memory>

namespace sdk {

class AdConsentPlatform {
public:
    virtual ~AdConsentPlatform() = default;
    // The mediation SDK's configuration places the user in the consent (GDPR) region.
    virtual bool IsConsentRegion() const = 0;
    // Shows the mediation SDK's consent form for a user who has seen it before.
    virtual void ShowConsentFormForExistingUser(std::function<void()> completed) = 0;
    virtual void SetHasUserConsent(bool consent) = 0;

    static AdConsentPlatform* Current() { return Slot().get(); }
    static void Install(std::unique_ptr<AdConsentPlatform> platform) { Slot() = std::move(platform); }

private:
    static std::unique_ptr<AdConsentPlatform>& Slot() {
        static std::unique_ptr<AdConsentPlatform> s;
        return s;
    }
};

}  // namespace sdk
