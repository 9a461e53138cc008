// A UI canvas. Screen-space canvases scale a reference resolution (1080x1920 by default) to the
// screen, matching width or height by `matchWidthOrHeight` (0 width, 1 height, blended in
// between); their world space is screen pixels. World-space canvases live in the 3-D scene
// (labels above the runners) and are drawn as quads facing the camera when `billboard` is set.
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
    bool scaleWithScreenSize = true;  // false: constant `constantScale`
    float constantScale = 1.f;
    bool billboard = true;  // world space: turn to face the camera when drawn

    // Canvas units to screen pixels (screen-space canvases).
    float scaleFactor() const { return scaleFactor_; }
    RectTransform* rectTransform() const { return GetComponent<RectTransform>(); }
    bool isRootCanvas() const;

    // Places a root screen-space canvas over a screen of this size (the UI system calls it).
    void FitScreen(Vec2 screen);
    // Scale for a screen size (the canvas scaler's rule).
    static float ScaleFor(Vec2 screen, Vec2 reference, float match);

    // Screen pixel <-> canvas-local point (relative to the canvas pivot, i.e. its centre).
    Vec2 ScreenToCanvasLocal(Vec2 screen) const;
    Vec2 CanvasLocalToScreen(Vec2 local) const;

    void Bind(SettingsBinder& b) override;
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    float scaleFactor_ = 1.f;
};

}  // namespace engine
