/*
 * Swaps a bot's settings as its collider enters and restores them on exit, ignoring colliders that
 * lack the "Bot" tag or a BotRunner on the same object.
 */
#include "game/bots/BotZoneModifier.h"

#include "engine/physics/Collider.h"
#include "game/bots/BotRunner.h"

namespace game {

void BotZoneModifier::OnTriggerEnter(engine::Collider& other) {
    if (!other.CompareTag("Bot")) return;
    if (BotRunner* bot = other.GetComponent<BotRunner>()) bot->ApplyNewSettings(agentSettings);
}

void BotZoneModifier::OnTriggerExit(engine::Collider& other) {
    if (!other.CompareTag("Bot")) return;
    if (BotRunner* bot = other.GetComponent<BotRunner>()) bot->RestoreBaseSettings();
}

}  // namespace game
