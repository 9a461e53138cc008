// Internal: reads content/layers.json (layer names, tags, layer pairs that do not collide)
// into the engine's layer set-up.
#pragma once
#include <string>
#include <vector>

namespace engine {

// Resets the set-up to its defaults, then applies the file; each malformed entry adds an
// error naming its JSON path and is skipped.
void ReadLayerSetup(const std::string& path, std::vector<std::string>& errors);

}  // namespace engine
