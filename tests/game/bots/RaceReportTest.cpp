// The per-level race report: the one-line result and the JSON object with the field of runners.
#include <gtest/gtest.h>

#include "engine/content/SettingsBinder.h"
#include "game/race/RaceAutopilot.h"

namespace {

// Shared fixture: three runners, the player second. Each test gets its own copy by value and may
// change it freely. The totals are set by hand beside the field, so a change to the runners here
// must also be made to runners, place, deaths and backwardThrows.
game::LevelResult ThreeRunners() {
    game::LevelResult r;
    r.level = 3;
    r.entry = 2;
    r.levelsInList = 14;
    r.timeSeconds = 41.5f;
    r.deaths = 1;
    r.finished = true;
    r.place = 2;
    r.runners = 3;
    // Positional values, as the JSON test reads them back: name, player, finished, order, time,
    // one value that is not checked here, then deaths, teleports, respawns. Swapping two of the
    // integers still compiles.
    game::FieldEntry a{"Bot 2", false, true, 1, 40.25f, 2.f, 0, 1, 0};
    game::FieldEntry p{"Player", true, true, 2, 41.5f, 2.f, 1, 0, 1};
    // The quotes in the name exercise escaping, and this runner has not finished, so its time
    // stays 0.
    game::FieldEntry b{"Bot \"1\"", false, false, 3, 0.f, 0.93f, 2, 3, 2};
    b.backwardThrows = 2;
    r.field = {a, p, b};
    r.backwardThrows = 2;
    return r;
}

TEST(RaceReport, JsonCarriesPlaceRunnersAndTheWholeField) {
    // Parsing the text back checks the values without depending on spacing or member order, which
    // has its own test.
    auto j = engine::Json::parse(ThreeRunners().Json());
    EXPECT_EQ(j["level"], 3);
    EXPECT_EQ(j["place"], 2);
    EXPECT_EQ(j["runners"], 3);
    EXPECT_EQ(j["finished"], true);
    // ASSERT rather than EXPECT, because the lines below index the first three entries.
    ASSERT_EQ(j["field"].size(), 3u);
    const auto& first = j["field"][0];
    EXPECT_EQ(first["name"], "Bot 2");
    EXPECT_EQ(first["order"], 1);
    EXPECT_EQ(first["player"], false);
    EXPECT_NEAR(first["time_s"].get<double>(), 40.25, 1e-3);
    EXPECT_EQ(first["teleports"], 1);
    const auto& player = j["field"][1];
    EXPECT_EQ(player["player"], true);
    EXPECT_EQ(player["deaths"], 1);
    EXPECT_EQ(player["respawns"], 1);
    // A runner still on the track when the level ended has no finish time; names are escaped.
    const auto& last = j["field"][2];
    EXPECT_EQ(last["name"], "Bot \"1\"");
    EXPECT_EQ(last["finished"], false);
    // The stored time is 0, yet the report must give null, so a reader cannot take it for a finish
    // at zero seconds.
    EXPECT_TRUE(last["time_s"].is_null());
    EXPECT_EQ(last["deaths"], 2);
    EXPECT_EQ(last["respawns"], 2);
    EXPECT_EQ(last["backward_throws"], 2);
    EXPECT_EQ(first["backward_throws"], 0);
    EXPECT_EQ(j["backward_throws"], 2);
}

// Reports are compared line by line across runs and tools read them in order: the members keep
// their places, and a name that is not UTF-8 still gives a readable line.
TEST(RaceReport, JsonKeepsItsMemberOrderAndSurvivesBadNames) {
    game::LevelResult r = ThreeRunners();
    std::string text = r.Json();
    // Each search starts where the previous key was found, so a key that appears only earlier in
    // the text gives npos. The keys carry their quotes, so "deaths" cannot match inside
    // "train_deaths".
    size_t at = 0;
    for (const char* key : {"\"level\"", "\"entry\"", "\"levels_in_list\"", "\"time_s\"", "\"deaths\"", "\"finished\"",
                            "\"place\"", "\"runners\"", "\"field\""}) {
        size_t next = text.find(key, at);
        ASSERT_NE(next, std::string::npos) << key << " missing or out of order in " << text;
        at = next;
    }
    // Restart at the field array, since several runner keys repeat the names of level members.
    at = text.find("\"field\"");
    for (const char* key : {"\"name\"", "\"player\"", "\"order\"", "\"finished\"", "\"time_s\"", "\"deaths\"",
                            "\"teleports\"", "\"respawns\""}) {
        size_t next = text.find(key, at);
        ASSERT_NE(next, std::string::npos) << key << " missing or out of order in the field of " << text;
        at = next;
    }
    EXPECT_EQ(text.find('\n'), std::string::npos);  // one report line per level
    // The bytes 0xff and 0xfe never occur in valid UTF-8.
    r.field[0].name = "Bot \xff\xfe";
    auto j = engine::Json::parse(r.Json());
    // rfind from position 0 is a prefix test: only "Bot " must survive, and what replaces the bad
    // bytes is left open.
    EXPECT_EQ(j["field"][0]["name"].get<std::string>().rfind("Bot ", 0), 0u);
}

TEST(RaceReport, LineGivesThePlaceInTheField) {
    game::LevelResult r = ThreeRunners();
    EXPECT_EQ(r.Line(), "level 3 entry 2 of 14 time 41.50 s deaths 1 place 2 of 3");
    // An unfinished level has no place, so the line ends with the field size instead: "field 3
    // unfinished" rather than "place 2 of 3".
    r.finished = false;
    r.place = 0;
    EXPECT_EQ(r.Line(), "level 3 entry 2 of 14 time 41.50 s deaths 1 field 3 unfinished");
}

}  // namespace

