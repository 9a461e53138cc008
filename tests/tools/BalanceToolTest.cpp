// The balance tool against the real game: a two-level, two-seed run whose JSON must agree with
// the race reports the game wrote, and the gate's exit codes read back from those reports.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "RunCommand.h"

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

using tools_test::ProcessResult;

// Plays two levels with two seeds through the balance tool, keeps the reports, and recounts every
// compared figure of a table row from those files. The gate checks then read the same folder with
// --from, so no further races are played for them. Separate tests cover a game that writes no
// report and arguments that the tool must refuse. Across them the exit code means 0 for passed, 1
// for a gated miss or error, and 2 for bad arguments. Each child process gets 300 seconds.
ProcessResult RunCommand(const std::string& command) { return tools_test::RunCommand(command, 300); }

// A missing or empty file leaves nothing to parse, so Json::parse throws and the test fails there,
// instead of going on with a null value.
Json ReadJson(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return Json::parse(s.str());
}

const std::string kBalance = RUNNER_BALANCE_BIN;

class BalanceTool : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run side by side out of each other's folders.
        // The removal below clears what an earlier process with the same id may have left.
        root_ = fs::temp_directory_path() / ("balance-test-" + std::to_string(::getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_);
    }
    void TearDown() override { fs::remove_all(root_); }
    fs::path root_;
};

TEST_F(BalanceTool, TableOfTwoLevelsAndTwoSeedsMatchesTheRaceReports) {
    fs::path keep = root_ / "reports", json = root_ / "balance.json";
    // Seeds count up from 7, so two seeds are 7 and 8, and two levels make four races for the four
    // jobs. With --fail-on none a missed target cannot change the exit code, so a nonzero one
    // means that the run itself failed.
    ProcessResult play =
        RunCommand(kBalance + " --game " RUNNER_GAME_BIN " --levels 1-2 --seeds 2 --first-seed 7 --jobs 4 -q" +
                   " --fail-on none --json " + json.string() + " --keep " + keep.string());
    ASSERT_EQ(play.exitCode, 0) << play.output;
    EXPECT_NE(play.output.find("deaths per runner"), std::string::npos) << play.output;

    Json table = ReadJson(json);
    EXPECT_EQ(table["seeds"], Json::array({7, 8}));
    ASSERT_EQ(table["levels"].size(), 2u) << table.dump(1);
    // Kept across both levels for the last gate check, whose expected exit code depends on it.
    bool allFinished = true;
    for (int level = 1; level <= 2; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        const Json& row = table["levels"][static_cast<size_t>(level - 1)];
        ASSERT_EQ(row["level"], level);
        ASSERT_EQ(row["runs"], 2);
        ASSERT_EQ(row["reports"].size(), 2u);

        // Recount everything the row says from the report files the game wrote.
        int finished = 0;
        // Index 0 stands for first place. Six runners with the player first in one run and third
        // in the other give [1, 0, 1, 0, 0, 0].
        std::vector<int> places;
        double timeSum = 0, timeMax = 0;
        long coins = 0, teleports = 0, respawns = 0;
        std::map<std::string, long> pickups;
        std::map<std::string, std::pair<long, int>> deaths;  // name: total, worst run
        for (int i = 0; i < 2; ++i) {
            int seed = 7 + i;
            char name[64];
            // The name must match what the tool writes into the --keep folder: level 1 with seed 7
            // is level-01-seed-7.jsonl.
            std::snprintf(name, sizeof name, "level-%02d-seed-%d.jsonl", level, seed);
            Json report = ReadJson(keep / name);
            const Json& kept = row["reports"][static_cast<size_t>(i)];
            EXPECT_EQ(kept["seed"], seed);
            EXPECT_EQ(kept["report"], report) << "the table's copy of " << name << " differs from the file";
            // The level came from the stored progress the tool wrote, not from the list's start.
            EXPECT_EQ(report["level"], level);
            // Levels count from 1 and entries from 0, so level 2 must report entry 1.
            EXPECT_EQ(report["entry"], level - 1);

            int runners = report["runners"];
            // Sized by the number of runners and not by the best or worst place seen, because the
            // comparison with the table includes the trailing zeros.
            if (static_cast<int>(places.size()) < runners) places.resize(static_cast<size_t>(runners));
            int place = report["place"];
            // A place of 0 means the report gives none, and the player's own order in the field is
            // used instead. The assertion below then protects the place - 1 index.
            for (const Json& e : report["field"])
                if (e["player"] == true && place == 0) place = e["order"];
            ASSERT_GT(place, 0);
            places[static_cast<size_t>(place - 1)] += 1;
            // Unfinished runs add nothing to the times, so the mean is taken over finished runs
            // and not over all runs.
            if (report["finished"] == true) {
                ++finished;
                double t = report["time_s"];
                timeSum += t;
                timeMax = std::max(timeMax, t);
            }
            coins += report["coins"].get<long>();
            for (const auto& [kind, n] : report["pickups"].items()) pickups[kind] += n.get<long>();
            for (const Json& e : report["field"]) {
                // A name seen for the first time starts at zero for both numbers. A runner with 2
                // deaths in one run and 5 in the other ends with a total of 7 and a worst run of
                // 5.
                auto& d = deaths[e["name"].get<std::string>()];
                d.first += e["deaths"].get<long>();
                d.second = std::max(d.second, e["deaths"].get<int>());
                teleports += e["teleports"].get<long>();
                respawns += e["respawns"].get<long>();
            }
        }
        EXPECT_EQ(row["finished"], finished);
        allFinished = allFinished && finished == 2;
        EXPECT_EQ(row["unfinished"], 2 - finished);
        EXPECT_EQ(row["place_histogram"], Json(places));
        // With no finished run there is no mean to compare, and the division would be by zero.
        if (finished > 0) {
            EXPECT_NEAR(row["time_mean_s"].get<double>(), timeSum / finished, 1e-9);
            EXPECT_NEAR(row["time_max_s"].get<double>(), timeMax, 1e-9);
        }
        EXPECT_EQ(row["coins"], coins);
        EXPECT_EQ(row["teleports"], teleports);
        EXPECT_EQ(row["respawns"], respawns);
        EXPECT_EQ(row["pickups"], Json(pickups));
        // The equal size catches a runner that the table leaves out, and the lookup below catches
        // one that no report mentions.
        ASSERT_EQ(row["runners"].size(), deaths.size());
        int worst = 0;
        for (const Json& r : row["runners"]) {
            auto it = deaths.find(r["name"].get<std::string>());
            ASSERT_NE(it, deaths.end()) << r.dump();
            EXPECT_EQ(r["deaths"], it->second.first) << r["name"];
            EXPECT_EQ(r["deaths_max"], it->second.second) << r["name"];
            EXPECT_EQ(r["runs"], 2);
            worst = std::max(worst, it->second.second);
        }
        EXPECT_EQ(row["deaths_max"], worst);
        // No report of this game carries wrecks or train deaths yet: absent, not a made-up 0.
        if (!row["reports"][0]["report"]["field"][0].contains("wrecks")) {
            EXPECT_TRUE(row["wrecks"].is_null());
        }
    }

    // The gate, over the same reports: a target that is missed fails the exit only when gated.
    const std::string from = kBalance + " -q --from " + keep.string();
    // A limit of one second is there to be missed by both levels, and time is the gated target, so
    // the misses must set the exit code.
    ProcessResult tooSlow = RunCommand(from + " --max-time 1 --fail-on time");
    EXPECT_EQ(tooSlow.exitCode, 1) << tooSlow.output;
    EXPECT_NE(tooSlow.output.find("MISSED level 1 time"), std::string::npos) << tooSlow.output;
    EXPECT_NE(tooSlow.output.find("MISSED level 2 time"), std::string::npos) << tooSlow.output;
    // The same time target is missed again, but time is not in the gate list: it is printed as a
    // note and the exit code stays 0.
    ProcessResult notGated = RunCommand(from + " --max-time 1 --max-deaths 1000 --fail-on deaths,unfinished");
    EXPECT_EQ(notGated.exitCode, 0) << notGated.output;
    EXPECT_NE(notGated.output.find("note   level 1 time"), std::string::npos) << notGated.output;
    // Even a level with 0 deaths exceeds a limit of -1, so this gate trips however the races went.
    ProcessResult deathsGate = RunCommand(from + " --max-deaths -1 --fail-on deaths --levels 2");
    EXPECT_EQ(deathsGate.exitCode, 1) << deathsGate.output;
    EXPECT_EQ(deathsGate.output.find("level 1 "), std::string::npos) << "--levels 2 read level 1:\n"
                                                                     << deathsGate.output;
    // With limits this wide, the outcome rests on whether each race was finished, so the expected
    // code follows allFinished.
    ProcessResult generous =
        RunCommand(from + " --min-time 0 --max-time 1000 --max-deaths 1000 --fail-on time,deaths,errors,unfinished");
    EXPECT_EQ(generous.exitCode, allFinished ? 0 : 1) << generous.output;
}

