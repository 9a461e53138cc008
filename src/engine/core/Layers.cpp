/*
 * Keeps the one table of layer names, tags and collision bits, filled with defaults on first use,
 * and turns layer names into numbers and masks. The LayerMask lookups read that same table, so
 * renaming a layer affects later calls, while masks already built keep their bits.
 */
#include "engine/core/Layers.h"

#include <algorithm>

namespace engine {

LayerSetup& LayerSetup::Get() {
    static LayerSetup s;
    return s;
}

void LayerSetup::ResetToDefaults() {
    // Clears old names first, so slots not set below, such as 11 and 12, end up empty.
    layerNames = {};
    layerNames[0] = "Default";
    layerNames[1] = "TransparentFX";
    layerNames[2] = "Ignore Raycast";
    layerNames[3] = "Ground";
    layerNames[4] = "Water";
    layerNames[5] = "UI";
    layerNames[6] = "Player";
    layerNames[7] = "Ghost";
    layerNames[8] = "GroundIgnoreRespawn";
    layerNames[9] = "RaceBonus";
    layerNames[10] = "PlayerOnScreenParts";
    layerNames[13] = "InvinciblePlayer";
    tags = {"Untagged", "MainPlayer",   "Bot", "MainVirtualCamera", "FinishMarker", "Ground",
            "Obsticle", "ObstacleDown", "Pit", "MainCamera",        "Player",       "Respawn",
            "Finish",   "EditorOnly"};
    collides.fill(0xFFFFFFFFu);
    ++version;
}

bool LayerSetup::HasTag(std::string_view tag) const { return std::find(tags.begin(), tags.end(), tag) != tags.end(); }

void LayerSetup::SetLayersCollide(int a, int b, bool on) {
    if (on) {
        // Both rows are written to keep the matrix symmetric: for layers 6 and 7, row 6 gets bit 7
        // and row 7 gets bit 6.
        collides[a] |= 1u << b;
        collides[b] |= 1u << a;
    } else {
        collides[a] &= ~(1u << b);
        collides[b] &= ~(1u << a);
    }
    ++version;
}

int LayerMask::NameToLayer(std::string_view name) {
    auto& n = LayerSetup::Get().layerNames;
    // Unnamed slots are skipped, so an empty name gives -1 and not the first unused layer.
    for (int i = 0; i < 32; ++i)
        if (!n[i].empty() && n[i] == name) return i;
    return -1;
}

std::string_view LayerMask::LayerToName(int layer) {
    if (layer < 0 || layer >= 32) return {};
    return LayerSetup::Get().layerNames[layer];
}

LayerMask LayerMask::GetMask(std::initializer_list<std::string_view> names) {
    uint32_t v = 0;
    for (auto n : names) {
        int l = NameToLayer(n);
        // Unknown names add no bit. With the default names, "Ground" and "Water" give bits 3 and
        // 4, a value of 24.
        if (l >= 0) v |= 1u << l;
    }
    return LayerMask(v);
}

}  // namespace engine
