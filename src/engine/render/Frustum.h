// Internal: view-frustum culling of world-space bounds for the renderer.
#pragma once
#include "engine/core/Bounds.h"
#include "engine/core/Math.h"

namespace engine {

// Frustum planes (a, b, c, d) from a view-projection matrix, pointing inwards.
struct Frustum {
    Vec4 planes[6];
    explicit Frustum(const Mat4& viewProj);
    // False only when the box lies wholly outside one plane (conservative: may keep some).
    bool Visible(const Bounds& b) const;
};

}  // namespace engine
