/*
 * Lays out the run one chunk at a time, in rising z order, as children of the generator. The order
 * matters because each chunk depends on state left by those before it: the current biome, the
 * summed gap offsets and capSpawner, the gap still waiting for its waterfall. A gap is therefore
 * handled in two steps, its trigger and offsets with the chunk before it and its waterfall with
 * the chunk after it.
 */
#include "game/terrain/WayGen.h"

#include "engine/content/Content.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/physics/Physics.h"
#include "game/terrain/Chunck.h"

namespace game {

void WayGen::Bind(engine::SettingsBinder& b) {
    b("chunckWave", chunckWave)("sizeX", sizeX)("sizeZ", sizeZ)("isSpawnObjects", isSpawnObjects)("_gaps", _gaps)(
        "_bioms", _bioms)("_triggerJump", _triggerJump)("globalZ", globalZ);
    // An absent _bioms setting passes here and is reported by Generate instead.
    if (b.Has("_bioms") && _bioms.empty()) b.context().Error("_bioms: a run needs a starting biome");
    for (size_t i = 0; i < _bioms.size(); ++i)
        if (!_bioms[i].biom) b.context().Error("_bioms/" + std::to_string(i) + ": no biome");
}

// Copies field by field and keeps the order; a field added to both records must be added here too,
// or it keeps its default.
std::vector<LayerStruct> WayGen::strNoiseToStruct(const std::vector<LayerNoise>& noise) {
    std::vector<LayerStruct> out;
    out.reserve(noise.size());
    for (const LayerNoise& n : noise) {
        LayerStruct s;
        s.scaleX = n.scaleX;
        s.scaleZ = n.scaleZ;
        s.height = n.height;
        s.offsetHeight = n.offsetHeight;
        s.isPositiveOffset = n.isPositiveOffset;
        s.noiseType = n.noiseType;
        s.offsetPositionX = n.offsetPositionX;
        s.offsetPositionZ = n.offsetPositionZ;
        s.withTransition = n.withTransition;
        s.sign = n.sign;
        s.posTransition = n.posTransition;
        s.scaleTransition = n.scaleTransition;
        out.push_back(s);
    }
    return out;
}

void WayGen::OnEnable() { Generate(); }

bool WayGen::Generate() {
    _chuncks.clear();
    if (_bioms.empty() || !_bioms[0].biom) {
        engine::Log::Error("WayGen on '{}': no starting biome, no terrain laid out", gameObject()->name);
        return false;
    }
    if (!chunckWave) {
        engine::Log::Error("WayGen on '{}': no chunk template, no terrain laid out", gameObject()->name);
        return false;
    }
    // The first entry is the starting biome whatever its index says.
    curBiom = _bioms[0];
    for (int z = 0; z < sizeZ; ++z) SpawnChunck(0, z);
    return true;
}

void WayGen::SpawnChunck(int x, int z) {
    engine::GameObject* go = engine::Instantiate(chunckWave, &transform());
    Chunck* chunck = go ? go->GetComponent<Chunck>() : nullptr;
    // A copy without a Chunck is removed again, and this index gets no chunk, trigger or gap
    // offset.
    if (!chunck) {
        engine::Log::Error("WayGen: chunk template '{}' has no Chunck", chunckWave.name);
        if (go) engine::Engine::Current().Destroy(go);
        return;
    }
    int g = -1;
    // Looks one chunk ahead: a gap with index 3 is found while chunk 2 is placed. The first
    // matching gap wins.
    for (size_t i = 0; i < _gaps.size(); ++i)
        if (_gaps[i].index == z + 1) {
            g = static_cast<int>(i);
            break;
        }
    // There is no break, so the last entry with this index wins; without a match the previous
    // biome stays in use.
    for (const Bioms& entry : _bioms) {
        if (entry.index != z) continue;
        curBiom = entry;
        engine::Log::Debug("Changed");
    }
    const Biom& b = *curBiom.biom;
    if (g != -1 && _triggerJump) {
        engine::GameObject* t = engine::Instantiate(_triggerJump, &transform());
        if (t) {
            // Centred across the chunk and placed at its far edge. With scalePolZ 50 and
            // globalScaleZ 1, the gap before chunk 3 has its trigger at z = 150 plus the offsets
            // of earlier gaps, since its own offset is added only later.
            t->transform().SetLocalPosition({b.scalePolX * 0.5f * b.globalScaleX, gloabalOffsetGapY,
                                             b.globalScaleZ * b.scalePolZ * (z + 1) + gloabalOffsetGapZ});
            triggers.emplace_back(t);
        }
    }
    go->transform().SetLocalPosition(
        {float(x), gloabalOffsetGapY, gloabalOffsetGapZ + b.globalScaleZ * float(z * b.scalePolZ)});
    prev = engine::Ref<Chunck>(chunck);
    chunck->prefsList = b._Objects;
    chunck->Rocks = b._borderObjects;
    chunck->_matLand = b._MaterialLandscape;
    chunck->_indZ = z;
    chunck->_indX = x;
    chunck->maxCountChuncks = sizeZ;
    chunck->scalePolX = b.scalePolX;
    chunck->scalePolY = b.scalePolZ;
    chunck->_biom = curBiom;
    chunck->layers = strNoiseToStruct(b.layers);
    chunck->isSpawnObjects = isSpawnObjects;
    _chuncks.push_back(prev);
    // Enabled only after all its fields are filled, so that nothing run on enabling sees half-set
    // values.
    chunck->SetEnabled(true);
    // The waterfall of the previous chunk's gap. This must come before the block below, which may
    // store a new gap in capSpawner; otherwise that gap's waterfall would be spawned one chunk too
    // early.
    if (capSpawner != -1) {
        if (!b._waterFall.empty()) SpawnWaterFall(capSpawner);
        capSpawner = -1;
    }
    if (g != -1) {
        capSpawner = g;
        // The offsets add up over the run: gaps 10 and 5 deep in height put the chunks after both
        // of them 15 lower.
        gloabalOffsetGapY -= _gaps[g].distantInHeight;
        gloabalOffsetGapZ += _gaps[g].distantInDepth;
    }
}

// The biome's waterfall list must not be empty, which the caller checks. The biome is the one of
// the chunk after the gap, as curBiom has already switched by then.
void WayGen::SpawnWaterFall(int k) {
    const Biom& b = *curBiom.biom;
    const engine::TemplateRef& t = b._waterFall[size_t(engine::Random::Range(0, int(b._waterFall.size())))];
    engine::GameObject* w = engine::Instantiate(t, &transform());
    if (!w) return;
    engine::Vec3 local(b.scalePolX * 0.5f, gloabalOffsetGapY,
                       gloabalOffsetGapZ + float(_gaps[k].index * b.scalePolZ + 3));
    w->transform().SetLocalPosition(local);
    // The drop's place in the world, from where a ray finds the surface the water falls onto. The
    // generator's own position counts too: a run laid out beside the origin has its drops there.
    engine::Vec3 p = transform().TransformPoint(local);
    engine::RaycastHit hit;
    // The ray starts 2000 above the drop and is 3000 long, so it finds surfaces down to 1000 below
    // it. On a miss the waterfall keeps the local position set above.
    if (engine::Physics::Raycast(p + engine::Vec3(0.f, 2000.f, 0.f), engine::Vec3(0.f, -1.f, 0.f), hit, 3000.f,
                                 engine::LayerMask(8)))
        w->transform().SetPosition(hit.point + engine::Vec3(0.f, -30.f, 0.f));
    waterFalls.emplace_back(w);
}

}  // namespace game
