/*
 * Copies the target's position and leaves rotation alone; while target reads empty, the object
 * stays where it is.
 */
#include "game/bots/BotFollowTarget.h"

#include "engine/content/SettingsBinder.h"

namespace game {

void BotFollowTarget::Bind(engine::SettingsBinder& b) { b("target", target); }

void BotFollowTarget::LateUpdate() {
    if (engine::Transform* t = target.Get()) transform().SetPosition(t->position());
}

}  // namespace game
