// A UI canvas. Screen-space canvases scale a reference resolution (1080x1920 by default) to the
// screen, matching width or height by `matchWidthOrHeight` (0 width, 1 height, blended in
// between); their world space is screen pixels. World-space canvases live in the 3-D scene
// (labels above the runners) and are drawn as quads facing the camera when `billboard` is set,
// inside the main camera's pass (depth-tested against the scene). A canvas made in code is
// screen-space while its Awake runs; setting `renderMode` to WorldSpace afterwards gives back the
// transform and size the screen fit had replaced (unless they were changed since).
#pragma once
#include "engine/core/Component.h"
#include "engine/ui/RectTransform.h"

namespace engine {

enum class CanvasRenderMode { ScreenSpaceOverlay = 0, WorldSpace = 1 };

class Canvas : public Component {
    ENGINE_COMPONENT(Canvas)
public:
    CanvasRenderMode renderMode = CanvasRenderMode::ScreenSpaceOverlay;
    int sortingOrder = 0;  // higher draws later (on top) and takes pointer hits first
    Vec2 referenceResolution{1080.f, 1920.f};
    float matchWidthOrHeight = 0.f;
    // Scale so the whole reference rectangle fits on the screen (the smaller of the width and
    // height ratios) instead of blending them: a layout made for portrait keeps its proportions
    // and stays inside a landscape or a very tall screen. Overrides `matchWidthOrHeight`.
    bool fitInside = false;
    bool scaleWithScreenSize = true;  // false: constant `constantScale`
    float constantScale = 1.f;
    bool billboard = true;  // world space: turn to face the camera when drawn
    // World-space billboards only. A label close to the camera is drawn no taller than this share
    // of the view's height (0: no limit), and one that would cross the view's edge is drawn
    // moved inside it, so a label beside the camera is neither huge nor cut off.
    float maxViewportHeight = 0.f;
    bool keepInView = false;

    // Canvas units to screen pixels (screen-space canvases).
    float scaleFactor() const { return scaleFactor_; }
    RectTransform* rectTransform() const { return GetComponent<RectTransform>(); }
    bool isRootCanvas() const;

    // Places a root screen-space canvas over a screen of this size (the UI system calls it).
    void FitScreen(Vec2 screen);
    // A world-space canvas drops the screen fit it got while it was screen-space (the UI system
    // calls it before layout and drawing).
    void LeaveScreenFit();
    // Scale for a screen size (the canvas scaler's rule).
    static float ScaleFor(Vec2 screen, Vec2 reference, float match, bool fitInside = false);

    // Screen pixel <-> canvas-local point (relative to the canvas pivot, i.e. its centre).
    Vec2 ScreenToCanvasLocal(Vec2 screen) const;
    Vec2 CanvasLocalToScreen(Vec2 local) const;

    void Bind(SettingsBinder& b) override;
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    float scaleFactor_ = 1.f;
    // The local pose before the first screen fit, and the pose the fit wrote.
    bool fitted_ = false;
    Vec3 preFitPosition_{0.f}, preFitScale_{1.f}, fitPosition_{0.f}, fitScale_{1.f};
    Quat preFitRotation_{1.f, 0.f, 0.f, 0.f};
};

}  // namespace engine
