/*
 * Fills the component registry with the types that content can name. There are two entry points,
 * one inside the other: RegisterAllComponents adds the engine modules and the SDK's UI, then calls
 * RegisterGameComponents. The latter adds some game types directly and leaves the rest to the
 * register functions of the terrain, visual, awareness, UI, bot and track modules.
 */
#include "game/RegisterGame.h"

#include "engine/anim/RegisterAnim.h"
#include "engine/audio/RegisterAudio.h"
#include "engine/camera/RegisterCamera.h"
#include "engine/content/ComponentRegistry.h"
#include "engine/physics/Physics.h"
#include "engine/render/RegisterRender.h"
#include "engine/ui/RegisterUi.h"
#include "game/audio/RaceAudio.h"
#include "game/bots/PlayerPathWriter.h"
#include "game/bots/RegisterAwareness.h"
#include "game/bots/RegisterBots.h"
#include "game/camera/VcamLockedRotation.h"
#include "game/race/Finish.h"
#include "game/race/GhostRace.h"
#include "game/race/LevelManager.h"
#include "game/race/PlayerRespawn.h"
#include "game/race/RaceAutopilot.h"
#include "game/race/RaceGravity.h"
#include "game/race/levelManInSceneManager.h"
#include "game/runner/PlayerAnimator.h"
#include "game/runner/PlayerCharModel.h"
#include "game/runner/PlayerPanelControl.h"
#include "game/runner/PlayerPanelTouchArea.h"
#include "game/runner/PlayerParticlesController.h"
#include "game/runner/PlayerRunner.h"
#include "game/runner/StopParticlesRoll.h"
#include "game/terrain/RegisterTerrain.h"
#include "game/track/RegisterTrack.h"
#include "game/ui/DurationIndicatorsScreen.h"
#include "game/ui/DurationProgressBar.h"
#include "game/ui/GamePause.h"
#include "game/ui/MainScreen.h"
#include "game/ui/RegisterGameUi.h"
#include "game/ui/SettingsScreen.h"
#include "game/ui/SpeedBarController.h"
#include "game/ui/UIManager.h"
#include "game/visual/RegisterVisual.h"
#include "sdk/ui/RegisterSdkUi.h"

// Called alone, this covers the game's types plus physics and audio, but not the engine's
// rendering, animation, UI or camera types, nor the SDK's UI. Content that uses those needs
// RegisterAllComponents. A new game component belongs either in this list or in the list of its
// own module.
void RegisterGameComponents() {
    auto& r = engine::ComponentRegistry::Get();
    // The game's content is built on physics bodies and colliders; registering them again is harmless.
    engine::RegisterPhysicsComponents();
    // RegisterAllComponents has no audio call of its own, so removing this line would drop the
    // audio types from both entry points.
    engine::RegisterAudioComponents();  // the main camera's listener
    // Race flow
    r.Add<game::LevelManager>();
    r.Add<game::RaceAudio>();
    r.Add<game::SettingsScreen>();
    r.Add<game::GamePause>();
    r.Add<game::GhostRace>();
    r.Add<game::levelManInSceneManager>();
    r.Add<game::PlayerRespawn>();
    r.Add<game::Finish>();
    r.Add<game::RaceAutopilot>();
    r.Add<game::RaceGravity>();
    // Runners
    r.Add<game::PlayerRunner>();
    r.Add<game::PlayerPanelControl>();
    r.Add<game::PlayerPanelTouchArea>();
    r.Add<game::PlayerAnimator>();
    r.Add<game::PlayerParticlesController>();
    r.Add<game::PlayerCharModel>();
    r.Add<game::StopParticlesRoll>();
    r.Add<game::PlayerPathWriter>();
    // Screens and camera
    r.Add<game::UIManager>();
    r.Add<game::MainScreen>();
    r.Add<game::SpeedBarController>();
    r.Add<game::DurationIndicatorsScreen>();
    r.Add<game::DurationProgressBar>();
    r.Add<game::VcamLockedRotation>();
    // World around the track
    game::RegisterTerrainComponents();
    game::RegisterVisualComponents();
    game::RegisterAwarenessComponents();
    // The presentation, the bots and the track keep their own lists.
    RegisterGameUiComponents();
    game::RegisterBotComponents();
    game::RegisterTrackComponents();
}

// Physics is registered here and once more inside RegisterGameComponents, which therefore also
// works when called by itself.
void RegisterAllComponents() {
    engine::RegisterPhysicsComponents();
    engine::RegisterRenderComponents();
    engine::RegisterAnimComponents();
    engine::RegisterUiComponents();
    engine::RegisterCameraComponents();
    RegisterSdkUiComponents();
    RegisterGameComponents();
}
