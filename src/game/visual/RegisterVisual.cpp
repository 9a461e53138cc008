/*
 * Enters component types into the engine's shared ComponentRegistry, one Add call per type. The
 * list is kept by hand: a new component needs both its include and its own line here.
 */
#include "game/visual/RegisterVisual.h"

#include "engine/content/ComponentRegistry.h"
#include "game/visual/AnimationUnSync.h"
#include "game/visual/CurvedMeshRefiner.h"
#include "game/visual/DistanceBasedScaler.h"
#include "game/visual/DynamicLevelDisplacing.h"
#include "game/visual/InvertedDistanceScaler.h"
#include "game/visual/LockGlobalRotation.h"
#include "game/visual/ParticleDirectionController.h"
#include "game/visual/ToonCurvedControl.h"
#include "game/visual/ToonMaterial.h"
#include "game/visual/TweenAnimation.h"
#include "game/visual/movbokgpore.h"

namespace game {

void RegisterVisualComponents() {
    // The reference matters, since entries added to a copy of the registry would be lost on
    // return.
    auto& r = engine::ComponentRegistry::Get();
    r.Add<DistanceBasedScaler>();
    r.Add<InvertedDistanceScaler>();
    r.Add<LockGlobalRotation>();
    r.Add<DynamicLevelDisplacing>();
    r.Add<ToonCurvedControl>();
    r.Add<ToonMaterial>();
    r.Add<ParticleDirectionController>();
    r.Add<AnimationUnSync>();
    r.Add<movbokgpore>();
    r.Add<CurvedMeshRefiner>();
    r.Add<TweenAnimation>();
}

}  // namespace game
