// Box, sphere, capsule and mesh colliders: their settings; the shapes are built by the world.
#include "engine/content/SettingsBinder.h"
#include "engine/core/Log.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/SphereCollider.h"

namespace engine {

// Setting the current size again returns early, so it costs no shape rebuild.
void BoxCollider::SetSize(Vec3 s) {
    if (s == size_) return;
    size_ = s;
    MarkShapeDirty();
}
void BoxCollider::Bind(SettingsBinder& b) {
    Collider::Bind(b);
    b("size", size_);
}

void SphereCollider::SetRadius(float r) {
    if (r == radius_) return;
    radius_ = r;
    MarkShapeDirty();
}
void SphereCollider::Bind(SettingsBinder& b) {
    Collider::Bind(b);
    b("radius", radius_);
}

void CapsuleCollider::SetRadius(float r) {
    if (r == radius_) return;
    radius_ = r;
    MarkShapeDirty();
}
void CapsuleCollider::SetHeight(float h) {
    if (h == height_) return;
    height_ = h;
    MarkShapeDirty();
}
void CapsuleCollider::SetDirection(int axis) {
    ENGINE_ASSERT(axis >= 0 && axis <= 2, "capsule direction must be 0 (x), 1 (y) or 2 (z)");
    if (axis == direction_) return;
    direction_ = axis;
    MarkShapeDirty();
}
void CapsuleCollider::Bind(SettingsBinder& b) {
    Collider::Bind(b);
    b("radius", radius_)("height", height_)("direction", direction_);
    // Bind writes the field directly and so bypasses SetDirection's assert; a bad value is
    // reported and replaced by Y, which keeps direction_ within 0 to 2.
    if (direction_ < 0 || direction_ > 2) {
        b.context().Error("direction must be 0 (x), 1 (y) or 2 (z)");
        direction_ = Y;
    }
}

void MeshCollider::SetMesh(PhysicsMesh mesh) {
    // Integer division rounds down to whole triangles: 8 indices give 8 / 3 * 3 = 6. The loop
    // below relies on this when it reads i + 1 and i + 2.
    size_t whole = mesh.indices.size() / 3 * 3;
    if (whole != mesh.indices.size()) {
        Log::Warning("MeshCollider on '{}': index count {} is not a multiple of 3; the tail is dropped", name(),
                     mesh.indices.size());
        mesh.indices.resize(whole);
    }
    PhysicsMesh clean;
    // Vertices are all kept, even ones no triangle uses any more, so the surviving indices need no
    // renumbering.
    clean.vertices = std::move(mesh.vertices);
    clean.indices.reserve(mesh.indices.size());
    size_t dropped = 0;
    for (size_t i = 0; i < mesh.indices.size(); i += 3) {
        uint32_t a = mesh.indices[i], b = mesh.indices[i + 1], c = mesh.indices[i + 2];
        size_t n = clean.vertices.size();
        // Indices are unsigned, so only the upper bound needs testing: with 4 vertices, 3 passes
        // and 4 drops its whole triangle.
        if (a >= n || b >= n || c >= n) {
            ++dropped;
            continue;
        }
        clean.indices.insert(clean.indices.end(), {a, b, c});
    }
    if (dropped) Log::Warning("MeshCollider on '{}': {} triangles with indices out of range dropped", name(), dropped);
    mesh_ = std::move(clean);
    // Unlike the other setters there is no equality check, so every call marks the shape dirty.
    MarkShapeDirty();
}

}  // namespace engine