// /bin/false ends with code 1 and writes nothing. Both seeds must count as errors and neither as a
// finish, and the table must still be written with the exit code named in each run's error.
TEST_F(BalanceTool, AGameThatGivesNoReportIsAnErrorNotAFinish) {
    fs::path json = root_ / "balance.json";
    // A game binary that exits at once without writing a report.
    ProcessResult r =
        RunCommand(kBalance + " -q --game /bin/false --levels 3 --seeds 2 --fail-on errors --json " + json.string());
    EXPECT_EQ(r.exitCode, 1) << r.output;
    Json table = ReadJson(json);
    ASSERT_EQ(table["levels"].size(), 1u);
    EXPECT_EQ(table["levels"][0]["errors"], 2);
    EXPECT_EQ(table["levels"][0]["finished"], 0);
    EXPECT_NE(table["levels"][0]["reports"][0]["error"].get<std::string>().find("exited with 1"), std::string::npos);
}

TEST_F(BalanceTool, BadArgumentsAreRefused) {
    // One example each of a reversed range, a level that is no number, an unknown gate name and a
    // missing folder. Code 2 keeps these apart from a missed gate, which gives 1.
    for (const char* args : {"--levels 3-1", "--levels x", "--fail-on speed", "--from /no/such/folder"}) {
        ProcessResult r = RunCommand(kBalance + " -q " + args);
        EXPECT_EQ(r.exitCode, 2) << args << "\n" << r.output;
    }
}

}  // namespace
