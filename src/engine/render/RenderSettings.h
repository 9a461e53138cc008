// Scene-wide look: sky gradient, fog, ambient and the directional light of the toon shader.
// A RenderEnvironment component in a scene applies its values when enabled.
#pragma once
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

struct RenderSettings {
    Color skyTopColor{0.30f, 0.55f, 0.95f, 1.f};
    Color skyHorizonColor{0.80f, 0.90f, 1.00f, 1.f};
    Color skyBottomColor{0.55f, 0.62f, 0.70f, 1.f};
    bool fog = true;
    Color fogColor{0.80f, 0.90f, 1.00f, 1.f};
    float fogStart = 60.f;
    float fogEnd = 300.f;
    Color ambientColor{0.45f, 0.45f, 0.5f, 1.f};
    Vec3 lightDirection{-0.4f, -0.7f, 0.6f};  // direction the light travels
    Color lightColor{1.f, 0.98f, 0.92f, 1.f};

    static RenderSettings& Get();
    static void Reset();
    void Bind(SettingsBinder& b);
};

class RenderEnvironment : public Component {
    ENGINE_COMPONENT(RenderEnvironment)
public:
    RenderSettings settings;
    void Bind(SettingsBinder& b) override;
    void OnEnable() override { RenderSettings::Get() = settings; }
};

}  // namespace engine
