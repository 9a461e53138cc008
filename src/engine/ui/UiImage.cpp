#include "engine/ui/UiImage.h"

#include <cmath>

#include "engine/content/SettingsBinder.h"

namespace engine {

void UiImage::SetFillAmount(float v) {
    v = std::isnan(v) ? 0.f : math::Clamp01(v);
    if (v != fillAmount_) {
        fillAmount_ = v;
        SetDirty();
    }
}

bool UiImage::ContentChanged() {
    Shape s{type, fillMethod, fillOrigin, fillClockwise, shape};
    if (s == last_) return false;
    last_ = s;
    return true;
}

namespace {

// Radial fills sweep by angle in the unit square (or circle) stretched over the rectangle, so a
// quarter turn fills a quarter of any rectangle. Point on the boundary at `angle` (0 = +x, ccw).
Vec2 UnitBoundary(ImageShape shape, float angle) {
    Vec2 d{std::cos(angle), std::sin(angle)};
    if (shape == ImageShape::Circle) return d;
    return d / std::max(std::fabs(d.x), std::fabs(d.y));
}

void Fan(UiMesh& m, const Rect& r, ImageShape shape, float start, float sweep, Color col) {
    if (std::fabs(sweep) < 1e-6f) return;
    Vec2 c = r.center(), h = r.size() * 0.5f;
    auto map = [&](Vec2 u) { return c + u * h; };
    // Square corners (at odd multiples of 45 degrees) must be fan vertices, or the fan cuts them off.
    constexpr float kEighth = 0.25f * math::kPi;
    int segments = std::max(8, static_cast<int>(std::ceil(std::fabs(sweep) / (2.f * math::kPi) * 64.f)));
    float prevA = start;
    Vec2 prev = UnitBoundary(shape, start);
    for (int i = 1; i <= segments; ++i) {
        float a = start + sweep * static_cast<float>(i) / segments;
        if (shape == ImageShape::Rectangle) {
            float lo = std::min(prevA, a), hi = std::max(prevA, a);
            for (int k = static_cast<int>(std::floor((lo - kEighth) / (2.f * kEighth)));; ++k) {
                float ca = kEighth + k * 2.f * kEighth;
                if (ca >= hi - 1e-5f) break;
                if (ca <= lo + 1e-5f) continue;
                Vec2 corner = UnitBoundary(shape, ca);
                m.Triangle(c, map(prev), map(corner), col);
                prev = corner;
            }
        }
        Vec2 p = UnitBoundary(shape, a);
        m.Triangle(c, map(prev), map(p), col);
        prev = p;
        prevA = a;
    }
}

}  // namespace

void UiImage::Populate(UiMesh& m, const Rect& r, Color c, float) {
    m.texture = 0;
    float f = type == ImageType::Filled ? fillAmount_ : 1.f;
    if (f <= 0.f || r.width <= 0.f || r.height <= 0.f) return;
    if (type == ImageType::Filled && fillMethod == FillMethod::Radial360) {
        // Origin angles: bottom, right, top, left; clockwise sweeps go negative.
        static constexpr float origins[4] = {-0.5f * math::kPi, 0.f, 0.5f * math::kPi, math::kPi};
        float start = origins[((fillOrigin % 4) + 4) % 4];
        Fan(m, r, shape, start, (fillClockwise ? -1.f : 1.f) * 2.f * math::kPi * f, c);
        return;
    }
    Rect fr = r;
    if (type == ImageType::Filled && f < 1.f) {
        if (fillMethod == FillMethod::Horizontal) {
            fr.width = r.width * f;
            if (fillOrigin == 1) fr.x = r.x + r.width - fr.width;
        } else {
            fr.height = r.height * f;
            if (fillOrigin == 1) fr.y = r.y + r.height - fr.height;
        }
    }
    if (shape == ImageShape::Circle) {
        // Circle clipped to the filled band: fan over the circle, then clip by the band.
        Vec2 ctr = r.center(), h = r.size() * 0.5f;
        constexpr int n = 64;
        for (int i = 0; i < n; ++i) {
            float a0 = 2.f * math::kPi * i / n, a1 = 2.f * math::kPi * (i + 1) / n;
            Vec2 p0 = ctr + Vec2(std::cos(a0), std::sin(a0)) * h, p1 = ctr + Vec2(std::cos(a1), std::sin(a1)) * h;
            auto clip = [&](Vec2 p) { return glm::clamp(p, fr.min(), fr.max()); };
            m.Triangle(clip(ctr), clip(p0), clip(p1), c);
        }
        return;
    }
    m.Quad(fr.min(), fr.max(), c);
}

void UiImage::Bind(SettingsBinder& b) {
    Graphic::Bind(b);
    b("imageType", type)("fillMethod", fillMethod)("fillOrigin", fillOrigin)("fillClockwise", fillClockwise)("shape",
                                                                                                             shape);
    float f = fillAmount_;
    b("fillAmount", f);
    SetFillAmount(f);
}

}  // namespace engine
