/*
 * Maps each countable kind to its report spelling; the counting itself is inline in the header.
 */
#include "game/track/PickupStats.h"

namespace game {

std::string_view PickupStats::Name(Kind kind) {
    switch (kind) {
        case RingBoost:
            return "RingBoost";
        case PlayerBoost:
            return "PlayerBoost";
        case WindZoneBonus:
            return "WindZoneBonus";
        case LocalTouchImpulse:
            return "LocalTouchImpulse";
        case Coin:
            return "Coin";
        case RocketBonus:
            return "RocketBonus";
        case SpringJumper:
            return "SpringJumper";
        case VehicleController:
            return "VehicleController";
        case BreakWindow:
            return "BreakWindow";
        case DestructableObjects:
            return "DestructableObjects";
        // Count sizes the counter array and is no kind, so it yields an empty name. Without a
        // default label, compilers can warn when a new kind lacks a case.
        case Count:
            break;
    }
    return "";
}

}  // namespace game
