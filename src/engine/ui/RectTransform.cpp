/*
 * Lays out a rectangle from anchors, pivot and size delta relative to its parent's rectangle. The
 * transform's local position is the stored truth: anchoredPosition is derived by subtracting the
 * anchor reference. lastReference_ records the reference that position was last matched to, so the
 * follow methods can shift the element by the difference when the parent changes. Code that writes
 * the position or changes the reference must keep lastReference_ in step.
 */
#include "engine/ui/RectTransform.h"

#include "engine/content/SettingsBinder.h"
#include "engine/core/GameObject.h"

namespace engine {

RectTransform* RectTransform::parentRect() const {
    Transform* p = transform().parent();
    return p ? p->gameObject()->GetComponent<RectTransform>() : nullptr;
}

// Climbs the parents until a root or a parent without a RectTransform, which counts as size zero.
// With a parent 1000 wide, anchors 0.25 to 0.75 and a size delta of 20, the width is 520.
Vec2 RectTransform::size() const {
    if (isRoot_) return rootSize_;
    RectTransform* p = parentRect();
    Vec2 ps = p ? p->size() : Vec2(0.f);
    return ps * (anchorMax_ - anchorMin_) + sizeDelta_;
}

Rect RectTransform::rect() const {
    Vec2 s = size();
    return {-pivot_.x * s.x, -pivot_.y * s.y, s.x, s.y};
}

Vec2 RectTransform::AnchorReference() const {
    if (isRoot_) return Vec2(0.f);
    RectTransform* p = parentRect();
    if (!p) return Vec2(0.f);
    Rect pr = p->rect();
    // The pivot picks a point between the anchors, in the parent's pivot-relative units. For a
    // centred parent 1000 wide and anchors 0.25 to 0.75, pivot 0 gives -250 and pivot 0.5 gives 0.
    return pr.min() + pr.size() * (anchorMin_ + (anchorMax_ - anchorMin_) * pivot_);
}

Vec2 RectTransform::anchoredPosition() const {
    Vec3 lp = transform().localPosition();
    return Vec2(lp.x, lp.y) - AnchorReference();
}

void RectTransform::SetAnchoredPosition(Vec2 p) {
    Vec2 ref = AnchorReference();
    Vec3 lp = transform().localPosition();
    transform().SetLocalPosition({ref.x + p.x, ref.y + p.y, lp.z});
    // Otherwise the next FollowAnchors would add the reference change a second time.
    lastReference_ = ref;
}

void RectTransform::SetAnchorMin(Vec2 a) {
    MarkLayoutChanged();
    // Read before the anchor changes, since the change moves the reference it is measured from.
    Vec2 keep = anchoredPosition();
    anchorMin_ = a;
    SetAnchoredPosition(keep);
}

void RectTransform::SetAnchorMax(Vec2 a) {
    MarkLayoutChanged();
    Vec2 keep = anchoredPosition();
    anchorMax_ = a;
    SetAnchoredPosition(keep);
}

void RectTransform::SetPivot(Vec2 p) {
    MarkLayoutChanged();
    // Same rectangle, new pivot: the pivot point moves inside it (and the anchor reference with it).
    Vec2 s = size();
    Vec2 move = (p - pivot_) * s;
    Vec3 lp = transform().localPosition();
    pivot_ = p;
    transform().SetLocalPosition({lp.x + move.x, lp.y + move.y, lp.z});
    lastReference_ = AnchorReference();
}

void RectTransform::SetOffsetMin(Vec2 v) {
    MarkLayoutChanged();
    // The opposite edge is read before sizeDelta_ changes, so it stays put: with the maximum at
    // 110 and pivot 0.5, a new minimum of 30 gives size delta 80 and position 70.
    Vec2 omax = offsetMax();
    sizeDelta_ = omax - v;
    SetAnchoredPosition(v + sizeDelta_ * pivot_);
}

void RectTransform::SetOffsetMax(Vec2 v) {
    MarkLayoutChanged();
    Vec2 omin = offsetMin();
    sizeDelta_ = v - omin;
    SetAnchoredPosition(omin + sizeDelta_ * pivot_);
}

void RectTransform::Stretch(Vec2 omin, Vec2 omax) {
    MarkLayoutChanged();
    anchorMin_ = Vec2(0.f);
    anchorMax_ = Vec2(1.f);
    sizeDelta_ = omax - omin;
    SetAnchoredPosition(omin + sizeDelta_ * pivot_);
}

// Corners run bottom-left, top-left, top-right, bottom-right in local axes.
void RectTransform::GetWorldCorners(std::array<Vec3, 4>& out) const {
    Rect r = rect();
    Mat4 m = transform().localToWorldMatrix();
    out[0] = Vec3(m * Vec4(r.x, r.y, 0.f, 1.f));
    out[1] = Vec3(m * Vec4(r.x, r.y + r.height, 0.f, 1.f));
    out[2] = Vec3(m * Vec4(r.x + r.width, r.y + r.height, 0.f, 1.f));
    out[3] = Vec3(m * Vec4(r.x + r.width, r.y, 0.f, 1.f));
}

// Local z is dropped, so a point off the element's plane is tested as if projected onto it.
bool RectTransform::ContainsWorldPoint(Vec3 p) const {
    Vec3 l = transform().InverseTransformPoint(p);
    return rect().Contains({l.x, l.y});
}

// Shifts by the difference instead of recomputing the position, which preserves moves made
// directly on the transform.
void RectTransform::FollowAnchors() {
    Vec2 ref = AnchorReference();
    if (ref == lastReference_) return;
    Vec3 lp = transform().localPosition();
    transform().SetLocalPosition({lp.x + ref.x - lastReference_.x, lp.y + ref.y - lastReference_.y, lp.z});
    lastReference_ = ref;
}

// Takes the parent's size from the caller instead of climbing the chain, and returns this
// element's size, which can be passed on to its children.
Vec2 RectTransform::FollowAnchorsUnder(const RectTransform* parent, Vec2 parentSize) {
    const Vec2 ref = AnchorReferenceUnder(parent, parentSize);
    if (ref != lastReference_) {
        Vec3 lp = transform().localPosition();
        transform().SetLocalPosition({lp.x + ref.x - lastReference_.x, lp.y + ref.y - lastReference_.y, lp.z});
        lastReference_ = ref;
    }
    return SizeUnder(parent, parentSize);
}

void RectTransform::Bind(SettingsBinder& b) {
    b("anchorMin", anchorMin_)("anchorMax", anchorMax_)("pivot", pivot_)("sizeDelta", sizeDelta_);
    if (b.Has("anchoredPosition")) hasBoundPosition_ = true;
    // Only held here; Awake turns it into a local position.
    b("anchoredPosition", boundPosition_);
    // Offsets, when given, override size delta and position (as a stretched element is written).
    Vec2 omin{0.f}, omax{0.f};
    bool hasMin = b.Has("offsetMin"), hasMax = b.Has("offsetMax");
    b("offsetMin", omin)("offsetMax", omax);
    // If just one offset is given, the other counts as zero. The pivot used below must already be
    // bound.
    if (hasMin || hasMax) {
        sizeDelta_ = omax - omin;
        boundPosition_ = omin + sizeDelta_ * pivot_;
        hasBoundPosition_ = true;
    }
}

void RectTransform::Awake() {
    MarkLayoutChanged();
    if (hasBoundPosition_)
        SetAnchoredPosition(boundPosition_);
    else
        lastReference_ = AnchorReference();
}

// Takes the new parent's reference without moving, so the change of parent is not mistaken for an
// anchor shift.
void RectTransform::OnTransformParentChanged() {
    lastReference_ = AnchorReference();
    MarkLayoutChanged();
}

}  // namespace engine
