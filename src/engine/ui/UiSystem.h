// The UI's frame work: fits screen-space canvases to the screen, keeps elements on their anchors,
// routes pointer events to handlers (frame begin), evaluates position constraints (after
// LateUpdate), and draws the canvases in sorting order over the 3-D picture.
#pragma once
#include <array>
#include <functional>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiMesh.h"

namespace engine {

class Camera;
class Canvas;
class PositionConstraint;

enum class UiPointerAction { Down, Up, Move };

class UiSystem : public EngineSystem {
public:
    // The system of the current engine, created on first use.
    static UiSystem& Get();
    static UiSystem* Find();

    int Order() const override { return 50; }
    void OnFrameBegin() override;
    void OnAfterLateUpdate() override;
    void OnRender() override;

    // Screen size in pixels: the renderer's frame, unless a size was set here (tests, headless).
    Vec2 screenSize() const;
    void SetScreenSize(Vec2 size) { screenOverride_ = size; }

    // World point to screen pixels (x, y) and depth (z) through the main camera; false when there is
    // no camera or the point is behind it. Replaceable for tests.
    using WorldToScreenFn = std::function<bool(Vec3 world, Vec3& screen)>;
    void SetWorldToScreen(WorldToScreenFn fn) { worldToScreen_ = std::move(fn); }
    bool WorldToScreen(Vec3 world, Vec3& screen) const;

    // Pixels the pointer must move from the press before a drag begins.
    float dragThreshold = 10.f;

    // Pointer input (the frame feeds engine/input's events here; tests may call it directly).
    void DispatchPointer(UiPointerAction action, Vec2 position, int pointerId = 0);
    // Topmost graphic that takes pointer hits at a screen point.
    UiRaycastResult Raycast(Vec2 screen) const;
    bool IsPointerDown(int pointerId = 0) const;

    // Fits canvases and moves elements after anchor changes (runs at frame begin and after LateUpdate).
    void UpdateLayout();
    // Screen-space geometry of every enabled screen-space canvas, in draw order.
    void BuildDrawList(UiDrawList& out);
    // World-space canvases as quads in world space (x, y, z), with the same batches.
    struct WorldVertex {
        Vec3 position;
        Vec2 uv;
        Color color;
    };
    void BuildWorldDrawList(std::vector<WorldVertex>& vertices, std::vector<UiDrawBatch>& batches);

    void AddCanvas(Canvas* c);
    void RemoveCanvas(Canvas* c);
    void AddConstraint(PositionConstraint* c);
    void RemoveConstraint(PositionConstraint* c);
    const std::vector<Ref<Canvas>>& canvases() const { return canvases_; }

private:
    // A billboard's drawn position and scale kept to the canvas's size limit, inside the view and
    // clear of the screen rectangles in `keepOut`.
    static void FitBillboardInView(const Canvas& c, const Camera& cam, float pixelsPerUnitAtOne, float depth,
                                   const std::vector<Rect>& keepOut, Vec3& at, Vec3& scale);
    // The screen rectangles of the shown screen-space graphics that keep labels out.
    void CollectLabelKeepOut(std::vector<Rect>& out);
    std::vector<Rect> keepOut_;
    struct PointerState {
        bool down = false;
        PointerEventData data;
    };
    void SortedCanvases(std::vector<Canvas*>& out) const;
    std::vector<Ref<Canvas>> canvases_;
    uint64_t laidOutStamp_ = 0;   // RectTransform::LayoutStamp() after the last layout pass
    std::vector<Canvas*> roots_;  // the root canvases of the layout pass under way
    std::vector<Ref<PositionConstraint>> constraints_;
    std::array<PointerState, 4> pointers_{};
    Vec2 screenOverride_{0.f};
    WorldToScreenFn worldToScreen_;
    mutable std::vector<Canvas*> sorted_;
    UiDrawList drawList_;
    std::vector<WorldVertex> worldVertices_;
    std::vector<UiDrawBatch> worldBatches_;
};

}  // namespace engine
