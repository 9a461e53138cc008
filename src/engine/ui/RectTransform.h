// Layout rectangle of a UI element: anchors (min/max, fractions of the parent's rectangle),
// pivot, size delta and anchored position. The element's Transform stays the truth for its
// position: anchoredPosition is the local position measured from the anchor reference point,
// and when the parent's rectangle changes (a window resize) the element moves with its anchors.
// Under a screen-space canvas, world positions are screen pixels (origin bottom-left).
#pragma once
#include <array>
#include <cstdint>

#include "engine/core/Component.h"

namespace engine {

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
    Vec2 min() const { return {x, y}; }
    Vec2 max() const { return {x + width, y + height}; }
    Vec2 size() const { return {width, height}; }
    Vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    bool Contains(Vec2 p) const { return p.x >= x && p.y >= y && p.x <= x + width && p.y <= y + height; }
};

class RectTransform : public Component {
    ENGINE_COMPONENT(RectTransform)
public:
    Vec2 anchorMin() const { return anchorMin_; }
    Vec2 anchorMax() const { return anchorMax_; }
    Vec2 pivot() const { return pivot_; }
    Vec2 sizeDelta() const { return sizeDelta_; }
    // Changing anchors keeps the anchored position and size delta (the rectangle follows the anchors).
    void SetAnchorMin(Vec2 a);
    void SetAnchorMax(Vec2 a);
    void SetPivot(Vec2 p);  // keeps the rectangle where it is
    void SetSizeDelta(Vec2 s) {
        if (s == sizeDelta_) return;
        sizeDelta_ = s;
        MarkLayoutChanged();
    }

    Vec2 anchoredPosition() const;
    void SetAnchoredPosition(Vec2 p);
    // Lower-left and upper-right corners relative to their anchors.
    Vec2 offsetMin() const { return anchoredPosition() - sizeDelta_ * pivot_; }
    Vec2 offsetMax() const { return anchoredPosition() + sizeDelta_ * (Vec2(1.f) - pivot_); }
    void SetOffsetMin(Vec2 v);
    void SetOffsetMax(Vec2 v);
    // Stretch to the parent with the given insets (anchors 0..1).
    void Stretch(Vec2 offsetMinValue = Vec2(0.f), Vec2 offsetMaxValue = Vec2(0.f));

    // Size in local units, and the rectangle relative to the pivot (rect().min() = -pivot * size).
    Vec2 size() const;
    Rect rect() const;
    // Corners in world space: lower-left, upper-left, upper-right, lower-right.
    void GetWorldCorners(std::array<Vec3, 4>& out) const;
    // Whether a world-space point (z ignored after the inverse transform) is inside the rectangle.
    bool ContainsWorldPoint(Vec3 p) const;
    RectTransform* parentRect() const;

    // Internal: keeps the element on its anchors after the parent's rectangle changed.
    void FollowAnchors();
    // The same for a layout pass that walks the tree from the top: `parent` is the parent's
    // rectangle transform (null when it has none) and `parentSize` its size(), already known, so
    // no element looks its ancestors up again. Returns this element's size().
    Vec2 FollowAnchorsUnder(const RectTransform* parent, Vec2 parentSize);
    // The canvas sets the root rectangle's size directly.
    void SetRootSize(Vec2 s) {
        if (isRoot_ && s == rootSize_) return;
        rootSize_ = s;
        isRoot_ = true;
        MarkLayoutChanged();
    }
    // Back to sizeDelta (a canvas that left screen space).
    void ClearRootSize() {
        if (!isRoot_) return;
        isRoot_ = false;
        MarkLayoutChanged();
    }

    // A number that changes whenever some element's rectangle, its place in the tree or its
    // activation may have changed, so that a layout pass may move something: while it stays the
    // same, a pass over every element would find each one on its anchors already.
    static uint64_t LayoutStamp() { return layoutStamp_; }
    static void MarkLayoutChanged() { ++layoutStamp_; }

    void Bind(SettingsBinder& b) override;
    void Awake() override;
    void OnEnable() override { MarkLayoutChanged(); }
    void OnDisable() override { MarkLayoutChanged(); }
    void OnDestroy() override { MarkLayoutChanged(); }
    void OnTransformParentChanged() override;

private:
    Vec2 AnchorReference() const;
    Vec2 SizeUnder(const RectTransform* parent, Vec2 parentSize) const {
        if (isRoot_) return rootSize_;
        return (parent ? parentSize : Vec2(0.f)) * (anchorMax_ - anchorMin_) + sizeDelta_;
    }
    Vec2 AnchorReferenceUnder(const RectTransform* parent, Vec2 parentSize) const {
        if (isRoot_ || !parent) return Vec2(0.f);
        const Vec2 min = -parent->pivot_ * parentSize;
        return min + parentSize * (anchorMin_ + (anchorMax_ - anchorMin_) * pivot_);
    }
    Vec2 anchorMin_{0.5f}, anchorMax_{0.5f}, pivot_{0.5f};
    Vec2 sizeDelta_{100.f, 100.f};
    Vec2 lastReference_{0.f};
    Vec2 boundPosition_{0.f};
    Vec2 rootSize_{0.f};
    bool hasBoundPosition_ = false;
    bool isRoot_ = false;
    static inline uint64_t layoutStamp_ = 1;
};

}  // namespace engine
