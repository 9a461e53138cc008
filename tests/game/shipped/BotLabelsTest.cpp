// Every running bot in the player's view carries its place label from the moment the places exist
// (a second into the level), through respawns, ghost mode and the player's own death and
// respawn, until the player finishes.
#include <gtest/gtest.h>

#include <cstdio>

#include "ShippedGame.h"
#include "engine/render/Camera.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/UiText.h"
#include "game/bots/BotRunner.h"
#include "game/race/RaceCounter.h"
#include "game/runner/PlayerRunner.h"

namespace {

using shipped::ShippedGame;

TEST(BotLabels, EveryRunningBotInViewShowsItsPlace) {
    for (uint64_t seed : {1u, 2u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        ShippedGame game(seed);
        ASSERT_TRUE(game.up());
        ASSERT_TRUE(game.RunUntil([] { return ShippedGame::Player()->isRun; }, 120));
        int seen = 0, unlabelled = 0;
        // Seed 1 runs on into the next level's start; seed 2 falls and is replaced.
        const int frames = seed == 1 ? 60 * 30 : 60 * 15;
        for (int frame = 0; frame < frames; ++frame) {
            if (seed == 2 && frame == 150) {
                // Off the side of the track: the player dies and is replaced while the field runs.
                game::PlayerRunner* p = ShippedGame::Player();
                p->transform().SetPosition(p->transform().position() + engine::Vec3(40.f, 0.f, 0.f));
            }
            game.Frame();
            engine::Camera* cam = engine::Camera::main();
            game::PlayerRunner* player = ShippedGame::Player();
            auto* counter = engine::FindObjectOfType<game::RaceCounter>();
            // The places exist a second into the level; until then the labels are hidden.
            if (!cam || !player || player->isFinished || !counter || !counter->_initialized) continue;
            const float w = static_cast<float>(cam->pixelWidth()), h = static_cast<float>(cam->pixelHeight());
            for (game::BotRunner* bot : engine::FindObjectsOfType<game::BotRunner>()) {
                if (bot->isDead || !bot->isRun || bot->isFinished) continue;
                engine::Vec3 s = cam->WorldToScreenPoint(bot->transform().position());
                if (s.z <= 0.5f || s.x < 0.f || s.x > w || s.y < 0.f || s.y > h) continue;
                ++seen;
                engine::GameObject* label = bot->raceLabel.Get();
                auto* text = label ? label->GetComponentInChildren<engine::UiText>(true) : nullptr;
                auto* group = label ? label->GetComponent<engine::CanvasGroup>() : nullptr;
                const bool shown = label && label->activeInHierarchy() && label->transform().lossyScale().y > 0.f &&
                                   group && group->alpha > 0.f && text && !text->text().empty();
                if (!shown) {
                    if (++unlabelled <= 8)
                        std::printf("frame %d %s: active %d scale %.4f alpha %.2f text '%s' depth %.1f ghost %d\n",
                                    frame, bot->gameObject()->name.c_str(), label ? label->activeInHierarchy() : -1,
                                    label ? label->transform().lossyScale().y : -1.f, group ? group->alpha : -1.f,
                                    text ? text->text().c_str() : "<none>", s.z, bot->_ghostMode);
                }
            }
        }
        EXPECT_GT(seen, 100);
        EXPECT_EQ(unlabelled, 0) << "of " << seen << " bot frames in view";
    }
}

}  // namespace
