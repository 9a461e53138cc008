/*
 * Turns a camera's lens settings and transform into view and projection matrices and uses them to
 * convert points between world, viewport and screen space. Enabled cameras register themselves in
 * a shared list, from which the static lookups choose by depth and then by the order of first
 * enabling. World conversions go through the combined matrix, and screen conversions add the pixel
 * rectangle on top. Matrices and rectangle are computed anew on each call, so changed settings
 * take effect at once.
 */
#include "engine/render/Camera.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/content/SettingsBinder.h"
#include "engine/core/GameObject.h"
#include "engine/render/Screen.h"

namespace engine {
namespace {

// Holds plain pointers without owning them, in the order of enabling; OnDisable has to remove a
// camera before it is destroyed.
std::vector<Camera*>& Enabled() {
    static std::vector<Camera*> list;
    return list;
}
uint64_t g_cameraCounter = 0;

}  // namespace

void Camera::Bind(SettingsBinder& b) {
    int clear = static_cast<int>(clearFlags);
    b("fieldOfView", fieldOfView)("nearClipPlane", nearClipPlane)("farClipPlane", farClipPlane)(
        "orthographic", orthographic)("orthographicSize", orthographicSize)("rect", rect)("depth", depth)(
        "clearFlags", clear)("backgroundColor", backgroundColor)("cullingMask", cullingMask);
    // Clamping keeps the enum within its four values: a bound 7 becomes Nothing (3).
    clearFlags = static_cast<CameraClearFlags>(std::clamp(clear, 0, 3));
}

void Camera::OnEnable() {
    // Zero means never enabled, so counting starts at 1. The number survives disabling, which
    // keeps a camera's place among others of equal depth.
    if (order_ == 0) order_ = ++g_cameraCounter;
    auto& l = Enabled();
    if (std::find(l.begin(), l.end(), this) == l.end()) l.push_back(this);
}

void Camera::OnDisable() { std::erase(Enabled(), this); }

std::vector<Camera*> Camera::allCameras() {
    std::vector<Camera*> out;
    for (Camera* c : Enabled())
        if (c->isActiveAndEnabled() && !c->IsDestroying()) out.push_back(c);
    std::stable_sort(out.begin(), out.end(), [](Camera* a, Camera* b) {
        return a->depth != b->depth ? a->depth < b->depth : a->order_ < b->order_;
    });
    return out;
}

Camera* Camera::main() {
    // The first tagged camera in allCameras()' order, else its first camera, found in one pass
    // without building the sorted list (the UI asks several times a frame).
    auto before = [](const Camera* a, const Camera* b) {
        // Must stay the same comparison as in allCameras(), or the two would disagree about which
        // camera comes first.
        return a->depth != b->depth ? a->depth < b->depth : a->order_ < b->order_;
    };
    Camera* first = nullptr;
    Camera* tagged = nullptr;
    for (Camera* c : Enabled()) {
        if (!c->isActiveAndEnabled() || c->IsDestroying()) continue;
        if (!first || before(c, first)) first = c;
        if (c->CompareTag("MainCamera") && (!tagged || before(c, tagged))) tagged = c;
    }
    return tagged ? tagged : first;
}

// Scales the normalized rectangle by the screen size: (0.5, 0, 0.5, 1) on 1080 x 1920 gives (540,
// 0, 540, 1920).
Vec4 Camera::pixelRect() const {
    float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
    return {rect.x * w, rect.y * h, rect.z * w, rect.w * h};
}
int Camera::pixelWidth() const { return std::max(1, static_cast<int>(std::lround(pixelRect().z))); }
int Camera::pixelHeight() const { return std::max(1, static_cast<int>(std::lround(pixelRect().w))); }
float Camera::aspect() const {
    Vec4 r = pixelRect();
    return r.w > 0.f ? r.z / r.w : 1.f;
}

Mat4 Camera::worldToCameraMatrix() const {
    const Transform& t = transform();
    Vec3 p = t.position();
    Quat q = t.rotation();
    // lookAtLH takes a target point, not a direction, hence position plus rotated forward.
    return glm::lookAtLH(p, p + q * math::kForward, q * math::kUp);
}

Mat4 Camera::projectionMatrix() const {
    // Keeps near above zero and far beyond near, since the projection divides by their difference:
    // 0 and 0 become 0.0001 and 0.0011.
    float n = std::max(nearClipPlane, 1e-4f), f = std::max(farClipPlane, n + 1e-3f);
    if (orthographic) {
        float h = orthographicSize, w = h * aspect();
        return glm::orthoLH_NO(-w, w, -h, h, n, f);
    }
    // The angle stays below 180 degrees, where the tangent of its half has no finite value. The NO
    // variants map depth to -1..1, which ViewportToWorldPoint relies on.
    return glm::perspectiveLH_NO(std::clamp(fieldOfView, 1e-2f, 179.f) * math::kDeg2Rad, aspect(), n, f);
}

Vec3 Camera::WorldToViewportPoint(Vec3 world) const {
    Vec4 clip = viewProjectionMatrix() * Vec4(world, 1.f);
    // A point in the camera's own plane has w = 0; the small substitute avoids dividing by zero.
    float w = std::fabs(clip.w) > 1e-7f ? clip.w : 1e-7f;
    Vec3 ndc = Vec3(clip) / w;
    // Distance is measured along the view axis because projected depth is not linear. It is
    // negative behind the camera, where x and y alone would look like a valid point.
    float depthAlong = glm::dot(world - transform().position(), transform().forward());
    return {(ndc.x + 1.f) * 0.5f, (ndc.y + 1.f) * 0.5f, depthAlong};
}

Vec3 Camera::ViewportToWorldPoint(Vec3 vp) const {
    Mat4 inv = glm::inverse(viewProjectionMatrix());
    Vec2 ndc(vp.x * 2.f - 1.f, vp.y * 2.f - 1.f);
    // Depths -1 and 1 give the near and far ends of the line through this viewport point.
    Vec4 nearP = inv * Vec4(ndc, -1.f, 1.f);
    Vec4 farP = inv * Vec4(ndc, 1.f, 1.f);
    Vec3 a = Vec3(nearP) / nearP.w, b = Vec3(farP) / farP.w;
    Vec3 fwd = transform().forward();
    Vec3 cam = transform().position();
    Vec3 dir = b - a;
    // For a camera at the origin with planes at 1 and 11, the centre line has along = 10; vp.z = 6
    // gives t = (6 - 1) / 10 = 0.5, a point 6 units ahead.
    float along = glm::dot(dir, fwd);
    if (std::fabs(along) < 1e-9f) return a;
    // Point of the line a + dir*t whose distance along the view axis is vp.z.
    float t = (vp.z - glm::dot(a - cam, fwd)) / along;
    return a + dir * t;
}

Vec3 Camera::ScreenToViewportPoint(Vec3 s) const {
    Vec4 r = pixelRect();
    return {r.z > 0 ? (s.x - r.x) / r.z : 0.f, r.w > 0 ? (s.y - r.y) / r.w : 0.f, s.z};
}

Vec3 Camera::ViewportToScreenPoint(Vec3 v) const {
    Vec4 r = pixelRect();
    return {r.x + v.x * r.z, r.y + v.y * r.w, v.z};
}

Vec3 Camera::WorldToScreenPoint(Vec3 world) const { return ViewportToScreenPoint(WorldToViewportPoint(world)); }
Vec3 Camera::ScreenToWorldPoint(Vec3 screen) const { return ViewportToWorldPoint(ScreenToViewportPoint(screen)); }

// Joins two points one unit of depth apart, which works for both lens types: perspective rays
// spread out, orthographic ones run parallel. The origin lies at the near distance, not at the
// camera.
Ray Camera::ViewportPointToRay(Vec2 vp) const {
    Vec3 a = ViewportToWorldPoint(Vec3(vp, nearClipPlane));
    Vec3 b = ViewportToWorldPoint(Vec3(vp, nearClipPlane + 1.f));
    return {a, math::Normalized(b - a)};
}

Ray Camera::ScreenPointToRay(Vec2 s) const {
    Vec3 vp = ScreenToViewportPoint(Vec3(s, 0.f));
    return ViewportPointToRay(Vec2(vp));
}

}  // namespace engine
