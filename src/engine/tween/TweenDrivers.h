// What each kind of tween animates: values through a getter and setter, transform
// properties, rotations from Euler targets, Catmull-Rom paths and punches.
#pragma once
#include <functional>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include "engine/tween/TweenSystem.h"

namespace engine::tween_detail {

template <class T>
class ValueDriver final : public Driver {
public:
    ValueDriver(std::function<T()> getter, std::function<void(T)> setter, T end)
        : getter_(std::move(getter)), setter_(std::move(setter)), end_(end) {}
    bool Begin(bool relative) override {
        start_ = getter_();
        if (relative) end_ = start_ + end_;
        change_ = end_ - start_;
        return true;
    }
    bool Apply(float eased, int cycle) override {
        setter_(start_ + change_ * (static_cast<float>(cycle) + eased));
        return true;
    }

private:
    std::function<T()> getter_;
    std::function<void(T)> setter_;
    T start_{}, end_{}, change_{};
};

enum class TransformProperty : uint8_t { Position, LocalPosition, LocalScale };

Vec3 ReadProperty(const Transform& t, TransformProperty p);
void WriteProperty(Transform& t, TransformProperty p, Vec3 v);

class TransformDriver final : public Driver {
public:
    TransformDriver(Transform& t, TransformProperty p, Vec3 end) : transform_(&t), property_(p), end_(end) {}
    bool Begin(bool relative) override;
    bool Apply(float eased, int cycle) override;

private:
    Ref<Transform> transform_;
    TransformProperty property_;
    Vec3 start_{0.f}, end_, change_{0.f};
};

class RotateDriver final : public Driver {
public:
    RotateDriver(Transform& t, bool local, Vec3 targetEuler, RotateMode mode)
        : transform_(&t), local_(local), mode_(mode), end_(targetEuler) {}
    bool Begin(bool relative) override;
    bool Apply(float eased, int cycle) override;

private:
    Ref<Transform> transform_;
    bool local_;
    RotateMode mode_;
    Vec3 start_{0.f}, end_, change_{0.f};
};

// Moves along a uniform Catmull-Rom spline through the start position and the points,
// at constant speed (the eased fraction is a fraction of the arc length).
class PathDriver final : public Driver {
public:
    PathDriver(Transform& t, std::vector<Vec3> points, bool local);
    bool Begin(bool relative) override;
    bool Apply(float eased, int cycle) override;
    // Point at a fraction of the arc length (exposed for tests of the spline itself).
    Vec3 PointAt(float fraction) const;

private:
    Vec3 SegmentPoint(size_t segment, float u) const;

    static constexpr int kSamplesPerSegment = 24;
    Ref<Transform> transform_;
    bool local_;
    std::vector<Vec3> points_;     // as given
    std::vector<Vec3> waypoints_;  // start position followed by the points
    std::vector<float> lengths_;   // cumulative arc length at each sample
};

// Swings a property away from where it was and back, `vibrato` half-swings that die out
// over the duration; elasticity (0..1) scales the swings to the other side.
class PunchDriver final : public Driver {
public:
    PunchDriver(Transform& t, TransformProperty p, Vec3 punch, int vibrato, float elasticity)
        : transform_(&t),
          property_(p),
          punch_(punch),
          vibrato_(vibrato < 1 ? 1 : vibrato),
          elasticity_(math::Clamp01(elasticity)) {}
    bool Begin(bool relative) override;
    bool Apply(float eased, int cycle) override;

private:
    Ref<Transform> transform_;
    TransformProperty property_;
    Vec3 punch_;
    int vibrato_;
    float elasticity_;
    Vec3 origin_{0.f};
};

}  // namespace engine::tween_detail
