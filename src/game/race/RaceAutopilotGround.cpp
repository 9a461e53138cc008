#include "game/race/RaceAutopilotGround.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Transform.h"
#include "engine/physics/BoxCollider.h"

namespace game {

using engine::Vec3;

void GroundBoxBelow::Set(const engine::Collider& collider) {
    collider_ = &collider;
    box_ = collider.shapeKind() == engine::ColliderShapeKind::Box;
    if (!box_) return;
    // The pose the physics world gives a box: its centre through the object's transform, the
    // object's rotation, the size scaled by the object's scale.
    const engine::Transform& t = collider.transform();
    centre_ = t.TransformPoint(collider.center());
    toLocal_ = glm::inverse(t.rotation());
    half_ = glm::abs(static_cast<const engine::BoxCollider&>(collider).size()) * glm::abs(t.lossyScale()) * 0.5f;
    down_ = toLocal_ * Vec3(0.f, -1.f, 0.f);
    const glm::mat3 axes = glm::mat3_cast(t.rotation());
    const Vec3 reach = glm::abs(axes[0]) * half_.x + glm::abs(axes[1]) * half_.y + glm::abs(axes[2]) * half_.z;
    footMin_ = {centre_.x - reach.x, centre_.z - reach.z};
    footMax_ = {centre_.x + reach.x, centre_.z + reach.z};
}

bool GroundBoxBelow::SurelyMeetsDownwardRay(Vec3 origin, float length) const {
    if (!box_) return false;
    // Well outside the box's footprint the answer is no (the margin keeps rounding out of it).
    if (origin.x < footMin_.x - kMargin || origin.x > footMax_.x + kMargin || origin.z < footMin_.y - kMargin ||
        origin.z > footMax_.y + kMargin)
        return false;
    const Vec3 p = toLocal_ * (origin - centre_);
    const Vec3& d = down_;
    // A ray that starts inside a box does not meet it: the origin must be outside it with room.
    bool outside = false;
    for (int k = 0; k < 3; ++k) outside = outside || std::fabs(p[k]) > half_[k] + kMargin;
    if (!outside) return false;
    // The ray, short of its end by the margin, has to pass through the box shrunk by the margin.
    float tmin = 0.f, tmax = length - kMargin;
    for (int k = 0; k < 3; ++k) {
        const float s = half_[k] - kMargin;
        if (s <= 0.f) return false;
        if (std::fabs(d[k]) < 1e-6f) {
            if (std::fabs(p[k]) > s) return false;
            continue;
        }
        float t1 = (-s - p[k]) / d[k], t2 = (s - p[k]) / d[k];
        if (t1 > t2) std::swap(t1, t2);
        tmin = std::max(tmin, t1);
        tmax = std::min(tmax, t2);
        if (tmin > tmax) return false;
    }
    return true;
}

void GroundBoxesBelow::Refresh(uint64_t queryVersion, uint32_t layerMask) {
    if (queryVersion == version_ && layerMask == mask_) return;
    version_ = queryVersion;
    mask_ = layerMask;
    count_ = next_ = last_ = 0;
}

void GroundBoxesBelow::Add(const engine::Collider& collider) {
    if (collider.shapeKind() != engine::ColliderShapeKind::Box) return;
    for (int i = 0; i < count_; ++i)
        if (boxes_[i].collider() == &collider) return;
    const int slot = count_ < kCapacity ? count_++ : next_;
    next_ = (slot + 1) % kCapacity;
    boxes_[slot].Set(collider);
    last_ = slot;
}

bool GroundBoxesBelow::SurelyMeetsDownwardRay(Vec3 origin, float length) {
    if (count_ == 0) return false;
    if (boxes_[last_].SurelyMeetsDownwardRay(origin, length)) return true;
    for (int i = 0; i < count_; ++i)
        if (i != last_ && boxes_[i].SurelyMeetsDownwardRay(origin, length)) {
            last_ = i;
            return true;
        }
    return false;
}

}  // namespace game
