// The bodies of the track's breakables and props: a pile's parts, a window's shards, a prop
// waiting to be knocked away. Waiting, they are scenery: the body is out of the simulation and
// its colliders stand where they are, so a resting part costs the step nothing (no contacts with
// the ground or its neighbours, no trigger pairs with the zones it stands in) however long the
// race. Let go, they fly; the ones that clear the track's edge or drop into a gap would fall for
// ever, a simulated body every fixed step for the rest of the race, so a part that has fallen
// kFallOutDepth below where it was let go is switched off. Nothing of a level lies that far under
// its track.
#pragma once
#include <vector>

#include "engine/core/Object.h"
#include "engine/physics/Rigidbody.h"

namespace game::loose_parts {

inline constexpr float kFallOutDepth = 50.f;

// Takes the body out of the simulation; its colliders stay as scenery.
void Hold(engine::Rigidbody* body);
// Puts it back as a free body, ready for an impulse.
void LetGo(engine::Rigidbody* body);
// Whether a body held by Hold is still waiting (not yet let go).
bool IsHeld(const engine::Rigidbody* body);

// Switches off (deactivates the object of) every part below `floorY`. True while some part is
// still moving: a watch over the parts goes on until they have all settled or gone.
bool SwitchOffFallen(const std::vector<engine::Ref<engine::Rigidbody>>& parts, float floorY);

}  // namespace game::loose_parts
