#include "game/bots/BotRace.h"

#include <algorithm>

#include "engine/core/DrawnPose.h"
#include "game/audio/GameSounds.h"
#include "game/bots/PlayerPathWriter.h"
#include "game/race/PlayerRespawn.h"
#include "game/runner/PlayerRunner.h"
#include "game/ui/MainScreen.h"
#include "game/ui/SkullFlyScreen.h"
#include "game/ui/UIManager.h"

namespace game {

namespace {
PlayerRespawn* Session() { return PlayerRespawn::Instance.Get(); }
}  // namespace

PlayerRunner* BotRace::Player() {
    PlayerRespawn* s = Session();
    return s ? s->currentPlayer.Get() : nullptr;
}

PlayerPathWriter* BotRace::PlayerPath() {
    PlayerRunner* p = Player();
    return p ? p->GetComponent<PlayerPathWriter>() : nullptr;
}

const std::vector<engine::Ref<BaseRunner>>* BotRace::Runners() {
    PlayerRespawn* s = Session();
    return s ? &s->ActiveCharacters : nullptr;
}

void BotRace::AddRunner(BaseRunner* runner) {
    if (PlayerRespawn* s = Session(); s && runner) s->ActiveCharacters.emplace_back(runner);
}

void BotRace::RemoveRunner(BaseRunner* runner) {
    if (PlayerRespawn* s = Session())
        std::erase_if(s->ActiveCharacters, [runner](const engine::Ref<BaseRunner>& r) { return r.Get() == runner; });
}

void BotRace::SortRunners() {
    if (PlayerRespawn* s = Session()) s->SortCharacters();
}

const engine::TemplateRef* BotRace::BotTemplate() {
    PlayerRespawn* s = Session();
    return s ? &s->botTemplate : nullptr;
}

void BotRace::ShakeCamera() {
    if (PlayerRespawn* s = Session())
        if (VcamLockedRotation* rot = s->cameraRotation.Get()) rot->Shake();
}

void BotRace::PlayKick(bool isRight) {
    if (PlayerRunner* p = Player()) {
        if (PlayerAnimator* a = p->playerAnimator.Get()) a->KickAnimation(isRight);
        GameSounds::PlayOn(Sfx::Kick, p->transform());
    }
}

void BotRace::EmitDamage(bool isRight) {
    if (PlayerRunner* p = Player())
        if (PlayerParticlesController* particles = p->particlesController.Get()) particles->EmitDamage(isRight);
}

void BotRace::FlySkull(bool isRight) {
    PlayerRunner* p = Player();
    if (!p) return;
    UIManager* ui = UIManager::Get();
    MainScreen* hud = ui ? ui->GetScreen<MainScreen>() : nullptr;
    SkullFlyScreen* skulls = ui ? ui->GetScreen<SkullFlyScreen>() : nullptr;
    if (!skulls) {
        // A scene without the overlay still counts the knock-down.
        if (hud) hud->AddPunchBoy();
        return;
    }
    PlayerParticlesController* particles = p->particlesController.Get();
    // The skull starts where the player is drawn this frame (between fixed steps), not a step ahead.
    engine::Vec3 from =
        particles ? particles->GetDamageEmiterPosition(isRight) : engine::DrawnPose::Position(p->transform());
    // The HUD's counter, not the runner's: the runner may be replaced while the skull flies.
    engine::Ref<MainScreen> counter(hud);
    skulls->SpawnSkull(from, [counter] {
        if (MainScreen* m = counter.Get()) m->AddPunchBoy();
    });
}

}  // namespace game
