// Lays out a straight run of terrain chunks along z when enabled: chunk copies of one template,
// drops at the configured gaps (a jump trigger at the edge, a waterfall in the drop, every later
// chunk lower and further) and biome switches at configured chunk indices.
#pragma once
#include <vector>

#include "engine/content/SettingsBinder.h"
#include "engine/core/Component.h"
#include "game/terrain/LayerNoise.h"
#include "game/terrain/WayGenTypes.h"

namespace game {

class Chunck;

class WayGen : public engine::Component {
    ENGINE_COMPONENT(WayGen)
public:
    using Gap = game::Gap;
    using Bioms = game::Bioms;

    engine::TemplateRef chunckWave;
    int sizeX = 1;
    int sizeZ = 5;
    bool isSpawnObjects = true;
    std::vector<Gap> _gaps;
    std::vector<Bioms> _bioms;
    engine::TemplateRef _triggerJump;
    Bioms curBiom;
    std::vector<engine::Ref<Chunck>> _chuncks;
    int globalZ = 4;
    float gloabalOffsetGapZ = 0.f;
    float gloabalOffsetGapY = 0.f;
    engine::Ref<Chunck> prev;
    int capSpawner = -1;

    // The jump triggers and waterfalls laid out, in order (tests and tools read them).
    std::vector<engine::Ref<engine::GameObject>> triggers, waterFalls;

    void Bind(engine::SettingsBinder& b) override;
    void OnEnable() override;

    static std::vector<LayerStruct> strNoiseToStruct(const std::vector<LayerNoise>& noise);

    // Lays out the run; false (logged) when there is no starting biome or chunk template.
    bool Generate();

private:
    void SpawnChunck(int x, int z);
    void SpawnWaterFall(int k);
};

}  // namespace game
