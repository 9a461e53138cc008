// Finish-area decoration: starts the animator on this object at its own phase ("offset"), so
// the figures around the finish do not move in step.
#pragma once
#include "engine/content/SettingsBinder.h"
#include "engine/core/Component.h"

namespace game {

class StartOffsetForEnd : public engine::Component {
    ENGINE_COMPONENT(StartOffsetForEnd)
public:
    float offset = 0.f;

    void Bind(engine::SettingsBinder& b) override { b("offset", offset); }
    void Start() override;
};

}  // namespace game
