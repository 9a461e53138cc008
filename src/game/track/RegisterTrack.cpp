/*
 * Hands the engine's component registry the types of this folder's track objects, from boosts and
 * bonuses to the railway, vehicles and mounts, in one plain run of calls. Nothing here is
 * registered until RegisterTrackComponents is called.
 */
#include "game/track/RegisterTrack.h"

#include "engine/content/ComponentRegistry.h"
#include "game/track/BreakWindow.h"
#include "game/track/Coin.h"
#include "game/track/DestructableObjects.h"
#include "game/track/DinoObj.h"
#include "game/track/FixAnimDotPOs.h"
#include "game/track/LevelInteractObjManager.h"
#include "game/track/LocalTouchImpulse.h"
#include "game/track/LongJumps.h"
#include "game/track/MountGait.h"
#include "game/track/MountHelper.h"
#include "game/track/PlayerBoost.h"
#include "game/track/PlayerNoFlyZone.h"
#include "game/track/RailwaysStation.h"
#include "game/track/RingBoost.h"
#include "game/track/RocketAnimate.h"
#include "game/track/RocketBonus.h"
#include "game/track/SleepGuy.h"
#include "game/track/SpringJumper.h"
#include "game/track/StompTRex.h"
#include "game/track/TrackSpinner.h"
#include "game/track/VehicleController.h"
#include "game/track/VehicleHelper.h"
#include "game/track/WindZoneBonus.h"
#include "game/track/ZSocket.h"
#include "game/track/offResetButton.h"

namespace game {

void RegisterTrackComponents() {
    // Held by reference so that the additions land in the registry that Get hands out and not in a
    // local copy.
    auto& r = engine::ComponentRegistry::Get();
    r.Add<RingBoost>();
    r.Add<PlayerBoost>();
    r.Add<WindZoneBonus>();
    r.Add<LocalTouchImpulse>();
    r.Add<Coin>();
    r.Add<LongJumps>();
    r.Add<TrackSpinner>();
    // This type has no header of its own name in the list above: its declaration arrives through
    // one of the other includes, so dropping an include that looks unused can break this line.
    r.Add<TrackEffectsNearPlayer>();
    r.Add<RocketBonus>();
    r.Add<RocketAnimate>();
    r.Add<SpringJumper>();
    r.Add<ZSocket>();
    r.Add<BreakWindow>();
    r.Add<DestructableObjects>();
    r.Add<PlayerNoFlyZone>();
    r.Add<offResetButton>();
    r.Add<SleepGuy>();
    r.Add<FixAnimDotPOs>();
    r.Add<RailwaysStation>();
    r.Add<VehicleController>();
    r.Add<VehicleHelper>();
    r.Add<StompTRex>();
    r.Add<MountHelper>();
    r.Add<MountGait>();
    r.Add<DinoObj>();
    r.Add<LevelInteractObjManager>();
}

}  // namespace game
