// Registers the terrain components with the content registry.
#pragma once

namespace game {
void RegisterTerrainComponents();
}
