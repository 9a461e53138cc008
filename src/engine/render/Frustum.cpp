// Frustum planes from a view-projection matrix and the box test the renderer culls with.
#include "engine/render/Frustum.h"

namespace engine {

// Rows of the matrix combined (Gribb and Hartmann): each plane's normal points inwards.
Frustum::Frustum(const Mat4& m) {
    Vec4 r0(m[0][0], m[1][0], m[2][0], m[3][0]);
    Vec4 r1(m[0][1], m[1][1], m[2][1], m[3][1]);
    Vec4 r2(m[0][2], m[1][2], m[2][2], m[3][2]);
    Vec4 r3(m[0][3], m[1][3], m[2][3], m[3][3]);
    planes[0] = r3 + r0;
    planes[1] = r3 - r0;
    planes[2] = r3 + r1;
    planes[3] = r3 - r1;
    planes[4] = r3 + r2;
    planes[5] = r3 - r2;
}

bool Frustum::Visible(const Bounds& b) const {
    for (const Vec4& p : planes) {
        Vec3 n(p);
        float r = glm::dot(b.extents, glm::abs(n));
        if (glm::dot(n, b.center) + p.w + r < 0.f) return false;
    }
    return true;
}

}  // namespace engine
