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

namespace {
// The return point costs a few ground probes; it only changes with the recorded path or the death,
// so it is worked out once for each of them rather than for every bot in every step.
struct ReturnPointCache {
    engine::Guid runner;
    const PlayerPathWriter* path = nullptr;
    size_t points = 0;
    bool dead = false;
    int deaths = -1;
    engine::Vec3 at{0.f};
};

engine::Vec3 ReturnPoint(const PlayerRunner& player, const PlayerPathWriter& path) {
    static ReturnPointCache cache;
    const PlayerRespawn* s = Session();
    const int deaths = s ? s->playerDeaths : 0;
    if (cache.runner == player.Id && cache.path == &path && cache.points == path.points.size() &&
        cache.dead == player.isDead && cache.deaths == deaths)
        return cache.at;
    cache = {player.Id, &path, path.points.size(), player.isDead, deaths, path.lastSuitablePosition()};
    // A dead runner comes back where the session puts it: further behind after deaths in a row at
    // one place, never ahead of the death.
    if (player.isDead && s) {
        const int repeats = std::min(s->_repeatDeaths, PlayerRespawn::kMaxRepeatStepBacks);
        cache.at = path.SuitablePosition(6 + PlayerRespawn::kRepeatStepBack * repeats, s->_lastDeathZ, repeats == 0);
    }
    return cache.at;
}
}  // namespace

bool BotRace::MarkOfPlayer(PlayerMark& mark) {
    PlayerRunner* p = Player();
    if (!p) return false;
    mark.at = p->transform().position();
    mark.out = false;
    if (p->isFinished) return true;
    if (p->resurrected && !p->isRun && !p->isDead) {
        // Back on the track at its return point, waiting for the touch that starts it.
        mark.out = true;
        return true;
    }
    const PlayerPathWriter* path = p->GetComponent<PlayerPathWriter>();
    if (!path || path->points.empty() || !p->isRun) return true;
    if (!p->isDead && !OffTrack(*p)) return true;
    mark.out = true;
    mark.at = ReturnPoint(*p, *path);
    return true;
}

bool BotRace::OffTrack(const PlayerRunner& p, engine::Vec3* lastOnTrack) {
    if (!p.isRun || !p.inAir) return false;
    const PlayerPathWriter* path = p.GetComponent<PlayerPathWriter>();
    if (!path || path->points.empty()) return false;
    const engine::Vec3 last = path->GetPosition(0);
    if (last.y - p.transform().position().y <= kOffTrackDepth) return false;
    if (lastOnTrack) *lastOnTrack = last;
    return true;
}

float BotRace::PaceShare(float lead, float hold) {
    PlayerMark mark;
    if (!(hold > 0.f) || !MarkOfPlayer(mark) || !mark.out) return 1.f;
    return engine::math::Clamp01((hold - lead) / (0.5f * hold));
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
