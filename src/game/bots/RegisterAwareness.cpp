/*
 * Adds the obstacle marker, the obstacle lookup and the batched raycaster to the shared component
 * registry, one Add per type.
 */
#include "game/bots/RegisterAwareness.h"

#include "engine/content/ComponentRegistry.h"
#include "game/bots/BotObstacleData.h"
#include "game/bots/GlobalRaycast.h"
#include "game/bots/ObstacleCoordinator.h"

namespace game {

void RegisterAwarenessComponents() {
    auto& r = engine::ComponentRegistry::Get();
    r.Add<BotObstacleData>();
    r.Add<ObstacleCoordinator>();
    r.Add<GlobalRaycast>();
}

}  // namespace game
