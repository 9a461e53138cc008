// A biome: the landscape material, the chunk grid, the decoration, border and waterfall
// templates and the ordered noise layers of a stretch of terrain. Biomes are data files,
// content/bioms/<name>.json, shared by every level that names them.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/content/SettingsBinder.h"
#include "engine/render/RenderBind.h"
#include "game/terrain/LayerNoise.h"

namespace engine {
class Material;
}

namespace game {

// A colour of the landscape at a surface height (above the chunk); the surface blends between
// the stops by height, and the landscape material's colour multiplies the result.
struct GroundColor {
    float height = 0.f;
    engine::Color color{1.f, 1.f, 1.f, 1.f};
    void Bind(engine::SettingsBinder& b) { b("height", height)("color", color); }
};

class Biom {
public:
    enum class Biom_Type : int { Forest = 0, DesertFlat = 1, TestBiom = 2 };

    Biom_Type _biomType = Biom_Type::Forest;
    std::shared_ptr<engine::Material> _MaterialLandscape;
    int scalePolX = 90;
    int scalePolZ = 180;
    float globalScaleX = 0.f;
    float globalScaleZ = 180.f;
    std::vector<LayerNoise> layers;
    bool isSpawnObjects = true;
    bool isChunksObjects = false;
    float scaleChunkX = 0.f, scaleChunkZ = 0.f;
    bool isProgressionSpawn = false;
    float chanceSpawn = 0.f, beginChanceSpawn = 0.f, endChance = 0.f;
    std::vector<engine::TemplateRef> _Objects;
    std::vector<engine::TemplateRef> _borderObjects;
    float countStepSpawnObjectsX = 0.f, countStepSpawnObjectsZ = 0.f;
    float distantborderObjects = 1.f;
    engine::Vec3 randomAngleObjects{0.f};
    float offsetObjectX = 0.f, offsetObjectZ = 0.f;
    std::vector<engine::TemplateRef> _ChunksObjects;
    std::vector<engine::TemplateRef> _waterFall;
    // Landscape colours by height, lowest first (none: the material's colour alone).
    std::vector<GroundColor> groundColors;

    std::string name;  // the file stem it was loaded from ("<inline>" for an inline biome)

    void Bind(engine::SettingsBinder& b);
    // Settings that would make the height function non-finite at every vertex; empty when sound.
    std::string Validate() const;

    // Loads content/bioms/<name>.json once; null with `error` set when it is missing or invalid.
    static std::shared_ptr<const Biom> Load(const std::string& name, std::string& error);
    static void ClearCache();
};

}  // namespace game

namespace engine {
// A biome setting: a biome file name or an inline biome object.
template <>
struct BindTraits<std::shared_ptr<const game::Biom>> {
    static bool Read(const Json& j, std::shared_ptr<const game::Biom>& out, BindContext& c);
};
}  // namespace engine
