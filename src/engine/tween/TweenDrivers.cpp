/*
 * Implements the drivers that move transforms. Begin runs once when a tween first plays and
 * captures the starting state, then Apply turns the eased fraction into a value written to the
 * transform. Both return false when the transform is gone, which tells the system to stop
 * applying. The cycle argument is nonzero for incremental loops and shifts the result by whole
 * changes.
 */
#include "engine/tween/TweenDrivers.h"

#include <algorithm>

namespace engine::tween_detail {

Vec3 ReadProperty(const Transform& t, TransformProperty p) {
    switch (p) {
        case TransformProperty::Position:
            return t.position();
        case TransformProperty::LocalPosition:
            return t.localPosition();
        case TransformProperty::LocalScale:
            return t.localScale();
    }
    return Vec3(0.f);
}

void WriteProperty(Transform& t, TransformProperty p, Vec3 v) {
    switch (p) {
        case TransformProperty::Position:
            t.SetPosition(v);
            break;
        case TransformProperty::LocalPosition:
            t.SetLocalPosition(v);
            break;
        case TransformProperty::LocalScale:
            t.SetLocalScale(v);
            break;
    }
}

bool TransformDriver::Begin(bool relative) {
    Transform* t = transform_.Get();
    if (!t) return false;
    start_ = ReadProperty(*t, property_);
    // Overwrites the offset with an absolute end, so a second relative Begin would add the start
    // twice. TweenSystem::Goto calls Begin once per tween.
    if (relative) end_ = start_ + end_;
    change_ = end_ - start_;
    return true;
}

bool TransformDriver::Apply(float eased, int cycle) {
    Transform* t = transform_.Get();
    if (!t) return false;
    // With a change of 5, cycle 2 and eased 0.5, the offset is 5 * 2.5 = 12.5.
    WriteProperty(*t, property_, start_ + change_ * (static_cast<float>(cycle) + eased));
    return true;
}

bool RotateDriver::Begin(bool relative) {
    Transform* t = transform_.Get();
    if (!t) return false;
    start_ = local_ ? t->localEulerAngles() : t->eulerAngles();
    // A relative target is already the change, so the mode does not matter and a turn beyond 180
    // degrees is kept.
    if (relative) {
        change_ = end_;
    } else if (mode_ == RotateMode::Fast) {
        // Going from 350 to 10 degrees turns by +20 instead of -340.
        change_ = Vec3(math::DeltaAngle(start_.x, end_.x), math::DeltaAngle(start_.y, end_.y),
                       math::DeltaAngle(start_.z, end_.z));
    } else {
        change_ = end_ - start_;
    }
    return true;
}

bool RotateDriver::Apply(float eased, int cycle) {
    Transform* t = transform_.Get();
    if (!t) return false;
    // The angles are interpolated and then converted. Blending two quaternions would lose full
    // turns, since 0 and 720 degrees are the same orientation.
    Quat q = math::Euler(start_ + change_ * (static_cast<float>(cycle) + eased));
    if (local_)
        t->SetLocalRotation(q);
    else
        t->SetRotation(q);
    return true;
}

PathDriver::PathDriver(Transform& t, std::vector<Vec3> points, bool local)
    : transform_(&t), local_(local), points_(std::move(points)) {
    // Sized from the member because the parameter has been moved from. Three points need 4
    // waypoints and 3 * 24 + 1 = 73 lengths, so Begin fills both without allocating.
    waypoints_.reserve(points_.size() + 1);
    lengths_.reserve(points_.size() * kSamplesPerSegment + 1);
}

// Gives waypoint i at u = 0 and waypoint i + 1 at u = 1, so neighbouring segments meet. Needs i +
// 1 to be a valid waypoint.
Vec3 PathDriver::SegmentPoint(size_t i, float u) const {
    const size_t last = waypoints_.size() - 1;
    const Vec3 p1 = waypoints_[i];
    const Vec3 p2 = waypoints_[i + 1];
    // Beyond the ends the control points are mirrored, so the curve leaves and arrives straight.
    const Vec3 p0 = i == 0 ? p1 * 2.f - p2 : waypoints_[i - 1];
    const Vec3 p3 = i + 1 == last ? p2 * 2.f - p1 : waypoints_[i + 2];
    const float u2 = u * u, u3 = u2 * u;
    return 0.5f * (2.f * p1 + (p2 - p0) * u + (2.f * p0 - 5.f * p1 + 4.f * p2 - p3) * u2 +
                   (3.f * p1 - p0 - 3.f * p2 + p3) * u3);
}

bool PathDriver::Begin(bool relative) {
    Transform* t = transform_.Get();
    if (!t) return false;
    const Vec3 start = local_ ? t->localPosition() : t->position();
    waypoints_.clear();
    waypoints_.push_back(start);
    for (Vec3 p : points_) waypoints_.push_back(relative ? start + p : p);
    lengths_.clear();
    // Entry 0 is the start, so entry k holds the length up to sample k and k / 24 gives its
    // segment. PointAt depends on this layout.
    lengths_.push_back(0.f);
    Vec3 prev = start;
    for (size_t s = 0; s + 1 < waypoints_.size(); ++s)
        for (int k = 1; k <= kSamplesPerSegment; ++k) {
            Vec3 p = SegmentPoint(s, static_cast<float>(k) / kSamplesPerSegment);
            // Arc length is approximated by the straight lines between samples.
            lengths_.push_back(lengths_.back() + glm::length(p - prev));
            prev = p;
        }
    return true;
}

Vec3 PathDriver::PointAt(float fraction) const {
    if (waypoints_.size() < 2) return waypoints_.empty() ? Vec3(0.f) : waypoints_[0];
    fraction = math::Clamp01(fraction);
    const float total = lengths_.back();
    // With all points in one place there is no length to divide along, so the path stays at its
    // start.
    if (total <= 0.f) return waypoints_[0];
    const float target = fraction * total;
    // Finds the first sample beyond the target, so the target lies between samples k - 1 and k. At
    // the very end nothing is beyond it and the last sample is used.
    auto it = std::upper_bound(lengths_.begin(), lengths_.end(), target);
    size_t k = it == lengths_.end() ? lengths_.size() - 1 : static_cast<size_t>(it - lengths_.begin());
    if (k == 0) k = 1;
    const float a = lengths_[k - 1], b = lengths_[k];
    const float frac = b > a ? (target - a) / (b - a) : 0.f;
    // For k = 31 and frac 0.5 the sample is 30.5, which is segment 1 with u = 6.5 / 24.
    const float sample = static_cast<float>(k - 1) + frac;  // in samples from the start
    size_t segment = static_cast<size_t>(sample / kSamplesPerSegment);
    // The end of the path computes one segment too many; stepping back makes u come out as 1 on
    // the last segment.
    if (segment >= waypoints_.size() - 1) segment = waypoints_.size() - 2;
    const float u = std::min(1.f, (sample - static_cast<float>(segment * kSamplesPerSegment)) / kSamplesPerSegment);
    return SegmentPoint(segment, u);
}

bool PathDriver::Apply(float eased, int cycle) {
    Transform* t = transform_.Get();
    if (!t) return false;
    Vec3 p = PointAt(eased);
    // Each incremental loop starts where the previous one ended, by adding the start-to-end offset
    // once per cycle.
    if (cycle && waypoints_.size() > 1) p += (waypoints_.back() - waypoints_.front()) * static_cast<float>(cycle);
    if (local_)
        t->SetLocalPosition(p);
    else
        t->SetPosition(p);
    return true;
}

bool PunchDriver::Begin(bool) {
    Transform* t = transform_.Get();
    if (!t) return false;
    origin_ = ReadProperty(*t, property_);
    return true;
}

bool PunchDriver::Apply(float eased, int) {
    Transform* t = transform_.Get();
    if (!t) return false;
    const float u = math::Clamp01(eased);
    // Crosses zero every 1/vibrato of the duration, and the factor 1 - u below brings the property
    // back to its origin at the end. With vibrato 2, elasticity 0.5 and u = 0.75, the wave is -1,
    // scaled to -0.5, then times 0.25 gives -0.125 of the punch.
    float wave = std::sin(math::kPi * static_cast<float>(vibrato_) * u);
    if (wave < 0.f) wave *= elasticity_;
    WriteProperty(*t, property_, origin_ + punch_ * (wave * (1.f - u)));
    return true;
}

}  // namespace engine::tween_detail
