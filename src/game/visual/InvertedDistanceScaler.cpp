/*
 * Scales an object by how far its gap to the player has grown. Start looks for a bot among the
 * parents when none is bound and launches Init, which waits briefly and then stores the starting
 * distance in _step. While _step is 0, FixedUpdate returns early. Afterwards each step subtracts
 * _step from the gap along z, and ScaleAt turns the excess into the scale to approach.
 */
#include "game/visual/InvertedDistanceScaler.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/time/Time.h"
#include "game/bots/BotRunner.h"
#include "game/race/PlayerRespawn.h"
#include "game/runner/PlayerRunner.h"

namespace game {

void InvertedDistanceScaler::Bind(engine::SettingsBinder& b) {
    b("distanceTarget", distanceTarget)("maxDistance", maxDistance)("maxScale", maxScale)("minScale", minScale)(
        "_botRunner", _botRunner);
}

void InvertedDistanceScaler::Start() {
    if (!_botRunner) _botRunner = engine::Ref<BotRunner>(GetComponentInParent<BotRunner>());
    StartRoutine(Init());
}

engine::Routine InvertedDistanceScaler::Init() {
    co_await engine::WaitSeconds(0.1f);
    PlayerRespawn* session = PlayerRespawn::Instance.Get();
    PlayerRunner* player = session ? session->currentPlayer.Get() : nullptr;
    // With no player at this point _step is left as it was, so at its initial 0 the scaling stays
    // off.
    if (!player) co_return;
    distanceTarget = engine::Ref<engine::Transform>(&player->transform());
    _step = glm::distance(transform().position(), player->transform().position());
}

float InvertedDistanceScaler::ScaleAt(float d) const {
    // A zero range would divide by zero: then any distance beyond the start counts as the whole range.
    float a = maxDistance > 0.f ? std::clamp(d, 0.f, maxDistance) / maxDistance : (d > 0.f ? 1.f : 0.f);
    // With the default limits, d = 50 gives a = 0.5 and a scale of 1.5; a negative d gives
    // minScale.
    return std::max(minScale, minScale + (maxScale - minScale) * std::clamp(a, 0.f, 1.f));
}

void InvertedDistanceScaler::FixedUpdate() {
    BotRunner* bot = _botRunner.Get();
    if ((bot && bot->isDead) || _step == 0.f) return;
    // With both limits equal, ScaleAt returns minScale at any distance; maxScale is not restored
    // here afterwards.
    if (bot && bot->isFinished) maxScale = minScale;
    PlayerRespawn* session = PlayerRespawn::Instance.Get();
    // Fetched again on each step so that the target follows a change of currentPlayer.
    if (PlayerRunner* player = session ? session->currentPlayer.Get() : nullptr)
        distanceTarget = engine::Ref<engine::Transform>(&player->transform());
    engine::Transform* target = distanceTarget.Get();
    if (!target) return;
    float d = std::fabs(transform().position().z - target->position().z) - _step;
    float s = ScaleAt(d);
    engine::Vec3 current = transform().localScale();
    float blend = std::clamp(100.f * engine::Time::fixedDeltaTime(), 0.f, 1.f);
    transform().SetLocalScale(current + (engine::Vec3(s) - current) * blend);
}

}  // namespace game
