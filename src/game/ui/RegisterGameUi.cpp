/*
 * Adds the component types for screens, race positions, runner presentation and camera to the
 * engine's shared component registry. It keeps no state of its own; the function is one pass over
 * a fixed list, grouped by area. A type has to be complete here, so a new entry needs both its
 * header above and an Add line below. GamePause and SettingsScreen, which build their own UI in
 * Awake, are not in this list.
 */
#include "game/ui/RegisterGameUi.h"

#include "engine/content/ComponentRegistry.h"
#include "game/camera/CamFolow.h"
#include "game/camera/CameraFOVControl.h"
#include "game/camera/VcamDeathHold.h"
#include "game/camera/VcamLerpRotation.h"
#include "game/camera/VcamLockedRotation.h"
#include "game/camera/VcamOverlayCameraSync.h"
#include "game/race/FinishAnimatorTrigger.h"
#include "game/race/RaceCounter.h"
#include "game/race/StartOffsetForEnd.h"
#include "game/runner/CollidersSizeController.h"
#include "game/runner/CollisionListener.h"
#include "game/runner/SkinSelector.h"
#include "game/ui/CanvasFadeGroup.h"
#include "game/ui/FlyBarComtroll.h"
#include "game/ui/LightingScreen.h"
#include "game/ui/MainScreen.h"
#include "game/ui/RewardedButton.h"
#include "game/ui/ShowWithText.h"
#include "game/ui/SkullFlyScreen.h"
#include "game/ui/SpeedBarController.h"
#include "game/ui/UIManager.h"
#include "game/ui/UIMoveAnimator.h"
#include "game/ui/UIToTarget.h"
#include "game/ui/VictoryScreen.h"

void RegisterGameUiComponents() {
    // Bound by reference: the entries have to land in the shared registry, and a copy would lose
    // them when the function returns.
    auto& r = engine::ComponentRegistry::Get();
    // Screens
    r.Add<game::UIManager>();
    r.Add<game::MainScreen>();
    r.Add<game::SpeedBarController>();
    r.Add<game::VictoryScreen>();
    r.Add<game::SkullFlyScreen>();
    r.Add<game::LightingScreen>();
    r.Add<game::CanvasFadeGroup>();
    r.Add<game::UIMoveAnimator>();
    r.Add<game::UIToTarget>();
    r.Add<game::FlyBarComtroll>();
    r.Add<game::RewardedButton>();
    r.Add<game::ShowWithText>();
    // Race positions and finish area
    r.Add<game::RaceCounter>();
    r.Add<game::StartOffsetForEnd>();
    r.Add<game::FinishAnimatorTrigger>();
    // Runner presentation
    r.Add<game::CollidersSizeController>();
    r.Add<game::CollisionListener>();
    r.Add<game::SkinSelector>();
    // Camera rig
    r.Add<game::CamFolow>();
    r.Add<game::VcamLockedRotation>();
    r.Add<game::VcamLerpRotation>();
    r.Add<game::VcamDeathHold>();
    r.Add<game::VcamOverlayCameraSync>();
    r.Add<game::CameraFOVControl>();
}
