#include "game/terrain/Chunck.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/content/Content.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Noise.h"
#include "engine/core/Random.h"
#include "engine/jobs/JobHandle.h"
#include "engine/jobs/ParallelFor.h"
#include "engine/physics/MeshCollider.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSettings.h"
#include "game/terrain/TerrainFloor.h"
#include "game/visual/ToonCurvedControl.h"

namespace game {

void Chunck::UpdateMeshJob::Execute(size_t i) const {
    // Side and bottom faces keep their place; only faces looking up follow the height field.
    if (normals[i].y <= 0.f) return;
    float x = vertices[i].x, z = vertices[i].z;
    float total = 0.f;
    for (size_t l = 0; l < layerCount; ++l) {
        const LayerStruct& layer = layers[l];
        float c = layer.getNoiseValue(x, z, positionX, positionZ, scalePoleX, scalePoleZ);
        float next = total;
        switch (layer.sign) {
            case Sign::addition:
                next = total + c;
                break;
            case Sign::subtraction:
                next = total - c;
                break;
            case Sign::multy:
                next = total * c;
                break;
            // A divisor that is 0 at this one vertex would make the height infinite or NaN: the
            // layer is left out here and the total so far kept.
            case Sign::divide:
                next = c != 0.f ? total / c : total;
                break;
            default:
                break;
        }
        if (std::isfinite(next)) total = next;
    }
    for (size_t f = 0; f < floorCount; ++f) {
        const float at = floors[f].Height(x, z);
        if (!std::isfinite(at)) continue;
        // A rounded maximum: a bank running into the floor bends into it instead of meeting it
        // in a crease.
        const float high = std::max(total, at);
        const float k = floors[f].blend;
        const float h = k > 0.f ? std::max(k - std::fabs(total - at), 0.f) / k : 0.f;
        total = high + h * h * k * 0.25f;
    }
    vertices[i] = engine::Vec3(x, total, z);
}

namespace {
float SmoothStep(float edge0, float length, float v) {
    if (length <= 0.f) return v >= edge0 ? 1.f : 0.f;
    const float t = std::clamp((v - edge0) / length, 0.f, 1.f);
    return t * t * (3.f - 2.f * t);
}
}  // namespace

float Chunck::Floor::Height(float x, float z) const {
    const float up = SmoothStep(fullZ - ramp, ramp, z);
    if (up <= 0.f) return -std::numeric_limits<float>::infinity();
    const float hills = SmoothStep(fullZ + flat, climb, z);
    float h = y * up + climbHeight * hills;
    if (hills > 0.f && bumpHeight != 0.f)
        h += bumpHeight * hills *
             (2.f * engine::Noise::PerlinNoise(bumpOrigin.x + x * bumpFrequency.x, bumpOrigin.y + z * bumpFrequency.y) -
              1.f);
    return h;
}

void Chunck::Bind(engine::SettingsBinder& b) {
    b("waterMeshFilter", waterMeshFilter)("prefsList", prefsList)("Rocks", Rocks)("_matLand", _matLand)("_indZ", _indZ)(
        "_indX", _indX)("isSpawnObjects", isSpawnObjects)("scalePolX", scalePolX)("maxCountChuncks", maxCountChuncks)(
        "scalePolY", scalePolY)("isChange", isChange)("distantRocks", distantRocks)("randomAngle", randomAngle)(
        "maxCountObjects", maxCountObjects)("countStepSpawnObjectsX", countStepSpawnObjectsX)(
        "countStepSpawnObjectsZ", countStepSpawnObjectsZ)("rangeRandomX", rangeRandomX)("rangeRandomZ", rangeRandomZ)(
        "offsetX", offsetX)("offsetZ", offsetZ)("objectsHeight", objectsHeight)("rocksHeight", rocksHeight)(
        "withCollider", withCollider)("objectsDrawDistance", objectsDrawDistance);
}

void Chunck::Start() {
    // The biome's cell size scales the chunk, so a run of chunks laid globalScale x scalePol apart
    // joins edge to edge; a size of 0 (unset) means one unit per cell.
    if (_biom.biom) {
        float sx = _biom.biom->globalScaleX > 0.f ? _biom.biom->globalScaleX : 1.f;
        float sz = _biom.biom->globalScaleZ > 0.f ? _biom.biom->globalScaleZ : 1.f;
        engine::Vec3 s = transform().localScale();
        transform().SetLocalScale({s.x * sx, s.y, s.z * sz});
    }
    InitBuffers();
    FindFloors();
    ScheduleDeformation();
}

void Chunck::FindFloors() {
    jobFloors_.clear();
    const engine::Vec3 scale = transform().lossyScale();
    if (scale.y == 0.f || scale.z == 0.f) return;
    for (TerrainFloor* f : engine::FindObjectsOfType<TerrainFloor>()) {
        const engine::Vec3 local = transform().InverseTransformPoint({0.f, f->FloorY(), f->FullZ()});
        Floor floor;
        const float sz = std::fabs(scale.z), sy = std::fabs(scale.y);
        floor.y = local.y;
        floor.fullZ = local.z;
        floor.ramp = f->rampLength / sz;
        floor.blend = f->blend / sy;
        floor.flat = f->flatLength / sz;
        floor.climb = f->climbLength / sz;
        floor.climbHeight = f->climbHeight / sy;
        floor.bumpHeight = f->bumpHeight / sy;
        const engine::Vec3 origin = transform().TransformPoint(engine::Vec3(0.f));
        floor.bumpOrigin = engine::Vec2(origin.x, origin.z) * f->bumpScale;
        floor.bumpFrequency = engine::Vec2(scale.x, scale.z) * f->bumpScale;
        jobFloors_.push_back(floor);
    }
}

void Chunck::InitBuffers() {
    engine::MeshRenderer* mr = waterMeshFilter.Get();
    if (!mr) {
        mr = GetComponent<engine::MeshRenderer>();
        if (!mr) mr = gameObject()->AddComponent<engine::MeshRenderer>();
        waterMeshFilter = engine::Ref<engine::MeshRenderer>(mr);
    }
    if (_matLand) mr->sharedMaterial = _matLand;
    if (!mr->mesh) {
        int nx = std::max(1, scalePolX), nz = std::max(1, scalePolY);
        auto m = std::make_shared<engine::Mesh>();
        m->name = "Chunck";
        m->vertices.reserve(size_t(nx + 1) * (nz + 1));
        for (int i = 0; i <= nz; ++i)
            for (int j = 0; j <= nx; ++j) {
                m->vertices.emplace_back(float(j), 0.f, float(i));
                m->normals.emplace_back(0.f, 1.f, 0.f);
                m->uv.emplace_back(float(j) / nx, float(i) / nz);
            }
        for (int i = 0; i < nz; ++i)
            for (int j = 0; j < nx; ++j) {
                uint32_t a = i * (nx + 1) + j, b = a + 1, c = a + (nx + 1), d = c + 1;
                m->triangles.insert(m->triangles.end(), {a, b, c, b, d, c});
            }
        m->MarkModified();
        mr->mesh = m;
        gridSurface_ = true;
    } else {
        // The renderer's mesh may be a shared primitive: deform a copy of it.
        auto m = std::make_shared<engine::Mesh>();
        m->name = mr->mesh->name;
        m->vertices = mr->mesh->vertices;
        m->normals = mr->mesh->normals;
        m->uv = mr->mesh->uv;
        m->colors = mr->mesh->colors;
        m->triangles = mr->mesh->triangles;
        if (m->normals.size() != m->vertices.size()) m->RecalculateNormals();
        m->MarkModified();
        mr->mesh = m;
    }
    waterMesh = mr->mesh;
    waterVertices = waterMesh->vertices;
    waterNormals = waterMesh->normals;
    isInit = true;
}

void Chunck::ScheduleDeformation() {
    if (!isInit || meshModificationJobHandle.valid()) return;
    // The job reads its own copy of the layers, kept here until the job has completed.
    jobLayers_ = layers;
    meshModificationJob.vertices = waterVertices.data();
    meshModificationJob.normals = waterNormals.data();
    meshModificationJob.layers = jobLayers_.data();
    meshModificationJob.layerCount = jobLayers_.size();
    meshModificationJob.floors = jobFloors_.data();
    meshModificationJob.floorCount = jobFloors_.size();
    meshModificationJob.positionZ = _indZ;
    meshModificationJob.positionX = _indX;
    meshModificationJob.scalePoleX = scalePolX;
    meshModificationJob.scalePoleZ = scalePolY;
    UpdateMeshJob job = meshModificationJob;
    // Batches small enough that every worker gets several of them: the shipped chunk has only
    // about 2,500 vertices, which batches of 512 cut into five, so most of the pool sat idle.
    const size_t workers = static_cast<size_t>(std::max(1, engine::JobWorkerCount()));
    const size_t batch = std::clamp<size_t>(waterVertices.size() / (workers * 4), 64, 512);
    meshModificationJobHandle =
        engine::ScheduleParallelFor(0, waterVertices.size(), batch, [job](size_t i) { job.Execute(i); });
}

void Chunck::CompleteDeformation() {
    if (!meshModificationJobHandle.valid()) return;
    meshModificationJobHandle.Complete();
    meshModificationJobHandle = engine::JobHandle();
    if (!waterMesh) return;
    waterMesh->vertices = waterVertices;
    if (_biom.biom && !_biom.biom->groundColors.empty()) {
        const auto& stops = _biom.biom->groundColors;
        waterMesh->colors.resize(waterVertices.size());
        for (size_t i = 0; i < waterVertices.size(); ++i) {
            float h = waterVertices[i].y;
            engine::Color c = stops.front().color;
            for (size_t s = 1; s < stops.size(); ++s) {
                if (h <= stops[s - 1].height) break;
                float span = stops[s].height - stops[s - 1].height;
                float t = span > 0.f ? std::clamp((h - stops[s - 1].height) / span, 0.f, 1.f) : 1.f;
                c = engine::Color::Lerp(stops[s - 1].color, stops[s].color, t);
            }
            waterMesh->colors[i] = c.ToVec4();
        }
    }
    waterMesh->RecalculateNormals();
    waterMesh->MarkModified();
    if (withCollider) {
        auto* mc = GetComponent<engine::MeshCollider>();
        if (!mc) mc = gameObject()->AddComponent<engine::MeshCollider>();
        mc->SetMesh({waterMesh->vertices, waterMesh->triangles});
    }
    if (!objectsSpawned_) {
        objectsSpawned_ = true;
        SpawnObjects();
    }
}

void Chunck::Update() {
    if (isChange && isInit) ScheduleDeformation();
}

void Chunck::LateUpdate() {
    CompleteDeformation();
    if (engine::Camera* cam = engine::Camera::main()) CullObjects(cam->transform().position());
}

float Chunck::ObjectsDrawDistance() const {
    if (objectsDrawDistance > 0.f) return objectsDrawDistance;
    const engine::RenderSettings& rs = engine::RenderSettings::Get();
    return rs.fog && rs.fogEnd > 0.f ? rs.fogEnd : std::numeric_limits<float>::infinity();
}

void Chunck::CullObjects(engine::Vec3 camPos) {
    if (placedObjects.empty()) return;
    const float limit = ObjectsDrawDistance();
    const ToonCurvedControl::Bend bend = ToonCurvedControl::CurrentBend(camPos);
    for (PlacedObject& o : placedObjects) {
        // The bend stretches an object by up to about half again at the distances that matter,
        // so its sphere counts twice: no part of a hidden object can come back inside.
        const float d = glm::length(ToonCurvedControl::BentPoint(o.center, bend) - camPos) - 2.f * o.radius;
        const bool show = d <= limit;
        if (show == o.shown) continue;
        o.shown = show;
        for (auto& r : o.renderers)
            if (engine::MeshRenderer* mr = r.Get()) mr->SetEnabled(show);
    }
}

void Chunck::OnDestroy() {
    // The job writes into this chunk's buffers: it must end before they go.
    meshModificationJobHandle.Complete();
}

float Chunck::SurfaceHeight(float cellX, float cellZ) const {
    if (!gridSurface_ || waterVertices.empty()) return 0.f;
    int nx = std::max(1, scalePolX), nz = std::max(1, scalePolY);
    cellX = std::clamp(cellX, 0.f, float(nx));
    cellZ = std::clamp(cellZ, 0.f, float(nz));
    int j = std::min(int(cellX), nx - 1), i = std::min(int(cellZ), nz - 1);
    float fx = cellX - j, fz = cellZ - i;
    auto h = [&](int ii, int jj) { return waterVertices[size_t(ii) * (nx + 1) + jj].y; };
    float a = h(i, j) + (h(i, j + 1) - h(i, j)) * fx;
    float b = h(i + 1, j) + (h(i + 1, j + 1) - h(i + 1, j)) * fx;
    return a + (b - a) * fz;
}

void Chunck::Track(engine::GameObject* go) {
    PlacedObject o;
    o.object = engine::Ref<engine::GameObject>(go);
    std::vector<engine::MeshRenderer*> renderers;
    go->GetComponentsInChildren<engine::MeshRenderer>(renderers, true);
    bool any = false;
    engine::Bounds all;
    for (engine::MeshRenderer* r : renderers) {
        // Only what draws is switched: a renderer off in the template stays off.
        if (!r->enabled()) continue;
        o.renderers.emplace_back(r);
        const engine::Bounds b = r->worldBounds();
        if (!any) {
            all = b;
            any = true;
        } else {
            all.Encapsulate(b.min());
            all.Encapsulate(b.max());
        }
    }
    if (!any) return;
    o.center = all.center;
    o.radius = glm::length(all.extents);
    placedObjects.push_back(std::move(o));
}

void Chunck::SpawnObjects() {
    if (!isSpawnObjects || !gridSurface_) return;
    // Objects keep their own proportions: they go under the nearest ancestor drawn at unit scale
    // (a run is often scaled to its cell size), or stand alone in the scene.
    engine::Transform* holder = transform().parent();
    while (holder && glm::length(holder->lossyScale() - engine::Vec3(1.f)) > 1e-4f) holder = holder->parent();
    // A chunk's objects are the same on every load of the level: the layout draws from its own
    // generator seeded by the chunk's place in the run, not from the race's random numbers.
    engine::Random rng;
    rng.SetSeed(0x9e3779b97f4a7c15ull ^ (uint64_t(uint32_t(_indZ)) << 20) ^ uint64_t(uint32_t(_indX)));
    const std::vector<TerrainFloor*> floors = engine::FindObjectsOfType<TerrainFloor>();
    auto inClearing = [&](float cx, float cz) {
        const engine::Vec3 world = transform().TransformPoint({cx, SurfaceHeight(cx, cz), cz});
        for (const TerrainFloor* f : floors)
            if (f->KeepsClear(world)) return true;
        return false;
    };
    auto place = [&](const engine::TemplateRef& t, float cx, float cz) {
        float h = SurfaceHeight(cx, cz);
        engine::Vec3 world = transform().TransformPoint({cx, h, cz});
        engine::Vec3 euler(rng.NextFloat(-randomAngle.x, randomAngle.x), rng.NextFloat(-randomAngle.y, randomAngle.y),
                           rng.NextFloat(-randomAngle.z, randomAngle.z));
        engine::GameObject* go = engine::Instantiate(t, world, engine::math::Euler(euler), holder);
        if (go) {
            float s = rng.NextFloat(0.8f, 1.25f);
            go->transform().SetLocalScale(go->transform().localScale() * s);
            Track(go);
        }
    };
    int nx = std::max(1, scalePolX), nz = std::max(1, scalePolY);
    if (!prefsList.empty() && countStepSpawnObjectsX > 0.f && countStepSpawnObjectsZ > 0.f) {
        struct Spot {
            const engine::TemplateRef* t;
            float x, z;
        };
        std::vector<Spot> spots;
        for (float cz = offsetZ; cz <= nz; cz += countStepSpawnObjectsZ) {
            for (float cx = offsetX; cx <= nx; cx += countStepSpawnObjectsX) {
                float px = cx + rng.NextFloat(-rangeRandomX, rangeRandomX);
                float pz = cz + rng.NextFloat(-rangeRandomZ, rangeRandomZ);
                const engine::TemplateRef& t = prefsList[size_t(rng.NextInt(0, int(prefsList.size())))];
                if (px < 0.f || px > nx || pz < 0.f || pz > nz) continue;
                float h = SurfaceHeight(px, pz);
                if (h < objectsHeight.x || h > objectsHeight.y || inClearing(px, pz)) continue;
                spots.push_back({&t, px, pz});
            }
        }
        // More places than the budget: an even pick over the whole chunk. Taking the first ones
        // filled the near part of every chunk and left the far part bare.
        const size_t n = spots.size();
        const size_t keep = maxCountObjects > 0 ? std::min(n, size_t(maxCountObjects)) : n;
        for (size_t k = 0; k < keep; ++k) {
            const Spot& s = spots[k * n / keep];
            place(*s.t, s.x, s.z);
        }
    }
    if (!Rocks.empty() && distantRocks > 0.f) {
        // Border objects follow the banks: one try per distantRocks cells on each row.
        for (float cz = offsetZ; cz <= nz; cz += distantRocks) {
            for (float cx = 0.f; cx <= nx; cx += distantRocks) {
                float px = cx + rng.NextFloat(-0.5f, 0.5f) * distantRocks;
                float pz = cz + rng.NextFloat(-0.5f, 0.5f) * distantRocks;
                const engine::TemplateRef& t = Rocks[size_t(rng.NextInt(0, int(Rocks.size())))];
                if (px < 0.f || px > nx || pz < 0.f || pz > nz) continue;
                float h = SurfaceHeight(px, pz);
                if (h < rocksHeight.x || h > rocksHeight.y || inClearing(px, pz)) continue;
                place(t, px, pz);
            }
        }
    }
}

}  // namespace game
