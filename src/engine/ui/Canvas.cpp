/*
 * Sizes a canvas to the screen and registers it with the UI system while it is enabled. For a root
 * overlay canvas, FitScreen picks a scale, saves the old pose once, then writes position, scale
 * and root size. LeaveScreenFit undoes that after a switch to world space, using the saved pose
 * and the pose the fit wrote.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/content/SettingsBinder.h"
#include "engine/core/GameObject.h"
#include "engine/ui/UiSystem.h"

namespace engine {

// The search starts at the parent, so the canvas cannot find itself.
bool Canvas::isRootCanvas() const {
    Transform* p = transform().parent();
    return !p || !p->gameObject()->GetComponentInParent<Canvas>();
}

// Blends in log space, so doubling and halving weigh the same: screen 2160x1920 on reference
// 1080x1920 with match 0.5 gives logs 1 and 0, hence 2^0.5, about 1.41. A non-positive size
// returns 1, before any division or logarithm.
float Canvas::ScaleFor(Vec2 screen, Vec2 reference, float match, bool fitInside) {
    if (reference.x <= 0.f || reference.y <= 0.f || screen.x <= 0.f || screen.y <= 0.f) return 1.f;
    if (fitInside) return std::min(screen.x / reference.x, screen.y / reference.y);
    float lw = std::log2(screen.x / reference.x), lh = std::log2(screen.y / reference.y);
    return std::exp2(lw + (lh - lw) * math::Clamp01(match));
}

void Canvas::FitScreen(Vec2 screen) {
    if (renderMode != CanvasRenderMode::ScreenSpaceOverlay || !isRootCanvas()) return;
    scaleFactor_ =
        scaleWithScreenSize ? ScaleFor(screen, referenceResolution, matchWidthOrHeight, fitInside) : constantScale;
    Transform& t = transform();
    // Saved on the first fit only; a later resize would otherwise save the fitted pose as the
    // original.
    if (!fitted_) {
        fitted_ = true;
        preFitPosition_ = t.localPosition();
        preFitRotation_ = t.localRotation();
        preFitScale_ = t.localScale();
    }
    Vec3 want{screen.x * 0.5f, screen.y * 0.5f, 0.f};
    if (t.localPosition() != want) t.SetLocalPosition(want);
    if (t.localRotation() != Quat(1.f, 0.f, 0.f, 0.f)) t.SetLocalRotation(Quat(1.f, 0.f, 0.f, 0.f));
    if (t.localScale() != Vec3(scaleFactor_)) t.SetLocalScale(Vec3(scaleFactor_));
    if (RectTransform* rt = rectTransform()) {
        // Root size is in canvas units: a 2160x3840 screen at scale 2 lays out as 1080x1920.
        rt->SetRootSize(screen / scaleFactor_);
        if (rt->pivot() != Vec2(0.5f)) rt->SetPivot(Vec2(0.5f));
    }
    // Read back after SetPivot, which can move the position, so LeaveScreenFit compares against
    // what the transform really held.
    fitPosition_ = t.localPosition();
    fitScale_ = t.localScale();
}

void Canvas::LeaveScreenFit() {
    if (!fitted_ || renderMode == CanvasRenderMode::ScreenSpaceOverlay) return;
    fitted_ = false;
    scaleFactor_ = 1.f;
    Transform& t = transform();
    // Only what the fit wrote is given back; a pose set by the caller since then stays.
    if (t.localPosition() == fitPosition_) t.SetLocalPosition(preFitPosition_);
    if (t.localScale() == fitScale_) t.SetLocalScale(preFitScale_);
    if (t.localRotation() == Quat(1.f, 0.f, 0.f, 0.f)) t.SetLocalRotation(preFitRotation_);
    if (RectTransform* rt = rectTransform()) rt->ClearRootSize();
}

Vec2 Canvas::ScreenToCanvasLocal(Vec2 screen) const {
    Vec3 l = transform().InverseTransformPoint({screen.x, screen.y, 0.f});
    return {l.x, l.y};
}

Vec2 Canvas::CanvasLocalToScreen(Vec2 local) const {
    Vec3 w = transform().TransformPoint({local.x, local.y, 0.f});
    return {w.x, w.y};
}

void Canvas::Bind(SettingsBinder& b) {
    b("renderMode", renderMode)("sortingOrder", sortingOrder)("referenceResolution", referenceResolution)(
        "matchWidthOrHeight", matchWidthOrHeight)("fitInside", fitInside)("scaleWithScreenSize", scaleWithScreenSize)(
        "constantScale", constantScale)("billboard", billboard)("maxViewportHeight", maxViewportHeight)("keepInView",
                                                                                                        keepInView);
}

// FitScreen sets the root size through the RectTransform, so that component has to exist first.
void Canvas::Awake() {
    if (!GetComponent<RectTransform>()) gameObject()->AddComponent<RectTransform>();
    if (renderMode == CanvasRenderMode::ScreenSpaceOverlay && isRootCanvas()) FitScreen(UiSystem::Get().screenSize());
}

void Canvas::OnEnable() { UiSystem::Get().AddCanvas(this); }
void Canvas::OnDisable() {
    if (UiSystem* s = UiSystem::Find()) s->RemoveCanvas(this);
}

}  // namespace engine
