/*
 * Converts a world position to a screen point, rolls the lightning graphic by an angle taken from
 * the offset between the two, and triggers its animation. The screen registers itself with its
 * manager at start.
 */
#include "game/ui/LightingScreen.h"

#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "game/ui/UIManager.h"

namespace game {

void LightingScreen::Bind(engine::SettingsBinder& b) {
    UIScreen::Bind(b);
    b("light", light)("mainRect", mainRect)("animator", animator);
}

void LightingScreen::OnStart() {
    if (UIManager* m = manager.Get()) m->RegisterScreen<LightingScreen>(this);
}

engine::Routine LightingScreen::OnShow() { co_await engine::NextFrame(); }
engine::Routine LightingScreen::OnHide() { co_await engine::NextFrame(); }

void LightingScreen::Lighting(engine::Vec3 physicalBotPosition) {
    if (!light) return;
    engine::Vec3 s = physicalBotPosition;
    if (engine::Camera* cam = engine::Camera::main()) s = cam->WorldToScreenPoint(physicalBotPosition);
    engine::Vec3 q = mainRect ? mainRect->transform().TransformPoint(light->position()) : light->position();
    engine::Vec3 d{q.x - s.x, q.y - s.y, q.z};
    // Only the pitch of the look rotation is kept and written as a roll about z, so the flat
    // graphic never tilts out of its parent's plane.
    engine::Vec3 e = engine::math::ToEuler(engine::math::LookRotation(d, engine::math::kUp));
    light->SetLocalEulerAngles({0.f, 0.f, e.x});
    if (animator) animator->SetTrigger("Play");
}

}  // namespace game
