// The 32 named layers, the tag list and the layer collision matrix of the project.
// Loaded from content/layers.json; the defaults match the set-up the game expects.
#pragma once
#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct LayerMask {
    uint32_t value = 0xFFFFFFFFu;
    constexpr LayerMask() = default;
    constexpr explicit LayerMask(uint32_t v) : value(v) {}
    constexpr bool Contains(int layer) const { return layer >= 0 && layer < 32 && (value >> layer) & 1u; }
    static LayerMask Everything() { return LayerMask(0xFFFFFFFFu); }
    static LayerMask Nothing() { return LayerMask(0u); }

    // -1 when no layer has that name.
    static int NameToLayer(std::string_view name);
    static std::string_view LayerToName(int layer);
    static LayerMask GetMask(std::initializer_list<std::string_view> names);
};

class LayerSetup {
public:
    static LayerSetup& Get();
    void ResetToDefaults();

    std::array<std::string, 32> layerNames;
    std::vector<std::string> tags;
    // collides[a] bit b: layers a and b touch. Kept symmetric.
    std::array<uint32_t, 32> collides{};

    bool HasTag(std::string_view tag) const;
    bool LayersCollide(int a, int b) const { return (collides[a & 31] >> (b & 31)) & 1u; }
    void SetLayersCollide(int a, int b, bool on);
    // Bumped on any change so physics can refilter.
    uint64_t version = 0;

private:
    LayerSetup() { ResetToDefaults(); }
};

}  // namespace engine
