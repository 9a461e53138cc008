/*
 * Builds the engine's basic shapes as indexed triangle lists and keeps a mesh's bounds, normals
 * and version in step with its arrays. Flat shapes come from a grid face, round ones from a
 * profile swept around +y plus discs for flat ends; these helpers append, so several parts can
 * share one mesh. Finish then names the mesh and computes its bounds. Triangle order decides which
 * side is the front, so it must follow the rule in RecalculateNormals throughout.
 */
#include "engine/render/Mesh.h"

#include <map>

#include "engine/core/Log.h"
#include "engine/render/GlContext.h"

namespace engine {

// Gives the axis-aligned box that encloses the transformed one. A quarter turn about y takes
// extents (1, 2, 3) to (3, 2, 1); an eighth of a turn makes the box larger than its contents. The
// result's w is dropped without a divide, so the matrix must be affine, not a projection.
Bounds TransformBounds(const Bounds& b, const Mat4& m) {
    const Vec3& center = b.center;
    const Vec3& extents = b.extents;
    Vec3 c = Vec3(m * Vec4(center, 1.f));
    // Extents of a rotated box: sum of |column| * extent per axis.
    Vec3 e(0.f);
    for (int axis = 0; axis < 3; ++axis) {
        Vec3 col = Vec3(m[axis]);
        e += glm::abs(col) * extents[axis];
    }
    Bounds out;
    out.center = c;
    out.extents = e;
    return out;
}

// A mesh that outlives its context, as one in Primitive's static cache can, makes no GL call here.
Mesh::~Mesh() { gl::DeleteBuffers(gpu.vao, gpu.vbo, gpu.ibo, gpu.contextGeneration); }

// Writing to the arrays directly changes neither bounds_ nor version_, so call this afterwards.
// Pass false only if the bounds still hold.
void Mesh::MarkModified(bool recalculateBounds) {
    if (recalculateBounds) RecalculateBounds();
    ++version_;
}

void Mesh::RecalculateBounds() {
    if (vertices.empty()) {
        bounds_ = Bounds();
        return;
    }
    // Seeded from a vertex, not from zero, so a mesh far from the origin does not get a box
    // stretched back to it.
    Vec3 lo = vertices[0], hi = vertices[0];
    for (const Vec3& v : vertices) {
        lo = glm::min(lo, v);
        hi = glm::max(hi, v);
    }
    bounds_ = Bounds::FromMinMax(lo, hi);
}

void Mesh::RecalculateNormals() {
    normals.assign(vertices.size(), Vec3(0.f));
    // One or two left-over indices at the end are ignored, and a triangle with an index out of
    // range is skipped.
    for (size_t i = 0; i + 2 < triangles.size(); i += 3) {
        uint32_t a = triangles[i], b = triangles[i + 1], c = triangles[i + 2];
        if (a >= vertices.size() || b >= vertices.size() || c >= vertices.size()) continue;
        // Triangles wind so that cross(c - a, b - a) points out of the front face (the order the
        // renderer treats as front in its left-handed view).
        Vec3 n = glm::cross(vertices[c] - vertices[a], vertices[b] - vertices[a]);
        // The cross product is added unnormalised. Its length is twice the triangle's area, so
        // large faces pull a shared normal more than slivers do. Vertices duplicated at one
        // position are not merged, which keeps hard edges and seams.
        normals[a] += n;
        normals[b] += n;
        normals[c] += n;
    }
    for (Vec3& n : normals) n = math::Normalized(n);
    ++version_;
}

namespace {

// Appends a grid face spanning origin + u*[0,1] + v*[0,1]; the winding makes `normal` the front.
void AddFace(Mesh& m, Vec3 origin, Vec3 u, Vec3 v, Vec3 normal, int n) {
    // Indices are offset by the vertices already present. The face gets (n + 1) squared vertices
    // of its own, so n must be at least 1: a Box with n = 1 has 6 x 4 = 24 vertices and 36
    // indices.
    uint32_t base = static_cast<uint32_t>(m.vertices.size());
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
            float fu = static_cast<float>(i) / n, fv = static_cast<float>(j) / n;
            m.vertices.push_back(origin + u * fu + v * fv);
            m.normals.push_back(normal);
            m.uv.emplace_back(fu, fv);
        }
    // Callers may give u and v in either order: if their cross product points against the normal,
    // the triangles are reversed.
    bool flip = glm::dot(glm::cross(u, v), normal) < 0.f;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            // Corners of a cell: b is one step along u, c one along v. With base 4 and n 2, the
            // cell i = 1, j = 1 has a = 8, b = 9, c = 11, d = 12.
            uint32_t a = base + j * (n + 1) + i, b = a + 1, c = a + (n + 1), d = c + 1;
            // Wound so that cross(c - a, b - a) points along `normal` (see RecalculateNormals).
            if (!flip) {
                m.triangles.insert(m.triangles.end(), {a, c, b, b, c, d});
            } else {
                m.triangles.insert(m.triangles.end(), {a, b, c, b, d, c});
            }
        }
}

