/*
 * Measures a segment by its end floor piece, giving 0 without one.
 */
#include "game/terrain/ChunkTemplate.h"

#include "engine/core/GameObject.h"

namespace game {

float ChunkTemplate::Length() const {
    engine::GameObject* end = endFloor.Get();
    return end ? end->transform().localPosition().z : 0.f;
}

}  // namespace game
