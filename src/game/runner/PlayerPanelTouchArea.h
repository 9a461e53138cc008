// The steering panel's touch surface: a full-screen transparent UI image whose pointer events go
// to the race session's steering panel, so touches the HUD takes (its buttons) never steer.
#pragma once
#include "engine/content/SettingsBinder.h"
#include "engine/core/Component.h"
#include "engine/ui/PointerEvents.h"

namespace game {

class PlayerPanelControl;

class PlayerPanelTouchArea : public engine::Component,
                             public engine::IPointerDownHandler,
                             public engine::IPointerUpHandler,
                             public engine::IBeginDragHandler,
                             public engine::IDragHandler {
    ENGINE_COMPONENT(PlayerPanelTouchArea)
public:
    // The panel fed; empty: the race session's panel (looked up on every event, so a level
    // loaded later is served too).
    engine::Ref<PlayerPanelControl> panel;

    PlayerPanelControl* Target();

    void OnPointerDown(engine::PointerEventData& e) override;
    void OnPointerUp(engine::PointerEventData& e) override;
    void OnBeginDrag(engine::PointerEventData& e) override;
    void OnDrag(engine::PointerEventData& e) override;

    void Bind(engine::SettingsBinder& b) override;
    void Update() override;
};

}  // namespace game