std::shared_ptr<Mesh> Finish(std::shared_ptr<Mesh> m, const char* name) {
    m->name = name;
    m->MarkModified();
    return m;
}

// Ring-based surface of revolution around +y: profile points (radius, y, normal radial, normal y).
struct ProfilePoint {
    float r, y, nr, ny;
};

// Each profile point becomes a ring of segments + 1 vertices. The profile must run upwards along
// the outside of the shape; reversed, the surface would face inwards.
void AddRevolution(Mesh& m, const std::vector<ProfilePoint>& profile, int segments) {
    uint32_t base = static_cast<uint32_t>(m.vertices.size());
    int rows = static_cast<int>(profile.size());
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i <= segments; ++i) {
            float a = 2.f * math::kPi * i / segments;
            float s = std::sin(a), c = std::cos(a);
            const ProfilePoint& p = profile[static_cast<size_t>(j)];
            m.vertices.emplace_back(p.r * s, p.y, p.r * c);
            m.normals.push_back(math::Normalized(Vec3(p.nr * s, p.ny, p.nr * c)));
            // v advances evenly per row, whatever the distance between rows. The max avoids
            // dividing by zero for a single row.
            m.uv.emplace_back(static_cast<float>(i) / segments, static_cast<float>(j) / std::max(1, rows - 1));
        }
    for (int j = 0; j + 1 < rows; ++j)
        for (int i = 0; i < segments; ++i) {
            uint32_t a = base + j * (segments + 1) + i, b = a + 1, c = a + (segments + 1), d = c + 1;
            // Profile rows go upward (y grows), angle grows from +z toward +x.
            m.triangles.insert(m.triangles.end(), {a, c, b, b, c, d});
        }
}

void AddDisc(Mesh& m, float radius, float y, bool up, int segments) {
    // The disc has its own rim vertices, because its normals point along y while those of the side
    // it closes do not.
    uint32_t centre = static_cast<uint32_t>(m.vertices.size());
    Vec3 n(0.f, up ? 1.f : -1.f, 0.f);
    m.vertices.emplace_back(0.f, y, 0.f);
    m.normals.push_back(n);
    m.uv.emplace_back(0.5f, 0.5f);
    for (int i = 0; i <= segments; ++i) {
        float a = 2.f * math::kPi * i / segments;
        m.vertices.emplace_back(radius * std::sin(a), y, radius * std::cos(a));
        m.normals.push_back(n);
        m.uv.emplace_back(0.5f + 0.5f * std::sin(a), 0.5f + 0.5f * std::cos(a));
    }
    for (int i = 0; i < segments; ++i) {
        uint32_t a = centre + 1 + i, b = a + 1;
        if (up)
            m.triangles.insert(m.triangles.end(), {centre, b, a});
        else
            m.triangles.insert(m.triangles.end(), {centre, a, b});
    }
}

}  // namespace

