// The level designer's operations: the random activation of segment objects and the rails laid
// between a crossing's pivots.
#include <gtest/gtest.h>

#include "TrackTestWorld.h"
#include "game/track/LevelInteractObjManager.h"
#include "game/track/RailwaysStation.h"

using namespace tracktest;

namespace {

// Builds small levels in memory, runs one design operation on each and checks the scene it leaves.
// The first test fills two 200-long chunks with four objects of each of four kinds, sets a count
// per kind and checks what ActivateRandomObjects switches on. The second gives RailwaysStation its
// pivots, tunnel and rail template and checks where GenerateRailway puts them. Both operations
// work from fields on their component, so these are filled before the call, and the results are
// read straight after it, without stepping the world.
TEST(LevelInteractObjManager, ActivatesTheCountsPerKindRocketsAndDinosOnlyInTheFirstHalf) {
    TrackWorld w;
    Random::Seed(11);
    GameObject* level = GameObject::Create("Level");
    auto* manager = level->AddComponent<game::LevelInteractObjManager>();
    std::vector<GameObject*> all;
    for (int c = 0; c < 2; ++c) {
        GameObject* chunkObject = GameObject::Create("Chunk", &level->transform());
        chunkObject->transform().SetPosition({0.f, 0.f, 200.f * c});
        auto* chunk = chunkObject->AddComponent<game::ChunkTemplate>();
        GameObject* end = GameObject::Create("End", &chunkObject->transform());
        end->transform().SetLocalPosition({0.f, 0.f, 200.f});
        chunk->endFloor = end;
        for (int i = 0; i < 4; ++i) {
            auto make = [&](const char* name) {
                GameObject* o = GameObject::Create(name, &chunkObject->transform());
                // World z is 20, 65, 110 and 155 in the first chunk and 220 to 355 in the second,
                // so each kind has eight objects, four of them before the level's middle at 200.
                o->transform().SetLocalPosition({0.f, 0.f, 20.f + 45.f * i});
                all.push_back(o);
                return Ref<GameObject>(o);
            };
            chunk->speedsBoost.push_back(make("Boost"));
            chunk->rockets.push_back(make("Rocket"));
            chunk->dino_TRex.push_back(make("Dino"));
            chunk->mashka.push_back(make("Mashka"));
        }
        manager->chunks.emplace_back(chunk);
    }
    // A count above a kind's supply adds nothing for that kind, not even the objects it has: 5
    // dinos against 4, 9 mashka against 8.
    manager->countBoosts = 3;
    manager->countRockets = 2;
    manager->countDino = 5;           // more than the first half holds: skipped
    manager->countMashek = 9;         // more than there are: skipped
    manager->countDynamicObject = 1;  // none at all: skipped
    ASSERT_TRUE(manager->ActivateRandomObjects());
    EXPECT_FLOAT_EQ(manager->sum, 400.f) << "the level length: the chunks' end floors";
    EXPECT_EQ(manager->currentActiveObjects.size(), 5u) << "3 boosts and 2 rockets";
    for (auto& ref : manager->currentActiveObjects) {
        GameObject* go = ref.Get();
        ASSERT_TRUE(go->activeSelf());
        EXPECT_TRUE(go->name == "Boost" || go->name == "Rocket") << go->name;
        if (go->name == "Rocket") {
            EXPECT_LT(go->transform().position().z, 200.f) << "first half only";
        }
    }
    // The list has one entry per draw, so its size is exact, but fewer objects can be on: five
    // draws with one repeat leave four.
    int active = 0;
    for (GameObject* o : all) active += o->activeSelf();
    EXPECT_LE(active, 5) << "everything else off (a double draw shows one object)";
    EXPECT_GE(active, 1);
    // No chunk records: nothing happens.
    auto* empty = GameObject::Create("Empty")->AddComponent<game::LevelInteractObjManager>();
    EXPECT_FALSE(empty->ActivateRandomObjects());
}

TEST(RailwaysStation, GenerateRailwayLaysOnePiecePerRailLengthAndPlacesTheFarTunnel) {
    TrackWorld w;
    ASSERT_TRUE(Content::Get().AddTemplate("TestRail", Json::parse(R"({"name": "Rail"})")).ok());
    GameObject* root = GameObject::Create("Station");
    auto* s = root->AddComponent<game::RailwaysStation>();
    GameObject* start = GameObject::Create("Start", &root->transform());
    GameObject* end = GameObject::Create("End", &root->transform());
    GameObject* far = GameObject::Create("TunnelEnd", &root->transform());
    GameObject* rails = GameObject::Create("Rails", &root->transform());
    // No frame runs before the children are counted, so this piece has to leave the parent during
    // the call; otherwise the count would be 41.
    GameObject::Create("Old rail", &rails->transform());
    start->transform().SetPosition({0.f, 0.f, -100.f});
    s->trainStartPivot = &start->transform();
    s->trainEndPivot = &end->transform();
    s->tunelEnd = &far->transform();
    s->railsDomain = &rails->transform();
    s->railTemplate = TemplateRef{"TestRail"};
    s->railwayLenght = 100.f;
    s->singleRailLenght = 40.f;
    s->GenerateRailway();
    EXPECT_NEAR(end->transform().position().z, -100.f + 1600.f, 1e-3f);
    EXPECT_NEAR(far->transform().position().z, 1500.f - 680.f, 1e-3f);
    ASSERT_EQ(rails->transform().children().size(), 40u) << "1600 / 40, the old piece gone";
    EXPECT_NEAR(rails->transform().children()[0]->position().z, -100.f + 20.f, 1e-3f);
    // The first piece lies half a rail past the start, at -80. The step divides what remains up to
    // the end pivot, 1580 / 40 = 39.5, so the second piece is at -40.5, slightly less than a
    // rail's length on.
    const float step = (1500.f - (-80.f)) / 40.f;
    EXPECT_NEAR(rails->transform().children()[1]->position().z, -80.f + step, 1e-3f);
}

}  // namespace
