/*
 * Keeps one shared scene look, replaced whole when a RenderEnvironment is enabled, and binds its
 * fields by name.
 */
#include "engine/render/RenderSettings.h"

#include "engine/content/SettingsBinder.h"

namespace engine {

RenderSettings& RenderSettings::Get() {
    static RenderSettings s;
    return s;
}

// Assigns in place, so references from Get() stay valid.
void RenderSettings::Reset() { Get() = RenderSettings{}; }

void RenderSettings::Bind(SettingsBinder& b) {
    b("skyTopColor", skyTopColor)("skyHorizonColor", skyHorizonColor)("skyBottomColor", skyBottomColor)("fog", fog)(
        "fogColor", fogColor)("fogStart", fogStart)("fogEnd", fogEnd)("ambientColor", ambientColor)(
        "lightDirection", lightDirection)("lightColor", lightColor);
}

// Binds the component's own copy; OnEnable later copies it to the shared settings.
void RenderEnvironment::Bind(SettingsBinder& b) { settings.Bind(b); }

}  // namespace engine
