// Race positions over a real race scene: the counter's texts in the HUD and on the bots' labels,
// and the ranking frozen from the moment the player's runner finishes.
#include <gtest/gtest.h>

#include "RaceTestWorld.h"
#include "engine/ui/UiText.h"
#include "game/race/PlayerRespawn.h"
#include "game/race/RaceCounter.h"
#include "game/ui/MainScreen.h"
#include "game/ui/UIManager.h"

using namespace racetest;
using game::PlayerRunner;
using game::RaceCounter;

namespace {

struct PositionRace {
    RaceWorld w;
    PlayerRunner* player = nullptr;
    std::vector<TestRunner*> bots;
    std::vector<engine::UiText*> labels;
    game::MainScreen* hud = nullptr;
    RaceCounter* counter = nullptr;
    game::PlayerRespawn* session = nullptr;

    // Finish marker 200 ahead of the start line, so progress is z / 200.
    explicit PositionRace(int botCount) {
        w.Ground(0.f, -50.f, 400.f);
        w.FinishMarker(200.f);
        GameObject* ui = GameObject::Create("UI");
        ui->AddComponent<game::UIManager>();
        GameObject* hudObject = GameObject::Create("HUD");
        hud = hudObject->AddComponent<game::MainScreen>();
        hud->place = GameObject::Create("Place", &hudObject->transform())->AddComponent<engine::UiText>();
        player = w.Runner<PlayerRunner>({0.f, 1.f, 0.f});
        for (int i = 0; i < botCount; ++i) {
            TestRunner* bot = w.Runner<TestRunner>({3.f * float(i + 1), 1.f, 0.f}, "Bot");
            GameObject* label = GameObject::Create("Label", &bot->transform());
            labels.push_back(label->AddComponent<engine::UiText>());
            bot->raceLabel = label;
            bots.push_back(bot);
        }
        session = GameObject::Create("Session")->AddComponent<game::PlayerRespawn>();
        counter = GameObject::Create("RaceCounter")->AddComponent<RaceCounter>();
        w.Settle();
        // The test runners measure the track the way bots do: from the start line to the marker.
        for (TestRunner* bot : bots) {
            bot->_startPosition = Vec3(0.f);
            bot->_finishPosition = Vec3(0.f, 0.f, 200.f);
            bot->_startDistance = 200.f;
        }
        w.Steps(55);  // past the counter's first second
        EXPECT_TRUE(counter->_initialized);
    }

    // Places a runner at progress `p` (its distance along the track).
    static void At(game::BaseRunner* r, float p) {
        Vec3 pos = r->transform().position();
        r->transform().SetPosition({pos.x, pos.y, 200.f * p});
    }
    // A bot crossing the line: its progress freezes one above what it had, as bots do.
    static void BotFinishes(TestRunner* bot) {
        bot->isFinished = true;
        bot->_wayCompleteness += 1.f;
    }
    void Frames(int n) { w.Steps(n); }
    std::string Place(int i) const { return RaceCounter::ToText(i, 12); }
};

TEST(RaceCounter, PlacesFollowProgressUntilThePlayerFinishesThenStayFrozen) {
    PositionRace race(3);
    ASSERT_EQ(race.session->ActiveCharacters.size(), 4u);
    PositionRace::At(race.bots[0], 0.6f);
    PositionRace::At(race.player, 0.4f);
    PositionRace::At(race.bots[1], 0.3f);
    PositionRace::At(race.bots[2], 0.1f);
    race.Frames(3);
    EXPECT_EQ(race.hud->_position, race.Place(1));
    EXPECT_EQ(race.labels[0]->text(), race.Place(0));
    EXPECT_EQ(race.labels[1]->text(), race.Place(2));
    EXPECT_EQ(race.labels[2]->text(), race.Place(3));

    // Still running: a bot passing the player moves it down a place.
    PositionRace::At(race.bots[1], 0.45f);
    race.Frames(3);
    EXPECT_EQ(race.hud->_position, race.Place(2));

    // The player crosses the line third; afterwards both bots behind pass it.
    race.player->StopOnFinish();
    ASSERT_TRUE(race.player->isFinished);
    race.Frames(1);
    PositionRace::At(race.bots[1], 0.9f);
    PositionRace::At(race.bots[2], 0.8f);
    race.Frames(20);
    EXPECT_GT(race.bots[2]->_wayCompleteness, race.player->_wayCompleteness);
    EXPECT_EQ(race.hud->_position, race.Place(2)) << "the player's place froze at its finish";
    EXPECT_EQ(race.labels[1]->text(), race.Place(1)) << "the bots' labels keep the frozen order";
    EXPECT_EQ(race.labels[2]->text(), race.Place(3));
    EXPECT_EQ(race.session->ActiveCharacters[2].Get(), race.player);
}

TEST(RaceCounter, BotsThatFinishedFirstRankAheadOfAPlayerWithMoreProgress) {
    PositionRace race(3);
    PositionRace::At(race.bots[0], 0.55f);
    PositionRace::At(race.bots[1], 0.5f);
    PositionRace::At(race.bots[2], 0.2f);
    race.Frames(2);
    PositionRace::BotFinishes(race.bots[0]);
    PositionRace::BotFinishes(race.bots[1]);
    // The player is further along than either bot was when it finished.
    PositionRace::At(race.player, 0.95f);
    race.Frames(2);
    race.player->StopOnFinish();
    race.Frames(10);
    EXPECT_EQ(race.hud->_position, race.Place(2)) << "two finished bots place the player third";
    EXPECT_EQ(race.labels[2]->text(), race.Place(3));
}

TEST(RaceCounter, FinishedPlayersPlaceHoldsWhenABotAheadDiesAndItsReplacementIsSortedIn) {
    PositionRace race(3);
    PositionRace::At(race.bots[0], 0.7f);
    PositionRace::At(race.bots[1], 0.6f);
    PositionRace::At(race.bots[2], 0.2f);
    PositionRace::At(race.player, 0.5f);
    race.Frames(3);
    race.player->StopOnFinish();
    race.Frames(2);
    ASSERT_EQ(race.hud->_position, race.Place(2));
    // A bot ahead dies: it leaves the ranking (as a dead bot does)...
    auto& list = race.session->ActiveCharacters;
    std::erase_if(list, [&](const engine::Ref<game::BaseRunner>& r) { return r.Get() == race.bots[0]; });
    race.Frames(3);
    EXPECT_EQ(race.hud->_position, race.Place(2)) << "a death ahead does not move the finished player up";
    // ...and its replacement joins far behind and the list is sorted again (as a bot respawn does).
    TestRunner* fresh = race.w.Runner<TestRunner>({9.f, 1.f, 10.f}, "Bot");
    fresh->_startPosition = Vec3(0.f);
    fresh->_finishPosition = Vec3(0.f, 0.f, 200.f);
    fresh->_startDistance = 200.f;
    list.emplace_back(fresh);
    race.session->SortCharacters();
    race.Frames(3);
    EXPECT_EQ(race.hud->_position, race.Place(2)) << "nor does a replacement sorted in";
    EXPECT_EQ(race.labels[1]->text(), race.Place(1)) << "the bots keep their labels of the finish";
}

}  // namespace
