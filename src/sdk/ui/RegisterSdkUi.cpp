/*
 * Adds both component types to the one shared registry and hands GdprManager a captureless
 * callback that opens the popup.
 */
#include "sdk/ui/RegisterSdkUi.h"

#include "engine/content/ComponentRegistry.h"
#include "sdk/GdprManager.h"
#include "sdk/ui/GdprPopup.h"
#include "sdk/ui/PelloraLocalizationText.h"

void RegisterSdkUiComponents() {
    auto& r = engine::ComponentRegistry::Get();
    r.Add<GdprPopup>();
    r.Add<PelloraLocalizationText>();
    GdprManager::showPopup = [] { GdprPopup::ShowPopup(); };
}
