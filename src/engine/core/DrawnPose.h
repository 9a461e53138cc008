// Drawing between fixed steps. Bodies move in fixed steps (50 Hz) while frames come at the
// display's rate, so a body drawn at its last step's pose repeats poses and judders. A transform
// marked for interpolation is drawn at the blend of its previous and current fixed-step poses by
// the frame's fraction of a step past the last step (position linearly, rotation by slerp), and
// everything below it is drawn carried by that blend. Only presentation reads the drawn pose (the
// renderer, the virtual cameras, UI that tracks world objects); gameplay, physics and queries keep
// reading the Transform, which always holds the true fixed-step pose.
//
// A transform moved outside the fixed step (a teleport from an update), given a new parent, or
// reset by its owner (Reset: a teleport inside the step, a respawn) is drawn at its true pose until
// the next step gives it a new previous pose, so nothing is drawn sweeping across the world.
#pragma once
#include <cstddef>

#include "engine/core/Math.h"

namespace engine {

class Transform;

class DrawnPose {
public:
    // Counted: a body and a camera following it may both ask for the same transform.
    static void Add(Transform& t);
    static void Remove(Transform& t);
    static bool IsInterpolated(const Transform& t);
    // Draws `t` at its true pose until the next fixed step (a teleport inside a step, a respawn).
    static void Reset(Transform& t);

    // The frame's fraction of a step past the last fixed step, in [0, 1]; 1 inside a fixed step
    // (where the drawn pose is the last step's).
    static float Fraction();

    // Drawn world pose of any transform: its true pose carried by the blend of the nearest
    // interpolated transform at or above it (the true pose when there is none).
    static Mat4 Matrix(const Transform& t);
    static Vec3 Position(const Transform& t);
    static Quat Rotation(const Transform& t);
    // The rigid move from the true to the drawn pose that applies to `t`; false when there is
    // none (drawn = true), so a renderer can keep its cached matrix.
    static bool Offset(const Transform& t, Mat4& offset);

    // All interpolation on or off (a developer switch to compare); on by default.
    static void SetEnabled(bool on);
    static bool enabled();
    // Interpolated transforms alive now.
    static size_t count();

    // Engine hooks. Before the frame's fixed steps: transforms moved since the last step snap.
    static void BeginFixedSteps();
    // After each fixed step's physics and callbacks: the step's pose becomes the current one.
    static void EndFixedStep();
    // Internal: a transform going away; the entry of a transform (null when not interpolated).
    static void Forget(Transform& t);
    static const struct DrawnPoseEntry* EntryOf(const Transform& t);
};

}  // namespace engine
