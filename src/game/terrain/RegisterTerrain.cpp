/*
 * Adds each terrain component type to the one shared registry; a new terrain component needs its
 * own line here to be registered with the others.
 */
#include "game/terrain/RegisterTerrain.h"

#include "engine/content/ComponentRegistry.h"
#include "game/terrain/Chunck.h"
#include "game/terrain/ChunkTemplate.h"
#include "game/terrain/NoisePlane.h"
#include "game/terrain/TerrainFloor.h"
#include "game/terrain/WayGen.h"

namespace game {

void RegisterTerrainComponents() {
    auto& r = engine::ComponentRegistry::Get();
    r.Add<WayGen>();
    r.Add<Chunck>();
    r.Add<NoisePlane>();
    r.Add<ChunkTemplate>();
    r.Add<TerrainFloor>();
}

}  // namespace game
