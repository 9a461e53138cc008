// The invisible full-screen steering panel: the first touch starts the race, sideways drags set
// the player runner's heading relative to the heading at the start of the drag, and the heading
// eases back to straight when the finger lifts. Pointer positions are screen pixels.
#pragma once
#include "engine/content/SettingsBinder.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/routine/Routine.h"
#include "game/runner/PlayerRunner.h"
#include "game/ui/MainScreen.h"

namespace game {

class PlayerPanelControl : public engine::Component {
    ENGINE_COMPONENT(PlayerPanelControl)
public:
    engine::Ref<PlayerRunner> _CharacterControl;
    float horizontal = 0.f;
    float sensivityLimitBegin = 1.8f;
    float sensivityLimitEnd = 1.f;
    float pow = 1.f;
    float LimitAngle = 45.f;
    engine::Ref<MainScreen> _mainScreen;
    float sens = 0.f;
    float LimitRiht = 0.5f;
    float LimitLeft = -0.5f;
    float startAngle = 0.f;
    engine::Vec3 _startPosition{0.f};
    engine::Vec3 _currentPostion{0.f};
    float _beginHorizontal = 0.f;
    float lastHorizontal = 0.f;
    bool _isFirstDrag = false;
    bool _levelStarted = false;
    bool isCanControl = true;
    bool _isDragging = false;
    // Read the pointer from the input module each frame (the full-screen panel of a window).
    bool useInputEvents = true;

    // Touch events (the UI panel, the autopilot and tests call these).
    void OnPointerDown(engine::Vec2 position);
    void OnPointerUp(engine::Vec2 position);
    void OnBeginDrag(engine::Vec2 position);
    void OnDrag(engine::Vec2 position);

    float PercentConverter(float curTouchPosition, float beginPos, float beginHoriz);
    void setPausedControl(float time);
    void resetAngleAndControl();
    void SetCharacterController(PlayerRunner* characterControl);

    // Width of the screen the pointer positions are measured on, in pixels.
    static float ScreenWidth();
    // Width of the space the drag positions are given in: the screen's width unless a caller
    // that is not a finger (the autopilot) feeds positions in a space of its own. A drag is
    // measured as a share of this width, so the same share of the panel gives the same heading
    // whatever the window's size, and a fixed space keeps a scripted drag's arithmetic identical
    // at every window size.
    float pointerSpaceWidth = 0.f;
    float PanelWidth() const { return pointerSpaceWidth > 0.f ? pointerSpaceWidth : ScreenWidth(); }

    void Bind(engine::SettingsBinder& b) override;
    void Start() override;
    void FixedUpdate() override;
    void Update() override;

private:
    engine::Routine PausedFor(float seconds);
};

}  // namespace game
