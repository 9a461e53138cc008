/*
 * Builds a grid of vertices once, then shapes it by rewriting only the heights. Start records the
 * current settings and calls Generate, which makes the mesh, hands it to the renderer and ends in
 * ApplyNoise. Update compares the settings with the last applied ones and calls ApplyNoise alone
 * when they differ. _vertices is the working copy that both steps fill and then copy into the
 * mesh.
 */
#include "game/terrain/NoisePlane.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Noise.h"
#include "engine/physics/MeshCollider.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"

namespace game {

void NoisePlane::Bind(engine::SettingsBinder& b) {
    b("power", power)("scaleX", scaleX)("scaleZ", scaleZ)("scaleOneQuade", scaleOneQuade)("_xSize", _xSize)(
        "_zSize", _zSize)("startPoint", startPoint);
    if (_xSize < 1 || _zSize < 1) b.context().Error("_xSize and _zSize must be at least 1");
}

void NoisePlane::Start() {
    lastScaleX = scaleX;
    lastScaleY = scaleZ;
    lastPower = power;
    Generate();
}

void NoisePlane::Generate() {
    // Clamped to one cell, so the uv division below never divides by zero.
    int xs = std::max(1, _xSize), zs = std::max(1, _zSize);
    _mesh = std::make_shared<engine::Mesh>();
    _mesh->name = "Grid";
    _vertices.clear();
    // A grid of n cells needs n + 1 vertices per side: 10 by 10 cells give 121 vertices.
    _vertices.reserve(size_t(xs + 1) * (zs + 1));
    for (int i = 0; i <= zs; ++i)
        for (int j = 0; j <= xs; ++j) {
            _vertices.emplace_back(float(j), 1.f, float(i));
            _mesh->uv.emplace_back(float(j) / xs, float(i) / zs);
        }
    // Tangents are not part of this engine's meshes; the toon shader needs none.
    for (int i = 0; i < zs; ++i)
        for (int j = 0; j < xs; ++j) {
            // Rows hold xs + 1 vertices, so with xs = 10 the cell i = 1, j = 2 has b = 13 and up =
            // 24.
            uint32_t b = uint32_t(i * (xs + 1) + j);
            uint32_t up = b + uint32_t(xs) + 1;
            // Wound so the face looks up in this engine's convention.
            _mesh->triangles.insert(_mesh->triangles.end(), {b, b + 1, up, b + 1, up + 1, up});
        }
    _mesh->vertices = _vertices;
    _mesh->RecalculateNormals();
    _mesh->MarkModified();
    auto* mr = GetComponent<engine::MeshRenderer>();
    if (!mr) mr = gameObject()->AddComponent<engine::MeshRenderer>();
    mr->mesh = _mesh;
    if (auto* mc = GetComponent<engine::MeshCollider>()) mc->SetMesh({_mesh->vertices, _mesh->triangles});
    ++generations;
    ApplyNoise();
}

void NoisePlane::ApplyNoise() {
    if (!_mesh) return;
    // Only y is rewritten and the noise is sampled from x and z, so repeated calls do not add up.
    // A sample of 0.75 with power 3 gives a height of 0.75.
    for (engine::Vec3& v : _vertices)
        v.y = (engine::Noise::PerlinNoise(startPoint.x + v.x * scaleX, startPoint.y + v.z * scaleZ) - 0.5f) * power;
    _mesh->vertices = _vertices;
    _mesh->RecalculateNormals();
    _mesh->MarkModified(true);
    if (auto* mc = GetComponent<engine::MeshCollider>()) mc->SetMesh({_mesh->vertices, _mesh->triangles});
    // Recording the applied values stops Update from repeating the work next frame; lastScaleY
    // holds scaleZ.
    lastScaleX = scaleX;
    lastScaleY = scaleZ;
    lastPower = power;
}

void NoisePlane::Update() {
    if (power != lastPower || scaleX != lastScaleX || scaleZ != lastScaleY) ApplyNoise();
}

}  // namespace game