namespace {

TEST(RaceReport, JsonCountsCoinsAndThePlayersPickupsPerKind) {
    game::LevelResult r = ThreeRunners();
    // The coin total and the Coin pickup count are separate members, so both are set.
    r.coins = 17;
    r.pickups[game::PickupStats::RingBoost] = 3;
    r.pickups[game::PickupStats::Coin] = 17;
    r.pickups[game::PickupStats::SpringJumper] = 1;
    r.pickups[game::PickupStats::VehicleController] = 2;
    r.pickups[game::PickupStats::BreakWindow] = 4;
    r.pickups[game::PickupStats::DestructableObjects] = 5;
    std::string text = r.Json();
    auto j = engine::Json::parse(text);
    EXPECT_EQ(j["coins"], 17);
    ASSERT_TRUE(j["pickups"].is_object());
    // Kinds left unset above must still be written, with 0. The size check below fails if a kind
    // is added without extending this table.
    const std::pair<const char*, int> kinds[] = {
        {"RingBoost", 3},   {"PlayerBoost", 0},        {"WindZoneBonus", 0}, {"LocalTouchImpulse", 0},
        {"Coin", 17},       {"RocketBonus", 0},        {"SpringJumper", 1},  {"VehicleController", 2},
        {"BreakWindow", 4}, {"DestructableObjects", 5}};
    EXPECT_EQ(j["pickups"].size(), std::size(kinds));
    for (auto [kind, n] : kinds) EXPECT_EQ(j["pickups"][kind], n) << kind;
    // Added after the members tools already read, which keep their places.
    EXPECT_LT(text.find("\"field\""), text.find("\"coins\""));
    EXPECT_LT(text.find("\"coins\""), text.find("\"pickups\""));
    // Each runner's vehicles lost and deaths under a train.
    for (const auto& e : j["field"]) {
        EXPECT_EQ(e["wrecks"], 0);
        EXPECT_EQ(e["train_deaths"], 0);
    }
    // Different runners and different values, so a mix-up of the two counters or of the entries
    // shows.
    r.field[0].wrecks = 2;
    r.field[1].trainDeaths = 3;
    auto k = engine::Json::parse(r.Json());
    EXPECT_EQ(k["field"][0]["wrecks"], 2);
    EXPECT_EQ(k["field"][1]["train_deaths"], 3);
    EXPECT_EQ(k["field"][0]["train_deaths"], 0);
}

}  // namespace
