// The autopilot's look-ahead asks, many times a frame, whether a straight-down ray meets ground.
// Where such a ray has just met a box, that box's own pose often answers the same question for
// the points beside it without casting a ray at all.
#pragma once
#include "engine/core/Math.h"
#include "engine/physics/Collider.h"

namespace game {

class GroundBoxBelow {
public:
    // Takes the pose of `collider` as the physics world holds it now (a box only; any other
    // shape answers nothing).
    void Set(const engine::Collider& collider);
    const engine::Collider* collider() const { return collider_; }
    // True only when a straight-down ray from `origin` of `length` surely meets the box: the
    // origin is clear outside it and the ray runs into its inside before its end, each by a margin
    // that no rounding of the pose can cross. False means nothing: the ray has to be cast.
    bool SurelyMeetsDownwardRay(engine::Vec3 origin, float length) const;

    // Distance by which a point has to be clear of the box's faces to count.
    static constexpr float kMargin = 0.05f;

private:
    const engine::Collider* collider_ = nullptr;
    bool box_ = false;
    engine::Vec3 centre_{0.f};
    engine::Quat toLocal_{1.f, 0.f, 0.f, 0.f};
    engine::Vec3 half_{0.f};
};

}  // namespace game
