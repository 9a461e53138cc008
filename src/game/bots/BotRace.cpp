#include "game/bots/BotRace.h"

#include <algorithm>

#include "game/bots/PlayerPathWriter.h"
#include "game/race/PlayerRespawn.h"
#include "game/runner/PlayerRunner.h"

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
    // The kick animation joins with the runner presentation.
    (void)isRight;
}

void BotRace::EmitDamage(bool isRight) {
    // The damage burst joins with the runner presentation.
    (void)isRight;
}

void BotRace::FlySkull(bool isRight) {
    // Until the flying-skull overlay exists the counter goes up at once.
    (void)isRight;
    if (PlayerRunner* p = Player()) p->addPunchBoy();
}

}  // namespace game
