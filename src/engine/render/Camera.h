// The camera component: perspective (or orthographic) lens, viewport rectangle, clear mode,
// culling mask and draw order, and conversions between world, screen and viewport points.
// View and projection are left-handed: looking along +z, +x is on the right of the screen.
// Screen points are pixels with the origin at the bottom-left; viewport points are 0..1 over
// the camera's rectangle; z of a screen/viewport point is the distance along the view axis.
#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Layers.h"
#include "engine/core/Math.h"

namespace engine {

enum class CameraClearFlags : uint8_t {
    Skybox,      // sky gradient and depth
    SolidColor,  // backgroundColor and depth
    Depth,       // depth only: an overlay camera drawn over the cameras before it
    Nothing,
};

struct Ray {
    Vec3 origin{0.f};
    Vec3 direction{0.f, 0.f, 1.f};
    Vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

class Camera : public Component {
    ENGINE_COMPONENT(Camera)
public:
    float fieldOfView = 60.f;  // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.f;
    bool orthographic = false;
    float orthographicSize = 5.f;   // half the view height in world units
    Vec4 rect{0.f, 0.f, 1.f, 1.f};  // normalized x, y, width, height of the target
    float depth = 0.f;              // cameras draw in ascending depth
    CameraClearFlags clearFlags = CameraClearFlags::Skybox;
    Color backgroundColor{0.19f, 0.3f, 0.47f, 1.f};
    LayerMask cullingMask = LayerMask::Everything();

    void Bind(SettingsBinder& b) override;
    void OnEnable() override;
    void OnDisable() override;

    // The enabled camera tagged "MainCamera", else the enabled camera of lowest depth; null if none.
    static Camera* main();
    // Enabled cameras sorted by depth (then creation order).
    static std::vector<Camera*> allCameras();

    int pixelWidth() const;
    int pixelHeight() const;
    float aspect() const;
    // Pixel rectangle (x, y, width, height) of the camera on the target.
    Vec4 pixelRect() const;

    Mat4 worldToCameraMatrix() const;
    Mat4 projectionMatrix() const;
    Mat4 viewProjectionMatrix() const { return projectionMatrix() * worldToCameraMatrix(); }

    Vec3 WorldToScreenPoint(Vec3 world) const;
    Vec3 ScreenToWorldPoint(Vec3 screen) const;
    Vec3 WorldToViewportPoint(Vec3 world) const;
    Vec3 ViewportToWorldPoint(Vec3 viewport) const;
    Vec3 ScreenToViewportPoint(Vec3 screen) const;
    Vec3 ViewportToScreenPoint(Vec3 viewport) const;
    Ray ScreenPointToRay(Vec2 screen) const;
    Ray ViewportPointToRay(Vec2 viewport) const;

    uint64_t order() const { return order_; }

private:
    uint64_t order_ = 0;
};

}  // namespace engine
