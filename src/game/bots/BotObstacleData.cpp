/*
 * Measures an obstacle at Start, then answers side and behind tests against one reference point,
 * the pivot or the box centre. The centre is meaningful only after Measure has run.
 */
#include "game/bots/BotObstacleData.h"

#include <vector>

#include "engine/core/GameObject.h"
#include "engine/render/MeshRenderer.h"

namespace game {

void BotObstacleData::Start() { Measure(); }

void BotObstacleData::Measure() {
    id = engine::Guid::NewGuid();
    // The box grows from the pivot, which therefore stays inside it: with the pivot at x 0 and a
    // mesh from 2 to 4, the centre is 2, not 3.
    bounds = engine::Bounds(transform().position(), engine::Vec3(0.f));
    std::vector<engine::MeshRenderer*> renderers;
    GetComponentsInChildren<engine::MeshRenderer>(renderers);
    for (engine::MeshRenderer* r : renderers) {
        if (!r->isActiveAndEnabled() || !r->mesh) continue;
        engine::Bounds b = r->worldBounds();
        bounds.Encapsulate(b.min());
        bounds.Encapsulate(b.max());
    }
}

engine::Vec3 BotObstacleData::Reference() const { return useCenterFromPivot ? transform().position() : bounds.center; }

float BotObstacleData::CalculateAvoidDirection(engine::Vec3 botPosition) const {
    if (Reference().x < botPosition.x) return -1.f;
    return reverseDirection ? -1.f : 1.f;
}

engine::Vec3 BotObstacleData::CalculateAvoidDirectionVector(engine::Vec3 botPosition) const {
    return Reference() - botPosition;
}

bool BotObstacleData::IsObstacleBack(engine::Vec3 botPosition, bool) const { return Reference().z < botPosition.z; }

}  // namespace game
