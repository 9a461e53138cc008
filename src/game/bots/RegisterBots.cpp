/*
 * Adds the component types of the bots, their spawner, their triggers and the path recorder to the
 * shared component registry.
 */
#include "game/bots/RegisterBots.h"

#include "engine/content/ComponentRegistry.h"
#include "game/bots/BotFinishAnimatorTrigger.h"
#include "game/bots/BotFollowTarget.h"
#include "game/bots/BotMagnetizer.h"
#include "game/bots/BotRagdollFall.h"
#include "game/bots/BotRunner.h"
#include "game/bots/BotZoneModifier.h"
#include "game/bots/BotsLevelSpawn.h"
#include "game/bots/PlayerPathWriter.h"
#include "game/bots/StompTrigger.h"

namespace game {

void RegisterBotComponents() {
    // Bound by reference so the types land in the shared registry; a plain auto would ask for a
    // local copy.
    auto& r = engine::ComponentRegistry::Get();
    r.Add<BotRunner>();
    r.Add<BotsLevelSpawn>();
    r.Add<BotMagnetizer>();
    r.Add<BotZoneModifier>();
    r.Add<BotRagdollFall>();
    r.Add<StompTrigger>();
    r.Add<BotFollowTarget>();
    r.Add<BotFinishAnimatorTrigger>();
    r.Add<PlayerPathWriter>();
}

}  // namespace game
