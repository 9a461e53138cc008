/*
 * Moves a follow object with the target on each fixed step and drags the camera object after it.
 * The player's heading and the panel's steering limit go into Follow, which smooths the sideways
 * offset, places the follow object, then copies its x and z to the camera while the height catches
 * up gradually. The smoothed offsets carry over from step to step.
 */
#include "game/camera/CamFolow.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/time/Time.h"
#include "game/ui/Utilities.h"

#include "game/runner/PlayerPanelControl.h"
#include "game/runner/PlayerRunner.h"

namespace game {

void CamFolow::Bind(engine::SettingsBinder& b) {
    b("target", target)("_cam", _cam)("folower", folower)("normal", normal)("speedOffsetY", speedOffsetY)(
        "limitZ", limitZ)("_characterControl", _characterControl)("_playerPanelControl", _playerPanelControl);
}

float CamFolow::approach(float target, float current, float rate, float dt) {
    if (target == current) return current;
    // The step is a share of the remaining gap: from 0 toward 10 at rate 9 and dt 0.02 it moves
    // 1.8, then about 1.48.
    float d = std::fabs(target - current) * rate * dt;
    if (target >= current) current += d;
    if (current > target) current -= d;
    return current;
}

void CamFolow::OnEnable() {
    offsetY = 0.f;
    if (!target) return;
    engine::Vec3 t = target->position();
    transform().SetPosition({t.x, t.y + normal.x, t.z + normal.y});
}

void CamFolow::Follow(float h, float L, float dt) {
    offX = Utilities::convert(h, -L, L, 11.f, -11.f);
    lastOffX = offX;
    float zTarget = Utilities::convert(std::fabs(h), 0.f, L, -limitZ, 0.f);
    smoothOffsetX = approach(offX, smoothOffsetX, 9.f, dt);
    smoothOffsetZ = approach(zTarget, smoothOffsetZ, 6.f, dt);
    // Smoothing has already run by now, so the offsets keep up with the heading even while there
    // is nothing to place.
    if (!target || !folower) return;
    engine::Vec3 t = target->position();
    folower->SetPosition({t.x + smoothOffsetX, t.y + normal.x, t.z + normal.y});
    if (!_cam) return;
    float y0 = _cam->position().y;
    float y1 = folower->position().y;
    // The height step also scales with the gap: with speedOffsetY * dt at 0.1, a gap of 2 closes
    // by 0.2.
    float y = engine::math::MoveTowards(y0, y1, std::fabs(y1 - y0) * speedOffsetY * dt);
    engine::Vec3 f = folower->position();
    _cam->SetPosition({f.x, y, f.z});
}

void CamFolow::FixedUpdate() {
    if (!_characterControl || !_playerPanelControl) return;
    Follow(_characterControl->globalAngle, _playerPanelControl->LimitAngle, engine::Time::fixedDeltaTime());
}

}  // namespace game
