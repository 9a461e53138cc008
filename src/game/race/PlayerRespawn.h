// The race session of one level: finds the player's runner and the bots, keeps the ranking
// list, holds the references other parts of the race share (speed bar, race camera), and
// replaces the player's runner after a death.
#pragma once
#include <vector>

#include "engine/camera/VirtualCamera.h"
#include "engine/content/SettingsBinder.h"
#include "engine/core/Component.h"
#include "engine/routine/Routine.h"
#include "engine/tween/Tween.h"
#include "game/camera/CameraFOVControl.h"
#include "game/camera/VcamLockedRotation.h"
#include "game/runner/BaseRunner.h"
#include "game/runner/PlayerRunner.h"
#include "game/ui/SpeedBarController.h"

namespace game {

class PlayerPanelControl;

class PlayerRespawn : public engine::Component {
    ENGINE_COMPONENT(PlayerRespawn)
public:
    using Vec3 = engine::Vec3;
    static engine::Ref<PlayerRespawn> Instance;

    engine::TemplateRef playerTemplate;
    engine::Ref<PlayerPanelControl> playerPanelControl;
    engine::Ref<PlayerRunner> currentPlayer;
    engine::TemplateRef botTemplate;
    engine::Ref<SpeedBarController> speedBarController;
    // The live race camera (first the one tagged "MainVirtualCamera"), following currentPlayer.
    engine::Ref<engine::VirtualCamera> virtualCamera;
    engine::Ref<VcamLockedRotation> cameraRotation;
    engine::Ref<VcamLockedRotation> vcamRotationControll;
    // Drives the race camera's field of view in boosts; the scene's one when content names none.
    engine::Ref<CameraFOVControl> _FovControl;
    engine::Ref<engine::GameObject> folowerZPlayer;
    std::vector<engine::Ref<BaseRunner>> ActiveCharacters;
    bool CanReplace = false;
    // The timer that ends a mount ride, and the prepared (paused) swap back to foot.
    engine::Tween replaceTween;
    engine::Tween timedReplaceTween;
    float timeAnim = 0.f;
    bool _isRepspawning = false;
    // Player runners that died this level (each one replaced by a respawn); read by the race report.
    int playerDeaths = 0;
    // Deaths in a row near the same place (0 for the first one there): each one brings the next
    // runner back kRepeatStepBack recorded points further behind, for a longer run-up.
    int _repeatDeaths = 0;
    float _lastDeathZ = 0.f;
    static constexpr float kSamePlace = 60.f;
    static constexpr long kRepeatStepBack = 2;
    static constexpr int kMaxRepeatStepBacks = 5;

    // Player runners built from playerTemplate while the level loads, waiting switched off for
    // the respawns: a respawn takes one instead of building the runner (its model, rig, ragdoll,
    // effects and camera) in the race. Two cover the deaths of nearly every race; a respawn
    // after they are used builds its runner as before.
    static constexpr int kSparePlayers = 2;
    size_t sparePlayerCount() const { return _sparePlayers.size(); }

    void Respawn();
    // Puts the player on the mount runner `newPlayer` at `postion` for `time` real seconds; the
    // swap back waits until the mount is on the ground once the time is up.
    void timedReplaceCharacterWithMount(const engine::TemplateRef& newPlayer, PlayerRunner* oldPlayer, Vec3 postion,
                                        float time, float offsetAnimMount);
    // Swaps the player's runner for an instance of `newPlayer`; outMount false mounts, true
    // dismounts. Returns the new runner (null when the template gives none).
    PlayerRunner* replacementCharacter(const engine::TemplateRef& newPlayer, PlayerRunner* oldPlayer, Vec3 postion,
                                       bool outMount);
    void SortCharacters();

    void Bind(engine::SettingsBinder& b) override;
    void Awake() override;
    void Start() override;
    void FixedUpdate() override;
    void OnDestroy() override;

private:
    engine::Routine RespawnRoutine();
    void BindCamera(engine::VirtualCamera* camera);
    void BindCameraForSwap(engine::VirtualCamera* camera);
    engine::Routine DestroyAfterRealSeconds(engine::GameObject* go, float seconds);
    // Points the z-follower on folowerZPlayer at currentPlayer.
    void FollowCurrentPlayer();
    void NoteDeath(float z);
    void PrepareSparePlayers();
    // A kept runner switched on as one made now would be, or null when none is left.
    engine::GameObject* TakeSparePlayer();
    std::vector<engine::Ref<PlayerRunner>> _sparePlayers;
};

}  // namespace game
