/*
 * Replaces stretched primitive boxes with subdivided ones once, at start. The search begins at the
 * root of the hierarchy, and each box's world scale decides its segment counts. SegmentedBox
 * assembles six AddFace grids and caches the result by those counts, so boxes divided alike share
 * one mesh. The mesh keeps unit size, and the renderer's transform goes on stretching it.
 */
#include "game/visual/CurvedMeshRefiner.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"

namespace game {

namespace {
// Appends a grid of (nu + 1) × (nv + 1) vertices spanning u and v from origin, with two triangles
// per cell. Both counts must be at least 1, since they are divisors.
void AddFace(engine::Mesh& m, engine::Vec3 origin, engine::Vec3 u, engine::Vec3 v, engine::Vec3 normal, int nu,
             int nv) {
    // Indices are offset by the vertices already present, which lets six faces share one mesh
    // while each keeps its own flat normals.
    uint32_t base = static_cast<uint32_t>(m.vertices.size());
    for (int j = 0; j <= nv; ++j)
        for (int i = 0; i <= nu; ++i) {
            float fu = float(i) / nu, fv = float(j) / nv;
            m.vertices.push_back(origin + u * fu + v * fv);
            m.normals.push_back(normal);
            m.uv.emplace_back(fu, fv);
        }
    for (int j = 0; j < nv; ++j)
        for (int i = 0; i < nu; ++i) {
            // With base 0 and nu = 2 a row holds 3 vertices, so the first cell has corners 0, 1, 3
            // and 4.
            uint32_t a = base + j * (nu + 1) + i, b = a + 1, c = a + (nu + 1), d = c + 1;
            // Wound so cross(c - a, b - a) points along the face's normal.
            engine::Vec3 n = glm::cross(m.vertices[c] - m.vertices[a], m.vertices[b] - m.vertices[a]);
            // The top face's z × x gives +y, matching its normal; the bottom face has the same
            // axes but the opposite normal, so its order is flipped.
            if (glm::dot(n, normal) >= 0.f)
                m.triangles.insert(m.triangles.end(), {a, b, c, b, d, c});
            else
                m.triangles.insert(m.triangles.end(), {a, c, b, b, c, d});
        }
}
}  // namespace

std::shared_ptr<engine::Mesh> CurvedMeshRefiner::SegmentedBox(int nx, int ny, int nz) {
    static std::map<std::tuple<int, int, int>, std::shared_ptr<engine::Mesh>> cache;
    auto key = std::make_tuple(nx, ny, nz);
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    auto m = std::make_shared<engine::Mesh>();
    m->name = "segmented box";
    using V = engine::Vec3;
    AddFace(*m, V(-0.5f, 0.5f, -0.5f), V(1, 0, 0), V(0, 0, 1), V(0, 1, 0), nx, nz);    // top
    AddFace(*m, V(-0.5f, -0.5f, -0.5f), V(1, 0, 0), V(0, 0, 1), V(0, -1, 0), nx, nz);  // bottom
    AddFace(*m, V(-0.5f, -0.5f, -0.5f), V(0, 1, 0), V(0, 0, 1), V(-1, 0, 0), ny, nz);  // left
    AddFace(*m, V(0.5f, -0.5f, -0.5f), V(0, 1, 0), V(0, 0, 1), V(1, 0, 0), ny, nz);    // right
    AddFace(*m, V(-0.5f, -0.5f, -0.5f), V(1, 0, 0), V(0, 1, 0), V(0, 0, -1), nx, ny);  // back
    AddFace(*m, V(-0.5f, -0.5f, 0.5f), V(1, 0, 0), V(0, 1, 0), V(0, 0, 1), nx, ny);    // front
    m->MarkModified();
    cache.emplace(key, m);
    return m;
}

void CurvedMeshRefiner::Start() {
    auto box = engine::Mesh::Primitive("box");
    std::vector<engine::MeshRenderer*> renderers;
    transform().root()->gameObject()->GetComponentsInChildren<engine::MeshRenderer>(renderers, true);
    auto segments = [&](float length) {
        // A length of 20 with segmentLength 8 gives ceil(2.5) = 3 segments. The 0.5 floor prevents
        // division by zero, and fabs lets mirrored scales count by their size.
        return std::clamp(static_cast<int>(std::ceil(std::fabs(length) / std::max(segmentLength, 0.5f))), 1, 128);
    };
    for (engine::MeshRenderer* r : renderers) {
        // Compared by pointer, so a box that has already been replaced no longer matches.
        if (r->mesh != box) continue;
        engine::Vec3 s = r->transform().lossyScale();
        int nx = segments(s.x), ny = segments(s.y), nz = segments(s.z);
        if (nx == 1 && ny == 1 && nz == 1) continue;
        r->mesh = SegmentedBox(nx, ny, nz);
        ++refined;
    }
}

}  // namespace game
