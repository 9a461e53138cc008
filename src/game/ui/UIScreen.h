// Base of every 2D screen: owns a canvas that Show switches on and Hide switches off, each
// around an asynchronous routine the screen supplies so it can animate in and out.
#pragma once
#include "engine/content/SettingsBinder.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/routine/Routine.h"
#include "engine/ui/Canvas.h"

namespace game {

class UIManager;

class UIScreen : public engine::Component {
public:
    // The canvas object the screen shows and hides; the screen itself sits on an object that
    // stays active, so its routines keep running while the canvas is off.
    engine::Ref<engine::Canvas> domainCanvas;
    bool deactivateOnStart = false;
    engine::Ref<UIManager> manager;
    bool mustBeVisible = false;

    void Show();
    void Hide();

    void Bind(engine::SettingsBinder& b) override;
    void Awake() override;

protected:
    virtual void OnStart() = 0;
    virtual engine::Routine OnShow() = 0;
    virtual engine::Routine OnHide() = 0;

    bool CanvasActive() const;
    void SetCanvasActive(bool on);

private:
    engine::Routine HideRoutine();
};

}  // namespace game
