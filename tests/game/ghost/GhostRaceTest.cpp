// The ghost in the shipped game: the autopilot finishes level 1, which stores its run; on the
// restart of the same entry a translucent ghost on the "Ghost" layer runs the stored path from
// the first touch, with no collider or body anywhere in it, and the race report says so.
#include <gtest/gtest.h>

#include "../shipped/ShippedGame.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "game/race/GhostRace.h"
#include "game/race/LevelManager.h"
#include "game/runner/PlayerPanelControl.h"
#include "game/runner/PlayerRunner.h"
#include "game/visual/ToonMaterial.h"

namespace {

game::PlayerRunner* Player() {
    return game::PlayerRespawn::Instance ? game::PlayerRespawn::Instance->currentPlayer.Get() : nullptr;
}

TEST(GhostRace, AFinishedLevelRacesItsGhostOnTheRestart) {
    shipped::ShippedGame game(3, true, 0);
    ASSERT_TRUE(game.up());
    game::GhostRace* race = game::GhostRace::Instance.Get();  // this attempt's
    ASSERT_TRUE(race);
    EXPECT_FALSE(race->ghostRan());
    EXPECT_LT(race->bestTimeSeconds(), 0.f);
    ASSERT_TRUE(game.RunUntil([] { return Player() && Player()->isFinished; }, 60 * 90));
    game.Run(2);
    EXPECT_TRUE(race->savedThisAttempt());
    const float best = race->bestTimeSeconds();
    EXPECT_GT(best, 10.f);
    const auto stored = game::GhostRun::Load(0);
    ASSERT_TRUE(stored);
    EXPECT_FLOAT_EQ(stored->timeSeconds, best);
    EXPECT_NEAR(stored->frames.size() * stored->fixedDt, best, 0.1f);

    game::LevelManager::Instance->Restart();
    // The new attempt's race (a new object, perhaps at the old one's address) brings the ghost.
    ASSERT_TRUE(game.RunUntil([] { return game::GhostRace::Instance && game::GhostRace::Instance->ghostRan(); }, 600));
    game::GhostRace* again = game::GhostRace::Instance.Get();
    EXPECT_FALSE(again->savedThisAttempt());
    EXPECT_FLOAT_EQ(again->bestTimeSeconds(), best);
    engine::GameObject* ghost = again->ghost();
    ASSERT_TRUE(ghost);
    const int ghostLayer = engine::LayerMask::NameToLayer("Ghost");
    std::vector<engine::Transform*> all{&ghost->transform()};
    for (size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i]->gameObject()->layer(), ghostLayer) << all[i]->gameObject()->name;
        for (auto& c : all[i]->gameObject()->components()) {
            EXPECT_EQ(dynamic_cast<engine::Collider*>(c.get()), nullptr) << all[i]->gameObject()->name;
            EXPECT_EQ(dynamic_cast<engine::Rigidbody*>(c.get()), nullptr) << all[i]->gameObject()->name;
        }
        for (engine::Transform* t : all[i]->children()) all.push_back(t);
    }
    EXPECT_GT(all.size(), 10u);  // the whole figure
    auto* tint = ghost->GetComponent<game::ToonMaterial>();
    ASSERT_TRUE(tint);
    EXPECT_LT(tint->Color().a, 0.6f);  // translucent

    // It waits at the start for the touch, then runs the stored path on the attempt's clock.
    if (again->attemptSeconds() < 0.0) {
        EXPECT_LT(glm::length(ghost->transform().position() - stored->frames[0].position), 0.05f);
    }
    const engine::Vec3 start = stored->frames[0].position;
    ASSERT_TRUE(game.RunUntil([again] { return again->attemptSeconds() >= 0.0; }, 600));
    game.Run(300);  // five seconds in
    EXPECT_GT(ghost->transform().position().z, start.z + 20.f);
    const game::GhostFrame expected = stored->Sample(again->attemptSeconds());
    EXPECT_LT(glm::length(ghost->transform().position() - expected.position), 0.05f);
    // The player runs the same autopilot race beside it: the ghost did not push or block it.
    EXPECT_GT(Player()->transform().position().z, start.z + 20.f);
}

}  // namespace
