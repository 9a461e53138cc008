// Raises the terrain runs beneath it to a floor from its place on: where a track ends, the
// valley it ran above comes up to just under the track's top, so the ground ahead of the
// finish goes on into the landscape instead of stopping at the edge of the last track piece.
// The floor rises over rampLength before the object's z, lies flat for flatLength past it, then
// climbs by climbHeight over climbLength into rolling hills (bumpHeight, Perlin noise of
// bumpScale per unit) that close the view; a corridor along the track is kept clear of
// decoration.
#pragma once
#include "engine/content/SettingsBinder.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace game {

class TerrainFloor : public engine::Component {
    ENGINE_COMPONENT(TerrainFloor)
public:
    float depth = 0.4f;        // the floor's top lies this far below the object
    float rampLength = 120.f;  // along z, before the object, over which the floor rises
    float blend = 3.f;         // width of the rounding where a slope meets the floor
    float flatLength = 60.f;
    float climbLength = 360.f;
    float climbHeight = 30.f;
    float bumpHeight = 8.f;
    float bumpScale = 0.02f;
    float clearWidth = 40.f;    // no decoration within half of this of the object's x ...
    float clearLength = 140.f;  // ... from the ramp's start to this far past the object

    void Bind(engine::SettingsBinder& b) override;

    // The floor in world units: its top y and the z where it is fully up.
    float FloorY() const;
    float FullZ() const;
    // True where a decoration must not stand (world coordinates).
    bool KeepsClear(engine::Vec3 world) const;
};

}  // namespace game
