// The autopilot's look-ahead asks, many times a frame, whether a straight-down ray meets ground.
// Where such a ray has just met a box, that box's own pose often answers the same question for
// the points beside it without casting a ray at all.
#pragma once
#include <cstdint>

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
    engine::Vec3 down_{0.f, -1.f, 0.f};  // straight down in the box's own axes
    // The box's extent across the ground (world x and z): a straight-down ray from outside it
    // cannot meet the box.
    engine::Vec2 footMin_{0.f}, footMax_{0.f};
};

// The boxes downward rays met while the physics world stayed as it is (one
// `engine::Physics::QueryVersion`): a look-ahead casts a few hundred such rays a frame from
// points close together, and most of them run into a box an earlier one met. Any of them that
// surely meets a ray answers for it.
class GroundBoxesBelow {
public:
    // Forgets every box when the world may have changed since they were noted, or when the rays
    // look for another set of layers.
    void Refresh(uint64_t queryVersion, uint32_t layerMask);
    void Add(const engine::Collider& collider);
    bool SurelyMeetsDownwardRay(engine::Vec3 origin, float length);
    int size() const { return count_; }

    static constexpr int kCapacity = 16;

private:
    GroundBoxBelow boxes_[kCapacity];
    int count_ = 0;
    int next_ = 0;  // the slot the next new box takes once all are used
    int last_ = 0;  // the box that answered last: the next point is most often over it too
    uint64_t version_ = 0;
    uint32_t mask_ = 0;
};

}  // namespace game
