// One terrain chunk of a WayGen run: a grid surface (in cell units, scaled to the biome's cell
// size) whose heights come from the biome's noise layers, deformed by a job on the worker
// threads, with the biome's decoration and border objects set on the finished surface.
#pragma once
#include <memory>
#include <vector>

#include "engine/content/SettingsBinder.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/jobs/JobHandle.h"
#include "game/terrain/LayerNoise.h"
#include "game/terrain/WayGenTypes.h"

namespace engine {
class Material;
class Mesh;
class MeshRenderer;
}  // namespace engine

namespace game {

class Chunck : public engine::Component {
    ENGINE_COMPONENT(Chunck)
public:
    using NoiseSettings = game::NoiseSettings;
    using Sign = game::Sign;

    // The deformation of one vertex per index; runs on worker threads. Each index writes only
    // its own vertex and reads the shared normals and layers.
    // A floor the surface is raised to (TerrainFloor), in the chunk's local units: rising from
    // the chunk's base over ramp before fullZ, flat for flat past it, then climbing by
    // climbHeight over climb with bumps (Perlin noise at bumpFrequency per unit x and z) growing
    // in as it climbs; slopes meet it rounded over blend.
    struct Floor {
        float y = 0.f, fullZ = 0.f, ramp = 0.f, blend = 0.f;
        float flat = 0.f, climb = 0.f, climbHeight = 0.f, bumpHeight = 0.f;
        // The noise is read at bumpOrigin + (x, z) * bumpFrequency: world units times the bump
        // scale, so neighbouring chunks see one field.
        engine::Vec2 bumpOrigin{0.f}, bumpFrequency{0.f};
        float Height(float x, float z) const;  // -infinity where the floor does not reach
    };

    struct UpdateMeshJob {
        engine::Vec3* vertices = nullptr;
        const engine::Vec3* normals = nullptr;
        const LayerStruct* layers = nullptr;
        size_t layerCount = 0;
        const Floor* floors = nullptr;
        size_t floorCount = 0;
        int positionZ = 0, positionX = 0, scalePoleX = 0, scalePoleZ = 0;
        void Execute(size_t i) const;
    };

    engine::Ref<engine::MeshRenderer> waterMeshFilter;
    std::vector<engine::TemplateRef> prefsList, Rocks;
    std::shared_ptr<engine::Material> _matLand;
    int _indZ = 0, _indX = 0;
    Bioms _biom;
    bool isSpawnObjects = true;
    int scalePolX = 90;
    int maxCountChuncks = 0;
    int scalePolY = 180;
    std::vector<LayerStruct> layers;
    std::shared_ptr<engine::Mesh> waterMesh;
    bool isInit = false;
    std::vector<engine::Vec3> waterVertices, waterNormals;
    UpdateMeshJob meshModificationJob;
    engine::JobHandle meshModificationJobHandle, prevJob;
    bool isChange = false;

    // Decoration layout (cells): a jittered grid every countStepSpawnObjectsX/Z cells, moved up to
    // rangeRandomX/Z, turned up to randomAngle degrees, at most maxCountObjects; border objects
    // every distantRocks cells. Objects stand where the surface height (above the chunk) lies in
    // objectsHeight, border objects where it lies in rocksHeight; offsetX/Z shift the grid.
    float distantRocks = 1.f;
    engine::Vec3 randomAngle{0.f};
    int maxCountObjects = 0;
    float countStepSpawnObjectsX = 0.f, countStepSpawnObjectsZ = 0.f;
    float rangeRandomX = 0.f, rangeRandomZ = 0.f;
    float offsetX = 0.f, offsetZ = 0.f;
    engine::Vec2 objectsHeight{1.f, 1e9f};
    engine::Vec2 rocksHeight{-1e9f, 1e9f};
    // A static mesh collider on the finished surface (on the chunk's layer) for terrain a runner
    // or a ray must meet; distant scenery goes without.
    bool withCollider = false;
    // Objects are drawn as far as objectsDrawDistance from the main camera. 0 (the default) is
    // the fog's end, where the fog paints everything in its own colour, the sky's at the horizon:
    // what lies past it costs the frame and shows nothing. Without fog, 0 sets no limit.
    float objectsDrawDistance = 0.f;

    // An object the chunk set out, as the draw-distance check sees it: a sphere around its
    // renderers and whether they are on.
    struct PlacedObject {
        engine::Ref<engine::GameObject> object;
        std::vector<engine::Ref<engine::MeshRenderer>> renderers;
        engine::Vec3 center{0.f};
        float radius = 0.f;
        bool shown = true;
    };
    std::vector<PlacedObject> placedObjects;

    void Bind(engine::SettingsBinder& b) override;
    void Start() override;
    void Update() override;
    void LateUpdate() override;
    void OnDestroy() override;

    // Builds the buffers from the surface mesh (a grid is made when the renderer has none) and
    // sets isInit.
    void InitBuffers();
    // Starts the deformation over every vertex; CompleteDeformation waits for it and writes the mesh.
    void ScheduleDeformation();
    void CompleteDeformation();
    // Height of the deformed surface at chunk-local cell coordinates (bilinear between vertices
    // of a grid surface).
    float SurfaceHeight(float cellX, float cellZ) const;
    // The draw distance in effect (objectsDrawDistance, or what 0 stands for; infinity for none).
    float ObjectsDrawDistance() const;
    // Switches the renderers of the placed objects on within the draw distance of a camera at
    // camPos (measured where the world bend draws them) and off past it. Run every frame after
    // the updates; an object's renderers are touched only when it crosses the distance.
    void CullObjects(engine::Vec3 camPos);

private:
    void SpawnObjects();
    // Adds a placed object to placedObjects.
    void Track(engine::GameObject* go);
    // The scene's TerrainFloors in this chunk's local units (read when the chunk starts).
    void FindFloors();
    std::vector<LayerStruct> jobLayers_;
    std::vector<Floor> jobFloors_;
    bool objectsSpawned_ = false;
    bool gridSurface_ = false;
};

}  // namespace game
