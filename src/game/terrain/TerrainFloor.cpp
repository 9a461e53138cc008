/*
 * Checks the floor's settings as they are bound and answers questions about the floor's place. The
 * answers are worked out from the object's position at each call, so moving the object moves the
 * floor for later callers.
 */
#include "game/terrain/TerrainFloor.h"

#include <cmath>
#include <string>
#include <utility>

#include "engine/core/GameObject.h"

namespace game {

void TerrainFloor::Bind(engine::SettingsBinder& b) {
    b("depth", depth)("rampLength", rampLength)("blend", blend)("flatLength", flatLength)("climbLength", climbLength)(
        "climbHeight", climbHeight)("bumpHeight", bumpHeight)("bumpScale", bumpScale)("clearWidth", clearWidth)(
        "clearLength", clearLength);
    // Lengths and heights that would put an infinite or NaN height into the terrain's mesh.
    const std::pair<const char*, float> lengths[] = {
        {"rampLength", rampLength}, {"blend", blend}, {"flatLength", flatLength}, {"climbLength", climbLength}};
    // Written as a negated comparison because NaN fails every comparison and so is reported too;
    // infinity passes it and is caught by isfinite.
    for (const auto& [name, v] : lengths)
        if (!(v >= 0.f) || !std::isfinite(v)) b.context().Error(std::string(name) + " must be a number, 0 or more");
    const std::pair<const char*, float> numbers[] = {
        {"depth", depth}, {"climbHeight", climbHeight}, {"bumpHeight", bumpHeight}, {"bumpScale", bumpScale}};
    for (const auto& [name, v] : numbers)
        if (!std::isfinite(v)) b.context().Error(std::string(name) + " must be a number");
}

float TerrainFloor::FloorY() const { return transform().position().y - depth; }

float TerrainFloor::FullZ() const { return transform().position().z; }

// Height is ignored and the edges themselves count as outside. With the default sizes and the
// object at x = 0, z = 500, the clear area is x from -20 to 20 and z from 380 to 640.
bool TerrainFloor::KeepsClear(engine::Vec3 world) const {
    const engine::Vec3 p = transform().position();
    return std::fabs(world.x - p.x) < clearWidth * 0.5f && world.z > p.z - rampLength && world.z < p.z + clearLength;
}

}  // namespace game