std::shared_ptr<Mesh> Mesh::Box(Vec3 size, int n) {
    n = std::max(1, n);
    auto m = std::make_shared<Mesh>();
    Vec3 h = size * 0.5f;
    Vec3 X(size.x, 0, 0), Y(0, size.y, 0), Z(0, 0, size.z);
    AddFace(*m, Vec3(-h.x, -h.y, h.z), X, Y, {0, 0, 1}, n);    // +z
    AddFace(*m, Vec3(h.x, -h.y, -h.z), -X, Y, {0, 0, -1}, n);  // -z
    AddFace(*m, Vec3(h.x, -h.y, -h.z), Z, Y, {1, 0, 0}, n);    // +x
    AddFace(*m, Vec3(-h.x, -h.y, h.z), -Z, Y, {-1, 0, 0}, n);  // -x
    AddFace(*m, Vec3(-h.x, h.y, -h.z), X, Z, {0, 1, 0}, n);    // +y
    AddFace(*m, Vec3(-h.x, -h.y, h.z), X, -Z, {0, -1, 0}, n);  // -y
    return Finish(m, "box");
}

std::shared_ptr<Mesh> Mesh::Sphere(float radius, int segments, int rings) {
    segments = std::max(3, segments);
    rings = std::max(2, rings);
    auto m = std::make_shared<Mesh>();
    std::vector<ProfilePoint> profile;
    for (int j = 0; j <= rings; ++j) {
        float t = -math::kPi / 2 + math::kPi * j / rings;
        // At the poles the cosine can round to just below zero, and a negative radius would put
        // the ring on the opposite side of the axis.
        profile.push_back({radius * std::max(0.f, std::cos(t)), radius * std::sin(t), std::cos(t), std::sin(t)});
    }
    AddRevolution(*m, profile, segments);
    return Finish(m, "sphere");
}

std::shared_ptr<Mesh> Mesh::Capsule(float radius, float height, int segments, int capRings) {
    segments = std::max(3, segments);
    capRings = std::max(1, capRings);
    auto m = std::make_shared<Mesh>();
    // Height includes both caps: height 2 and radius 0.5 leave half = 0.5, a straight part of
    // length 1. A height below twice the radius gives a sphere of that radius, taller than asked.
    float half = std::max(0.f, height * 0.5f - radius);
    std::vector<ProfilePoint> profile;
    for (int j = 0; j <= capRings; ++j) {
        float t = -math::kPi / 2 + (math::kPi / 2) * j / capRings;
        profile.push_back(
            {radius * std::max(0.f, std::cos(t)), -half + radius * std::sin(t), std::cos(t), std::sin(t)});
    }
    // The equator is emitted a second time, raised to +half, and the strip between the two equal
    // rings forms the straight side.
    for (int j = 0; j <= capRings; ++j) {
        float t = (math::kPi / 2) * j / capRings;
        profile.push_back({radius * std::max(0.f, std::cos(t)), half + radius * std::sin(t), std::cos(t), std::sin(t)});
    }
    AddRevolution(*m, profile, segments);
    return Finish(m, "capsule");
}

std::shared_ptr<Mesh> Mesh::Cylinder(float radius, float height, int segments) {
    segments = std::max(3, segments);
    auto m = std::make_shared<Mesh>();
    float h = height * 0.5f;
    AddRevolution(*m, {{radius, -h, 1.f, 0.f}, {radius, h, 1.f, 0.f}}, segments);
    AddDisc(*m, radius, h, true, segments);
    AddDisc(*m, radius, -h, false, segments);
    return Finish(m, "cylinder");
}

std::shared_ptr<Mesh> Mesh::Torus(float radius, float tube, int segments, int sides) {
    segments = std::max(3, segments);
    sides = std::max(3, sides);
    auto m = std::make_shared<Mesh>();
    // The tube's circle swept around +y, up the outside and down the inside, like the other profiles.
    std::vector<ProfilePoint> profile;
    const float pi = 3.14159265358979f;
    for (int i = 0; i <= sides; ++i) {
        // Starts at the bottom of the tube, so the sweep climbs the outside first. The last point
        // closes the circle on the first with v = 1.
        float t = -0.5f * pi + 2.f * pi * static_cast<float>(i) / static_cast<float>(sides);
        profile.push_back({radius + tube * std::cos(t), tube * std::sin(t), std::cos(t), std::sin(t)});
    }
    AddRevolution(*m, profile, segments);
    return Finish(m, "torus");
}

