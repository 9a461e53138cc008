#include "game/ui/RegisterGameUi.h"

#include "engine/content/ComponentRegistry.h"
#include "game/camera/CamFolow.h"
#include "game/race/RaceCounter.h"
#include "game/race/StartOffsetForEnd.h"
#include "game/runner/CollidersSizeController.h"
#include "game/runner/CollisionListener.h"
#include "game/runner/SkinSelector.h"
#include "game/ui/UIManager.h"

void RegisterGameUiComponents() {
    auto& r = engine::ComponentRegistry::Get();
    // Screens
    r.Add<game::UIManager>();
    // Race positions and finish area
    r.Add<game::RaceCounter>();
    r.Add<game::StartOffsetForEnd>();
    // Runner presentation
    r.Add<game::CollidersSizeController>();
    r.Add<game::CollisionListener>();
    r.Add<game::SkinSelector>();
    // Camera rig
    r.Add<game::CamFolow>();
}
