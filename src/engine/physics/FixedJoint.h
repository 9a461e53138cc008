// A joint that holds the two bodies in their relative pose at creation (welds them).
#pragma once
#include "engine/physics/Joint.h"

namespace engine {

class FixedJoint : public Joint {
    ENGINE_COMPONENT(FixedJoint)
public:
    JointKind jointKind() const override { return JointKind::Fixed; }
};

}  // namespace engine
