/*
 * Keeps the consent in the preferences and forwards popup requests to a function set from outside.
 * ConsentFlag holds no value itself: reading it queries the preference and assigning to it writes
 * the preference, so both access styles agree.
 */
#include "sdk/GdprManager.h"

#include "engine/core/Log.h"
#include "engine/prefs/Prefs.h"

GdprManager::ConsentFlag GdprManager::gdprConsent;
std::string GdprManager::gdprTermOfUseLink;
std::string GdprManager::gdprPrivacyPolicyLink;
std::function<void()> GdprManager::showPopup;

// A missing preference or a value other than 1 reads as no consent.
GdprManager::ConsentFlag::operator bool() const { return engine::Prefs::GetInt("GDPRConsent", 0) == 1; }

GdprManager::ConsentFlag& GdprManager::ConsentFlag::operator=(bool consent) {
    engine::Prefs::SetInt("GDPRConsent", consent ? 1 : 0);
    return *this;
}

bool GdprManager::GetGDPRConsent() { return gdprConsent; }
void GdprManager::SaveGDPRConsent(bool consent) { gdprConsent = consent; }

void GdprManager::ShowPopup() {
    // Stays empty until something sets it; then the request ends in a warning and no popup.
    if (showPopup) {
        showPopup();
        return;
    }
    engine::Log::Warning("[Pellora] this build has no consent popup (the SDK's UI layer is not linked)");
}
