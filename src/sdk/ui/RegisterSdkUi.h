// Registers the SDK's UI components (GdprPopup, PelloraLocalizationText) with the content
// registry and connects the facade's ShowGDPRPopup to the popup.
#pragma once

void RegisterSdkUiComponents();
