/*
 * Turns pointer positions into the heading of the player's runner. A press starts the race once,
 * then anchors a drag; later moves are measured from that anchor as a share of the panel's width,
 * scaled by a speed-dependent sensitivity, and added to the heading the runner had at the anchor.
 * While no drag is held, FixedUpdate eases the heading back to zero. The anchor is three values
 * that belong together, _startPosition, _beginHorizontal and startAngle, so code that interrupts
 * steering resets them as a set.
 */
#include "game/runner/PlayerPanelControl.h"
#include "game/settings/GameSettings.h"

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/LaunchOptions.h"
#include "engine/time/Time.h"
#include "game/race/LevelManager.h"
#include "game/race/PlayerRespawn.h"
#include "game/ui/UIManager.h"
#include "game/ui/Utilities.h"

#include "engine/input/Input.h"
#include "engine/render/Screen.h"
#include "game/bots/BotRunner.h"

namespace game {

namespace math = engine::math;

void PlayerPanelControl::Bind(engine::SettingsBinder& b) {
    b("sensivityLimitBegin", sensivityLimitBegin)("sensivityLimitEnd", sensivityLimitEnd)("pow", pow)(
        "LimitAngle", LimitAngle)("LimitRiht", LimitRiht)("LimitLeft", LimitLeft)("useInputEvents", useInputEvents);
}

void PlayerPanelControl::Update() {
    if (!useInputEvents) return;
    // A press is a touch down and the start of a drag; moves while pressed are drags.
    for (const engine::PointerEvent& e : engine::Input::pointerEvents()) {
        switch (e.type) {
            case engine::PointerEventType::Down:
                OnPointerDown(e.position);
                OnBeginDrag(e.position);
                break;
            case engine::PointerEventType::Move:
                if (_isDragging) OnDrag(e.position);
                break;
            case engine::PointerEventType::Up:
                OnPointerUp(e.position);
                break;
        }
    }
}

// Falls back from the live screen to the launch options and then to 540, so the result is above
// zero and can be divided by.
float PlayerPanelControl::ScreenWidth() {
    if (int w = engine::Screen::width(); w > 0) return static_cast<float>(w);
    int w = engine::LaunchOptions::Get().width;
    return w > 0 ? static_cast<float>(w) : 540.f;
}

void PlayerPanelControl::Start() {
    if (UIManager* ui = UIManager::Get()) _mainScreen = ui->GetScreen<MainScreen>();
    if (PlayerRespawn* session = PlayerRespawn::Instance.Get()) _CharacterControl = session->currentPlayer;
}

void PlayerPanelControl::OnPointerDown(engine::Vec2) {
    // Runs once for each runner: SetCharacterController clears the flag, so the next press starts
    // the new runner too, while _levelStarted keeps LevelStart from being called again.
    if (!_isFirstDrag) {
        _isFirstDrag = true;
        if (!_levelStarted) {
            if (LevelManager* lm = LevelManager::Instance.Get()) lm->LevelStart();
            _levelStarted = true;
        }
        for (BotRunner* bot : engine::FindObjectsOfType<BotRunner>()) bot->startRun(false);
        if (PlayerRunner* runner = _CharacterControl.Get()) runner->startRun();
        if (MainScreen* hud = _mainScreen.Get()) hud->HideTutorial();
    }
    _isDragging = true;
}

void PlayerPanelControl::OnPointerUp(engine::Vec2) { _isDragging = false; }

void PlayerPanelControl::OnBeginDrag(engine::Vec2 position) {
    // While control is paused the anchor is left alone; PausedFor sets it when the pause ends.
    if (!isCanControl) return;
    horizontal = 0.f;
    _beginHorizontal = 0.f;
    _startPosition = {position.x, position.y, 0.f};
    if (PlayerRunner* runner = _CharacterControl.Get()) startAngle = runner->globalAngle;
}

void PlayerPanelControl::OnDrag(engine::Vec2 p) {
    if (!isCanControl) return;
    float x;
    if (p.x * p.x + p.y * p.y < 1e-10f) {
        x = _currentPostion.x;  // over nothing: keep the last usable position
    } else {
        _currentPostion = {p.x, p.y, 0.f};
        x = p.x;
    }
    // With a width of 540, a drag of 135 to the right is a share of 0.25; at sens 1.8 and pow 1
    // that gives h 0.45, and a steering scale of 1 turns it into 40.5 degrees from startAngle.
    float h = PercentConverter(x, _startPosition.x, _beginHorizontal);
    horizontal = h;
    // Re-anchor at the bound so moving back acts at once instead of crossing the dead distance.
    if (h <= LimitLeft) {
        h = LimitLeft;
        horizontal = LimitLeft;
        _beginHorizontal = LimitLeft;
        _startPosition = _currentPostion;
    }
    if (h >= LimitRiht) {
        h = LimitRiht;
        horizontal = LimitRiht;
        _beginHorizontal = LimitRiht;
        _startPosition = _currentPostion;
    }
    lastHorizontal = h;
    // The player's sensitivity scales the shipped drag-to-angle factor.
    float angle = startAngle + h * 90.f * GameSettings::SteeringScale();
    // An angle out of range is dropped, not clamped, so the runner keeps its last accepted
    // heading: from startAngle 20, h 0.4 at scale 1 asks for 56 and changes nothing under a limit
    // of 45.
    if (-LimitAngle <= angle && angle <= LimitAngle)
        if (PlayerRunner* runner = _CharacterControl.Get()) runner->globalAngle = angle;
}

float PlayerPanelControl::PercentConverter(float curTouchPosition, float beginPos, float beginHoriz) {
    PlayerRunner* runner = _CharacterControl.Get();
    // Without a runner, speed 0 and limit 1 keep the input range of the conversion from being
    // empty.
    float vf = runner ? runner->velocityForward : 0.f;
    float limit = runner ? runner->limitVelocityForward : 1.f;
    sens = Utilities::convert(vf, 0.f, limit, sensivityLimitBegin, sensivityLimitEnd);
    float delta = (curTouchPosition - beginPos) / PanelWidth();
    // Odd power: a leftward drag steers left as far as the same rightward drag steers right,
    // also for fractional exponents (a plain power of a negative base has no real value).
    float shaped = pow == 1.f ? delta : math::Sign(delta) * std::pow(std::fabs(delta), pow);
    return beginHoriz + shaped * sens;
}

void PlayerPanelControl::FixedUpdate() {
    if (_isDragging) return;
    PlayerRunner* runner = _CharacterControl.Get();
    if (!runner) return;
    // A smoothstep share of the heading is removed per step: 0.02 s gives t 0.3 and s 0.216, so 30
    // degrees falls to 23.52.
    float t = math::Clamp01(15.f * engine::Time::fixedDeltaTime());
    float s = t * t * (3.f - 2.f * t);
    runner->globalAngle = runner->globalAngle * (1.f - s);
}

void PlayerPanelControl::setPausedControl(float time) {
    isCanControl = false;
    StartRoutine(PausedFor(time));
}

engine::Routine PlayerPanelControl::PausedFor(float seconds) {
    co_await engine::WaitRealSeconds(seconds);
    // Steering resumes from the last recorded position and the heading the runner has now, not
    // from the old anchor.
    horizontal = 0.f;
    isCanControl = true;
    _beginHorizontal = 0.f;
    _startPosition = _currentPostion;
    if (PlayerRunner* runner = _CharacterControl.Get()) startAngle = runner->globalAngle;
}

void PlayerPanelControl::resetAngleAndControl() {
    horizontal = 0.f;
    _beginHorizontal = 0.f;
    _startPosition = _currentPostion;
    if (PlayerRunner* runner = _CharacterControl.Get()) startAngle = runner->globalAngle;
}

void PlayerPanelControl::SetCharacterController(PlayerRunner* characterControl) {
    _CharacterControl = characterControl;
    _isFirstDrag = false;
}

}  // namespace game
