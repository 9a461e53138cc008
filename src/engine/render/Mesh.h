// Triangle meshes: procedural primitives (box, sphere, capsule, cylinder, cone, plane, quad, grid)
// and meshes whose vertices the game rewrites every frame. The CPU arrays are the truth; the
// renderer uploads them when MarkModified() bumped the version (no GL needed to build a mesh).
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Bounds.h"
#include "engine/core/Math.h"

namespace engine {

// Bounds of the box `b` after `m` (a TRS matrix). The Bounds type (centre and half size) is the
// one the physics module declares, a header-only value type shared by both modules.
Bounds TransformBounds(const Bounds& b, const Mat4& m);

class Mesh {
public:
    Mesh() = default;
    ~Mesh();
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;

    std::string name;
    std::vector<Vec3> vertices;
    std::vector<Vec3> normals;  // empty: RecalculateNormals() or flat lighting
    std::vector<Vec2> uv;       // optional
    std::vector<Vec4> colors;   // optional per-vertex colour (multiplies the material colour)
    std::vector<uint32_t> triangles;

    // Call after changing the arrays: bounds are recomputed and the GPU copy is refreshed
    // before the next draw. `dynamic` marks a mesh that changes often (streamed buffers).
    void MarkModified(bool recalculateBounds = true);
    void RecalculateNormals();
    void RecalculateBounds();
    const Bounds& bounds() const { return bounds_; }
    uint64_t version() const { return version_; }
    bool dynamic = false;

    // Procedural primitives, centred on the origin unless said otherwise.
    // `subdivisions` splits every face into n x n quads (bent geometry needs vertices along its length).
    static std::shared_ptr<Mesh> Box(Vec3 size = Vec3(1.f), int subdivisions = 1);
    static std::shared_ptr<Mesh> Sphere(float radius = 0.5f, int segments = 24, int rings = 16);
    // Along +y; `height` is the total height including the caps (as the capsule collider).
    static std::shared_ptr<Mesh> Capsule(float radius = 0.5f, float height = 2.f, int segments = 20, int capRings = 6);
    static std::shared_ptr<Mesh> Cylinder(float radius = 0.5f, float height = 2.f, int segments = 24);
    // A ring around +y in the XZ plane: `radius` to the tube's centre, `tube` the tube's radius.
    static std::shared_ptr<Mesh> Torus(float radius = 0.5f, float tube = 0.1f, int segments = 32, int sides = 12);
    // Base at y = -height/2, apex at +height/2.
    static std::shared_ptr<Mesh> Cone(float radius = 0.5f, float height = 1.f, int segments = 24);
    // In the XZ plane facing +y.
    static std::shared_ptr<Mesh> Plane(Vec2 size = Vec2(10.f), int subdivisions = 10);
    // In the XY plane facing -z (towards a camera looking along +z).
    static std::shared_ptr<Mesh> Quad(Vec2 size = Vec2(1.f));
    // XZ grid of (cellsX+1)*(cellsZ+1) vertices facing +y, row-major from -x,-z; for terrain
    // and other meshes whose heights are rewritten.
    static std::shared_ptr<Mesh> Grid(Vec2 size, int cellsX, int cellsZ);
    // Shared unit primitive by name: "box", "sphere", "capsule", "cylinder", "cone", "plane",
    // "quad". Null for an unknown name.
    static std::shared_ptr<Mesh> Primitive(std::string_view name);

    // Renderer-side state (GL object names); not for game code.
    struct Gpu {
        uint32_t vao = 0, vbo = 0, ibo = 0;
        uint64_t uploadedVersion = 0;
        uint32_t contextGeneration = 0;
        size_t vertexCapacity = 0, indexCapacity = 0;
        uint32_t indexCount = 0;
    };
    Gpu gpu;

private:
    Bounds bounds_;
    uint64_t version_ = 1;
};

}  // namespace engine
