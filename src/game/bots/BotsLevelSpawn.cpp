#include "game/bots/BotsLevelSpawn.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/content/SettingsBinder.h"
#include "engine/core/Engine.h"
#include "engine/physics/Rigidbody.h"
#include "game/bots/BotPool.h"
#include "game/bots/BotRunner.h"
#include "game/bots/SpawnLayout.h"
#include "game/runner/PlayerRunner.h"
#include "game/ui/Utilities.h"

namespace game {

using engine::Vec3;

void BotsLevelSpawn::Bind(engine::SettingsBinder& b) {
    // Each bot is a whole runner with a rig and a ragdoll: the field is capped where a phone
    // still runs the race, and the grid needs at least one bot per row.
    b("botCount", botCount)
        .Range(0, 64)("maxSpeedDiff", maxSpeedDiff)("speedDiffIncrease", speedDiffIncrease)(
            "canBotsRespawn", canBotsRespawn)("botsTutorialArrow", botsTutorialArrow)("horizontalCount",
                                                                                      horizontalCount)
        .Range(1, 64)("verticalCount", verticalCount)("offset", offset)("positionOffset", positionOffset)(
            "rowStagger", rowStagger)("paceSpread", paceSpread)
        .Range(0, 1);
}

void BotsLevelSpawn::Awake() { Spawn(); }

void BotsLevelSpawn::Spawn() {
    placedBots = 0;
    engine::GameObject* playerObject = engine::FindWithTag("MainPlayer");
    PlayerRunner* player = playerObject ? playerObject->GetComponent<PlayerRunner>() : nullptr;
    if (!player) {
        engine::Log::Error("BotsLevelSpawn: no player runner tagged \"MainPlayer\"; the bots stay where they are");
        return;
    }
    if (horizontalCount < 1) {
        engine::Log::Error("BotsLevelSpawn: horizontalCount must be at least 1 (is {})", horizontalCount);
        return;
    }
    std::vector<Vec3> places;
    places.reserve(static_cast<size_t>(std::max(0, horizontalCount * std::max(verticalCount, 1))));
    SpawnLayout::CalculatePlaces(botCount, horizontalCount, offset, places);
    const Vec3 origin = player->transform().position() + positionOffset;
    for (Vec3& p : places) {
        int row = offset != 0.f ? static_cast<int>(std::lround(-p.z / offset)) : 0;
        if (row % 2 == 1) p.x += rowStagger;
        p += origin;
    }

    std::vector<float> factors;
    SpawnLayout::CalculateSpeedFactors(places.size(), horizontalCount, maxSpeedDiff, speedDiffIncrease, factors);
    SpawnLayout::Shuffle(factors, Utilities::rng());
    // Drawn after the shuffle, and only with a spread, so a level without one lays out the same
    // grid from the same seed as before. A factor never goes below a standstill.
    racePace = paceSpread > 0.f ? Utilities::rng().NextFloat(-paceSpread, paceSpread) : 0.f;
    for (float& f : factors) f = std::max(0.f, f + racePace);

    std::vector<BotRunner*> bots = engine::FindObjectsOfType<BotRunner>(true);
    // The pool's kept bots are no runners of the level.
    if (BotPool* pool = BotPool::Find()) std::erase_if(bots, [pool](const BotRunner* b) { return pool->Holds(b); });
    // A level with fewer bots than places lays out the bots it has rather than reading past them.
    const size_t n = std::min(places.size(), bots.size());
    if (bots.size() < places.size())
        engine::Log::Warning("BotsLevelSpawn: {} places but only {} bots in the scene", places.size(), bots.size());
    for (size_t k = 0; k < n; ++k) {
        BotRunner* bot = bots[k];
        bot->transform().SetPosition(places[k]);
        if (engine::Rigidbody* body = bot->rigidbody.Get()) body->ResetInterpolation();  // drawn at its place at once
        bot->botSpeedDifference = factors[k];
        bot->gameObject()->SetActive(true);
        bot->canRespawn = canBotsRespawn;
        if (botsTutorialArrow)
            if (engine::GameObject* arrow = bot->hitArrow.Get()) arrow->SetActive(true);
    }
    placedBots = static_cast<int>(n);
    // Two spares for every bot placed and two more: a field that dies together is replaced at
    // once when the player is near, and a bot put down before the piece that killed it can die
    // again while the first bodies still lie on the track. Every body on the ground holds a bot
    // until it is gone, so a field of n can need about 2n at once; fewer spares would build bots
    // from the template while the field races.
    if (canBotsRespawn && n > 0) BotPool::Get().Prewarm(static_cast<int>(kSparesPerBot * n + kExtraSpares));
}

}  // namespace game
