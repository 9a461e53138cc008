// Dims a set of UI graphics toward one colour (a locked or inactive panel) and puts their own
// colours back. Immediate, no tween: scene wiring calls FadeIn/FadeOut.
#pragma once
#include <vector>

#include "engine/content/SettingsBinder.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/ui/Graphic.h"

namespace game {

class CanvasFadeGroup : public engine::Component {
    ENGINE_COMPONENT(CanvasFadeGroup)
public:
    std::vector<engine::Ref<engine::Graphic>> uiElements;
    std::vector<engine::Ref<engine::Graphic>> ignoreUIElements;
    bool getFromChildren = false;
    engine::Color grayColor{0.5f, 0.5f, 0.5f, 1.f};
    bool fadeInOnstart = false;
    float power = 0.5f;
    std::vector<engine::Color> _startColors;

    void Reinit();
    void FadeIn();
    void FadeOut();

    // colour + (gray − colour) × clamp01(power), per channel.
    static engine::Color Dimmed(engine::Color start, engine::Color gray, float power);

    void Bind(engine::SettingsBinder& b) override;
    void Awake() override { Reinit(); }
    void Start() override;
};

}  // namespace game
