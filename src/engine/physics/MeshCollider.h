// Static triangle-mesh collider. The mesh is copied in; setting it again rebuilds the shape.
// On a dynamic body it collides with convex shapes only (concave-concave is not supported).
#pragma once
#include <cstdint>
#include <vector>

#include "engine/physics/Collider.h"

namespace engine {

// Triangles in the object's local space: three indices per triangle.
struct PhysicsMesh {
    std::vector<Vec3> vertices;
    std::vector<uint32_t> indices;
};

class MeshCollider : public Collider {
    ENGINE_COMPONENT(MeshCollider)
public:
    ColliderShapeKind shapeKind() const override { return ColliderShapeKind::Mesh; }
    const PhysicsMesh& mesh() const { return mesh_; }
    // Copies the mesh; indices out of range or a count not a multiple of 3 are dropped with a warning.
    void SetMesh(PhysicsMesh mesh);

private:
    PhysicsMesh mesh_;
};

}  // namespace engine
