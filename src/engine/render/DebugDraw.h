// World-space debug lines drawn by the main camera for the frame (collider wireframes on F4).
// Calls are ignored when no renderer draws the frame.
#pragma once
#include <functional>

#include "engine/core/Math.h"

namespace engine {

namespace DebugDraw {

bool Active();
void Line(Vec3 a, Vec3 b, Color color = {0, 1, 0, 1});
void WireBox(Vec3 center, Vec3 halfExtents, Quat rotation, Color color = {0, 1, 0, 1});
void WireSphere(Vec3 center, float radius, Color color = {0, 1, 0, 1});
// Capsule along the rotated +y axis; `height` includes the caps.
void WireCapsule(Vec3 center, float radius, float height, Quat rotation, Color color = {0, 1, 0, 1});

// The physics module's collider listing: called once per drawn frame while collider
// wireframes are on (F4); it calls the functions above.
void SetColliderSource(std::function<void()> source);
bool HasColliderSource();

}  // namespace DebugDraw
}  // namespace engine
