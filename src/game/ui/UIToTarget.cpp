/*
 * Projects the current player into the viewport in each fixed step, adds the two offsets and eases
 * both anchors of a rect toward that point.
 */
#include "game/ui/UIToTarget.h"

#include "engine/core/GameObject.h"
#include "engine/time/Time.h"
#include "game/race/PlayerRespawn.h"

namespace game {
namespace {
engine::Vec2 MoveTowards(engine::Vec2 cur, engine::Vec2 target, float maxDelta) {
    engine::Vec2 d = target - cur;
    float len = glm::length(d);
    // Returning the target itself prevents overshoot, and the length test avoids dividing by zero.
    if (len <= maxDelta || len < 1e-6f) return target;
    return cur + d / len * maxDelta;
}
}  // namespace

void UIToTarget::Bind(engine::SettingsBinder& b) {
    b("_rect", _rect)("_camera", _camera)("vertical", vertical)("horizontal", horizontal);
}

void UIToTarget::Awake() {
    if (!_rect) _rect = GetComponent<engine::RectTransform>();
}

void UIToTarget::Track(engine::Vec2 target, float dt) {
    engine::RectTransform* r = _rect.Get();
    if (!r) return;
    // The speed equals the distance, so the drift slows as it nears: at 0.5 away a 0.02 s step
    // moves 0.01. Beyond 2 units it is held at 1 unit per second.
    float k = glm::length(r->anchorMin() - target);
    if (k > 2.f) k = 1.f;
    float step = k * dt * 1.f;
    r->SetAnchorMin(MoveTowards(r->anchorMin(), target, step));
    r->SetAnchorMax(MoveTowards(r->anchorMax(), target, step));
}

void UIToTarget::FixedUpdate() {
    PlayerRespawn* session = PlayerRespawn::Instance.Get();
    engine::Camera* cam = _camera ? _camera.Get() : engine::Camera::main();
    if (!session || !session->currentPlayer || !cam) return;
    engine::Vec3 p = cam->WorldToViewportPoint(session->currentPlayer->transform().position());
    Track({p.x + vertical, p.y + horizontal}, engine::Time::deltaTime());
}

}  // namespace game