std::shared_ptr<Mesh> Mesh::Cone(float radius, float height, int segments) {
    segments = std::max(3, segments);
    auto m = std::make_shared<Mesh>();
    float h = height * 0.5f;
    float len = std::sqrt(radius * radius + height * height);
    // The side's normal is perpendicular to its slope: radius 3 and height 4 give len = 5 and the
    // normal (0.8, 0.6). The tip is a full ring of coinciding vertices, so each segment keeps its
    // own normal there.
    float nr = height / len, ny = radius / len;
    AddRevolution(*m, {{radius, -h, nr, ny}, {0.f, h, nr, ny}}, segments);
    AddDisc(*m, radius, -h, false, segments);
    return Finish(m, "cone");
}

std::shared_ptr<Mesh> Mesh::Plane(Vec2 size, int subdivisions) {
    auto m = std::make_shared<Mesh>();
    AddFace(*m, Vec3(-size.x * 0.5f, 0.f, -size.y * 0.5f), Vec3(size.x, 0, 0), Vec3(0, 0, size.y), {0, 1, 0},
            std::max(1, subdivisions));
    return Finish(m, "plane");
}

std::shared_ptr<Mesh> Mesh::Quad(Vec2 size) {
    auto m = std::make_shared<Mesh>();
    // Faces -z, against the cross product of its edges, so AddFace reverses the triangles.
    AddFace(*m, Vec3(-size.x * 0.5f, -size.y * 0.5f, 0.f), Vec3(size.x, 0, 0), Vec3(0, size.y, 0), {0, 0, -1}, 1);
    return Finish(m, "quad");
}

std::shared_ptr<Mesh> Mesh::Grid(Vec2 size, int cellsX, int cellsZ) {
    // Both counts divide below.
    ENGINE_ASSERT(cellsX > 0 && cellsZ > 0, "grid needs at least one cell each way");
    auto m = std::make_shared<Mesh>();
    for (int z = 0; z <= cellsZ; ++z)
        for (int x = 0; x <= cellsX; ++x) {
            float fx = static_cast<float>(x) / cellsX, fz = static_cast<float>(z) / cellsZ;
            m->vertices.emplace_back((fx - 0.5f) * size.x, 0.f, (fz - 0.5f) * size.y);
            m->normals.emplace_back(0.f, 1.f, 0.f);
            m->uv.emplace_back(fx, fz);
        }
    for (int z = 0; z < cellsZ; ++z)
        for (int x = 0; x < cellsX; ++x) {
            // Rows run along x, cellsX + 1 vertices each. With cellsX = 3, the cell x = 1, z = 1
            // uses vertices 5, 6, 9 and 10, wound to face +y.
            uint32_t a = z * (cellsX + 1) + x, b = a + 1, c = a + (cellsX + 1), d = c + 1;
            m->triangles.insert(m->triangles.end(), {a, b, c, b, d, c});
        }
    return Finish(m, "grid");
}

std::shared_ptr<Mesh> Mesh::Primitive(std::string_view name) {
    static std::map<std::string, std::shared_ptr<Mesh>, std::less<>> cache;
    auto it = cache.find(name);
    // Callers asking for the same name share one mesh, so an edit to it shows everywhere.
    if (it != cache.end()) return it->second;
    std::shared_ptr<Mesh> m;
    if (name == "box")
        m = Box();
    else if (name == "sphere")
        m = Sphere();
    else if (name == "capsule")
        m = Capsule();
    else if (name == "cylinder")
        m = Cylinder();
    else if (name == "cone")
        m = Cone();
    else if (name == "plane")
        m = Plane();
    else if (name == "quad")
        m = Quad();
    // An unknown name returns null and is not cached.
    if (m) cache.emplace(std::string(name), m);
    return m;
}

}  // namespace engine
