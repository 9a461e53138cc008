#include "game/track/RegisterTrack.h"

#include "engine/content/ComponentRegistry.h"
#include "game/track/PlayerBoost.h"
#include "game/track/RingBoost.h"

namespace game {

void RegisterTrackComponents() {
    auto& r = engine::ComponentRegistry::Get();
    r.Add<RingBoost>();
    r.Add<PlayerBoost>();
}

}  // namespace game
