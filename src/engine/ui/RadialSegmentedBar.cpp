/*
 * Builds the ring as triangles, splitting each segment into a lit and an empty part. The setters
 * clamp their values and mark the mesh dirty, while the public fields are caught by
 * ContentChanged, which compares them with the values it saw last.
 */
#include "engine/ui/RadialSegmentedBar.h"

#include <cmath>

#include "engine/content/SettingsBinder.h"

namespace engine {

void RadialSegmentedBar::SetLineWidth(float w) {
    w = std::max(0.f, w);
    if (w != lineWidth_) {
        lineWidth_ = w;
        SetDirty();
    }
}

void RadialSegmentedBar::SetFillAmount(float v) {
    // NaN becomes 0; stored as it is, it would compare unequal on each call and keep marking the
    // mesh dirty.
    v = std::isnan(v) ? 0.f : math::Clamp01(v);
    if (v != fillAmount_) {
        fillAmount_ = v;
        SetDirty();
    }
}

bool RadialSegmentedBar::ContentChanged() {
    bool changed = segments != lastSegments_ || gapDegrees != lastGap_ || !(emptyColor == lastEmpty_);
    lastSegments_ = segments;
    lastGap_ = gapDegrees;
    lastEmpty_ = emptyColor;
    return changed;
}

void RadialSegmentedBar::Populate(UiMesh& m, const Rect& r, Color c, float) {
    m.texture = 0;
    // Also guards the division by segments below.
    if (lineWidth_ <= 0.f || segments <= 0) return;
    Vec2 ctr = r.center();
    float outer = std::min(r.width, r.height) * 0.5f;
    float inner = std::max(0.f, outer - lineWidth_);
    float per = 2.f * math::kPi / segments;
    // The cap leaves at least a tenth of each segment's share visible, however large the gap
    // setting.
    float gap = math::Clamp(gapDegrees * math::kDeg2Rad, 0.f, per * 0.9f);
    // A fill of 0.4 with 12 segments gives 4.8: segments 0 to 3 are full, segment 4 is lit for 0.8
    // of its arc, the rest are empty.
    float lit = fillAmount_ * segments;
    for (int s = 0; s < segments; ++s) {
        // From the top, clockwise.
        float a0 = 0.5f * math::kPi - s * per - gap * 0.5f;
        float a1 = a0 - (per - gap);
        float litPart = math::Clamp01(lit - s);
        auto arc = [&](float from, float to, Color col) {
            // Steps span at most pi/32 (5.625 degrees): a 26 degree arc takes 5, and very short
            // arcs still take 2.
            int n = std::max(2, static_cast<int>(std::ceil(std::fabs(to - from) / (math::kPi / 32.f))));
            for (int i = 0; i < n; ++i) {
                float b0 = from + (to - from) * i / n, b1 = from + (to - from) * (i + 1) / n;
                Vec2 d0{std::cos(b0), std::sin(b0)}, d1{std::cos(b1), std::sin(b1)};
                Vec2 o0 = ctr + d0 * outer, o1 = ctr + d1 * outer, i0 = ctr + d0 * inner, i1 = ctr + d1 * inner;
                m.Triangle(i0, o0, o1, col);
                m.Triangle(i0, o1, i1, col);
            }
        };
        float split = a0 + (a1 - a0) * litPart;
        if (litPart > 0.f) arc(a0, split, c);
        if (litPart < 1.f) {
            Color e = emptyColor;
            // The empty part fades along with the main colour's alpha.
            e.a *= c.a;
            arc(split, a1, e);
        }
    }
}

void RadialSegmentedBar::Bind(SettingsBinder& b) {
    Graphic::Bind(b);
    // Bound through locals so that loaded values pass the setters' clamping and dirty marking.
    float w = lineWidth_, f = fillAmount_;
    b("segments", segments)("gapDegrees", gapDegrees)("emptyColor", emptyColor)("lineWidth", w)("fillAmount", f);
    SetLineWidth(w);
    SetFillAmount(f);
}

}  // namespace engine
