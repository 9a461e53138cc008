#include "game/race/PlayerRespawn.h"

#include <algorithm>
#include <cmath>

#include "engine/camera/CameraBrain.h"
#include "engine/content/Content.h"
#include "engine/core/Engine.h"
#include "engine/core/Random.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/ParticleSystem.h"
#include "engine/tween/Tweens.h"
#include "game/bots/PlayerPathWriter.h"
#include "game/runner/PlayerPanelControl.h"
#include "game/track/MountHelper.h"
#include "game/track/SpringJumper.h"
#include "game/track/ZSocket.h"
#include "game/ui/MainScreen.h"
#include "game/ui/UIManager.h"
#include "game/ui/VictoryScreen.h"

namespace game {

using engine::Vec3;

engine::Ref<PlayerRespawn> PlayerRespawn::Instance;

void PlayerRespawn::Bind(engine::SettingsBinder& b) {
    b("playerTemplate", playerTemplate)("playerPanelControl", playerPanelControl)("botTemplate", botTemplate)(
        "speedBarController", speedBarController)("folowerZPlayer", folowerZPlayer)("_FovControl", _FovControl);
}

void PlayerRespawn::Awake() {
    Instance = this;
    if (engine::GameObject* player = engine::FindWithTag("MainPlayer"))
        currentPlayer = player->GetComponent<PlayerRunner>();
    if (!currentPlayer) engine::Log::Error("PlayerRespawn: no player runner on an object tagged \"MainPlayer\"");
    FollowCurrentPlayer();
    if (!_FovControl) _FovControl = engine::FindObjectOfType<CameraFOVControl>();
    engine::GameObject* cameraObject = engine::FindWithTag("MainVirtualCamera");
    engine::VirtualCamera* camera = cameraObject ? cameraObject->GetComponent<engine::VirtualCamera>() : nullptr;
    if (!camera) engine::Log::Error("PlayerRespawn: no virtual camera on an object tagged \"MainVirtualCamera\"");
    BindCamera(camera);
}

void PlayerRespawn::FollowCurrentPlayer() {
    if (engine::GameObject* follower = folowerZPlayer.Get())
        if (ZSocket* socket = follower->GetComponent<ZSocket>())
            socket->target = currentPlayer ? &currentPlayer->transform() : nullptr;
}

void PlayerRespawn::BindCamera(engine::VirtualCamera* camera) {
    virtualCamera = camera;
    VcamLockedRotation* rot = camera ? camera->GetComponent<VcamLockedRotation>() : nullptr;
    cameraRotation = rot;
    vcamRotationControll = rot;
    if (CameraFOVControl* fov = _FovControl.Get()) fov->curVirtualCamera = camera;
}

void PlayerRespawn::Start() {
    ActiveCharacters.clear();
    for (engine::GameObject* bot : engine::FindGameObjectsWithTag("Bot")) {
        BaseRunner* runner = bot->GetComponent<BaseRunner>();
        if (runner)
            ActiveCharacters.emplace_back(runner);
        else
            engine::Log::Error("PlayerRespawn: object '{}' is tagged \"Bot\" but carries no runner", bot->name);
    }
    if (engine::GameObject* player = engine::FindWithTag("MainPlayer"))
        if (auto* runner = player->GetComponent<PlayerRunner>()) ActiveCharacters.emplace_back(runner);
    SortCharacters();
    if (UIManager* ui = UIManager::Get())
        if (VictoryScreen* victory = ui->GetScreen<VictoryScreen>())
            victory->countPlayer = static_cast<int>(ActiveCharacters.size());
    // The HUD comes from its own template, so nothing in the content can point the gauge at the
    // level's first runner; it gets it here the way every respawned runner does.
    if (SpeedBarController* bar = speedBarController.Get())
        if (PlayerRunner* player = currentPlayer.Get()) bar->ReAssign(player->speedBarPoint.Get());
    PrepareSparePlayers();
}

void PlayerRespawn::PrepareSparePlayers() {
    if (!playerTemplate.get()) return;
    // Waking, a runner's effects take their random streams from the game's. The game's stream is
    // left as it was here, and a spare draws them when it is taken, at the moment a runner would
    // have been made: a seeded race runs as it did when every respawn built its runner.
    const engine::Random saved = engine::Random::Global();
    _sparePlayers.reserve(kSparePlayers);
    for (int i = 0; i < kSparePlayers; ++i) {
        engine::GameObject* made = engine::Instantiate(playerTemplate);
        PlayerRunner* runner = made ? made->GetComponent<PlayerRunner>() : nullptr;
        if (!runner) {
            if (made) engine::Destroy(made);
            break;
        }
        made->SetActive(false);
        // Once now, so that taking it later renews the tree in storage already there.
        engine::Engine::Current().RenewComponents(made);
        _sparePlayers.emplace_back(runner);
    }
    engine::Random::Global() = saved;
}

engine::GameObject* PlayerRespawn::TakeSparePlayer() {
    while (!_sparePlayers.empty()) {
        PlayerRunner* runner = _sparePlayers.back().Get();
        _sparePlayers.pop_back();
        if (!runner || runner->IsDestroying()) continue;
        engine::GameObject* go = runner->gameObject();
        // It updates after everything already there and draws its effects' streams now, as a
        // runner made now would.
        engine::Engine::Current().RenewComponents(go);
        go->ForEachComponentInChildren<engine::ParticleSystem>([](engine::ParticleSystem& p) { p.Reseed(); }, true);
        go->SetActive(true);
        return go;
    }
    return nullptr;
}

void PlayerRespawn::OnDestroy() {
    if (Instance.Get() == this) Instance.Reset();
}

void PlayerRespawn::SortCharacters() {
    // Destroyed runners leave the ranking rather than reading as empty handles.
    std::erase_if(ActiveCharacters, [](const engine::Ref<BaseRunner>& r) { return !r; });
    std::sort(ActiveCharacters.begin(), ActiveCharacters.end(),
              [](const engine::Ref<BaseRunner>& a, const engine::Ref<BaseRunner>& b) {
                  return a->_wayCompleteness > b->_wayCompleteness;
              });
}

void PlayerRespawn::Respawn() {
    // A death during a mount ride ends the ride: the respawn brings an ordinary runner.
    replaceTween.Kill();
    if (!_isRepspawning)
        if (PlayerRunner* dying = currentPlayer.Get()) NoteDeath(dying->transform().position().z);
    StartRoutine(RespawnRoutine());
}

void PlayerRespawn::NoteDeath(float z) {
    _repeatDeaths = playerDeaths > 0 && std::fabs(z - _lastDeathZ) < kSamePlace ? _repeatDeaths + 1 : 0;
    _lastDeathZ = z;
    engine::Log::Debug("player died at z {:.1f} ({} in a row here)", z, _repeatDeaths + 1);
}

engine::Routine PlayerRespawn::RespawnRoutine() {
    if (_isRepspawning) co_return;
    _isRepspawning = true;
    timedReplaceTween.Kill();
    replaceTween.Kill();
    CanReplace = false;
    ++playerDeaths;
    co_await engine::WaitRealSeconds(2.f);

    PlayerRunner* old = nullptr;
    for (auto& r : ActiveCharacters)
        if (r && r->IsMainPlayer) {
            old = dynamic_cast<PlayerRunner*>(r.Get());
            if (old) break;
        }
    if (!old) {
        // Every path that removes the player's runner adds its successor in the same step; a
        // missing one means the level is being torn down.
        _isRepspawning = false;
        co_return;
    }
    std::erase_if(ActiveCharacters, [old](const engine::Ref<BaseRunner>& r) { return r.Get() == old; });
    old->gameObject()->SetTag("Untagged");

    engine::GameObject* made = TakeSparePlayer();
    if (!made) made = engine::Instantiate(playerTemplate);
    PlayerRunner* fresh = made ? made->GetComponent<PlayerRunner>() : nullptr;
    if (!fresh) {
        engine::Log::Error("PlayerRespawn: playerTemplate '{}' gave no player runner", playerTemplate.name);
        _isRepspawning = false;
        co_return;
    }
    currentPlayer = fresh;
    FollowCurrentPlayer();
    if (PlayerPanelControl* panel = playerPanelControl.Get()) {
        panel->_CharacterControl = fresh;
        panel->_isFirstDrag = false;
    }
    fresh->CopyFromAnother(*old);
    fresh->backwardThrows = old->backwardThrows;  // the report counts per player, not per runner
    // The brain films the highest priority: the new runner's camera takes over, in a cut, so the
    // player sees the new runner at once instead of a sweep from where the old one went down.
    if (engine::CameraBrain* brain = engine::CameraBrain::main()) brain->CutOnNextSwitch();
    if (engine::VirtualCamera* oldCam = old->virtCam.Get()) oldCam->priority = 0;
    PlayerPathWriter* oldPath = old->GetComponent<PlayerPathWriter>();
    PlayerPathWriter* newPath = fresh->GetComponent<PlayerPathWriter>();
    if (oldPath) {
        // Checked ground behind the place of death; further behind after each death in a row at
        // the same place. The new recorder ends at the point it came back at.
        int repeats = std::min(_repeatDeaths, kMaxRepeatStepBacks);
        Vec3 at = oldPath->SuitablePosition(6 + kRepeatStepBack * repeats, _lastDeathZ, repeats == 0);
        fresh->transform().SetPosition(at);
        if (engine::Rigidbody* body = fresh->rigidbody.Get()) body->ResetInterpolation();
        if (newPath) newPath->CopyPointsBehind(*oldPath, at);
    }
    if (UIManager* ui = UIManager::Get())
        if (MainScreen* hud = ui->GetScreen<MainScreen>()) hud->ShowTutorial();
    if (SpeedBarController* bar = speedBarController.Get()) bar->ReAssign(fresh->speedBarPoint.Get());
    engine::Destroy(old->gameObject());
    if (SpeedBarController* bar = speedBarController.Get()) bar->Show();
    ActiveCharacters.emplace_back(fresh);
    _isRepspawning = false;

    engine::Ref<PlayerRunner> freshRef(fresh);
    co_await engine::WaitFixedStep();
    if (freshRef) BindCamera(freshRef->virtCam.Get());
}

engine::Routine PlayerRespawn::DestroyAfterRealSeconds(engine::GameObject* go, float seconds) {
    engine::Ref<engine::GameObject> ref(go);
    co_await engine::WaitRealSeconds(seconds);
    if (ref) engine::Destroy(ref.Get());
}

void PlayerRespawn::timedReplaceCharacterWithMount(const engine::TemplateRef& newPlayer, PlayerRunner* oldPlayer,
                                                   Vec3 postion, float time, float offsetAnimMount) {
    timeAnim = offsetAnimMount;
    replacementCharacter(newPlayer, oldPlayer, postion, false);
    replaceTween.Kill();
    timedReplaceTween.Kill();
    CanReplace = false;
    engine::Ref<PlayerRespawn> self(this);
    replaceTween = engine::Tweens::DelayedCall(
        time,
        [self] {
            if (self) self->CanReplace = true;
        },
        true);
    timedReplaceTween = engine::Tweens::DelayedCall(
        0.1f,
        [self] {
            if (!self) return;
            PlayerRunner* mount = self->currentPlayer.Get();
            if (mount) self->replacementCharacter(self->playerTemplate, mount, mount->transform().position(), true);
        },
        true);
    timedReplaceTween.Pause();
}

void PlayerRespawn::FixedUpdate() {
    if (!CanReplace) return;
    PlayerRunner* p = currentPlayer.Get();
    if (!p || p->inAir || p->isFinished) return;
    CanReplace = false;
    timedReplaceTween.Play();
}

PlayerRunner* PlayerRespawn::replacementCharacter(const engine::TemplateRef& newPlayer, PlayerRunner* oldPlayer,
                                                  Vec3 postion, bool outMount) {
    if (!oldPlayer) return nullptr;
    engine::GameObject* made = engine::Instantiate(newPlayer);
    PlayerRunner* fresh = made ? made->GetComponent<PlayerRunner>() : nullptr;
    if (!fresh) {
        engine::Log::Error("PlayerRespawn: template '{}' gave no player runner", newPlayer.name);
        if (made) engine::Destroy(made);
        return nullptr;
    }
    std::erase_if(ActiveCharacters, [oldPlayer](const engine::Ref<BaseRunner>& r) { return r.Get() == oldPlayer; });
    oldPlayer->gameObject()->SetTag("Untagged");
    currentPlayer = fresh;
    FollowCurrentPlayer();
    if (PlayerPanelControl* panel = playerPanelControl.Get()) {
        panel->_CharacterControl = fresh;
        panel->_isFirstDrag = false;
    }
    fresh->CopyFromAnother(*oldPlayer);
    if (engine::VirtualCamera* oldCam = oldPlayer->virtCam.Get()) oldCam->priority = 0;
    if (outMount) {
        MountHelper* mount = oldPlayer->GetComponentInChildren<MountHelper>(true);
        if (mount) mount->disableCharacter();
        oldPlayer->IsMainPlayer = false;
        if (auto* particles = oldPlayer->particlesController.Get()) particles->StopWindParticles();
        fresh->isSetOnGround = false;
        engine::Transform* seat = mount ? mount->socketCharacter.Get() : nullptr;
        Vec3 base = seat ? seat->position() : oldPlayer->transform().position();
        fresh->transform().SetPosition(base + engine::math::kUp * (fresh->distanceModelFromeGround + 2.f));
    }
    if (PlayerPathWriter* oldPath = oldPlayer->GetComponent<PlayerPathWriter>())
        if (PlayerPathWriter* newPath = fresh->GetComponent<PlayerPathWriter>()) newPath->CopyPoints(*oldPath);
    if (SpeedBarController* bar = speedBarController.Get()) bar->ReAssign(fresh->speedBarPoint.Get());
    if (!outMount) {
        if (auto* anim = fresh->playerAnimator.Get()) anim->setPlayIdleAnimation(timeAnim);
        if (PlayerPanelControl* panel = playerPanelControl.Get()) panel->setPausedControl(0.25f);
        fresh->globalAngle = 0.f;
        fresh->isSetOnGround = false;
        fresh->transform().SetPosition(postion + engine::math::kUp * (fresh->distanceModelFromeGround * 2.f));
        engine::VirtualCamera* oldCamera = oldPlayer->virtCam.Get();
        engine::VirtualCamera* newCamera = fresh->virtCam.Get();
        if (oldCamera && newCamera) newCamera->transform().SetLocalPosition(oldCamera->transform().localPosition());
        if (oldCamera) {
            // The old camera stays a moment so the brain can blend away from it.
            engine::Transform& cam = oldCamera->transform();
            for (engine::Transform* k : cam.children()) k->gameObject()->SetActive(false);
            cam.SetParent(nullptr, true);
            StartRoutine(DestroyAfterRealSeconds(cam.gameObject(), 4.f));
        }
        engine::Destroy(oldPlayer->gameObject());
    }
    BindCameraForSwap(fresh->virtCam.Get());
    if (SpeedBarController* bar = speedBarController.Get()) bar->Show();
    ActiveCharacters.emplace_back(fresh);
    fresh->_slowdown = 1.f;
    if (!outMount) {
        fresh->startRun();
        return fresh;
    }
    fresh->isRun = true;
    fresh->inAir = true;
    if (engine::Rigidbody* body = fresh->rigidbody.Get()) {
        body->SetConstraints(body->constraints() | engine::RigidbodyConstraints::FreezeRotation);
        fresh->IgnoreYVelocityClamp = true;
        body->AddForce(engine::math::kUp * (oldPlayer->LastVelocity.z / 10.f + 0.1f),
                       engine::ForceMode::VelocityChange);
    }
    if (auto* anim = fresh->playerAnimator.Get()) anim->SetAirMode(true);
    SpringJumper::StartWaitForFall(*fresh);
    return fresh;
}

void PlayerRespawn::BindCameraForSwap(engine::VirtualCamera* camera) {
    // The swap rebinds only the camera and its rotation lock; the field-of-view control and the
    // rotation control keep theirs (a respawn rebinds all of them).
    virtualCamera = camera;
    cameraRotation = camera ? camera->GetComponent<VcamLockedRotation>() : nullptr;
}

}  // namespace game
