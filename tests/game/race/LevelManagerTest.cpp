/*
 * Checks how the stored count of finished levels becomes the level to play. The LevelLoop tests
 * call the static index rules directly, without an engine. The LevelManagerTest tests go through
 * Boot, which registers two scenes and small levels, records the SDK calls and launches scene 0.
 * The manager takes its progress from GamePrefs, so a test sets the count before it launches, and
 * finishing a level writes the count back.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "RaceTestWorld.h"
#include "game/race/GamePrefs.h"
#include "game/race/LevelManager.h"
#include "game/race/RaceSdk.h"
#include "game/race/levelManInSceneManager.h"

using namespace racetest;
using game::GamePrefs;
using game::LevelManager;
using game::RaceSdk;
using game::RaceSdkCall;

namespace {

// Counts up to L - 2 are their own entry; later ones give (n + 1) mod P + offset with P = L - 1 -
// offset. Here P is 19, so 29 gives 30 mod 19 + 10 = 21, and 37 gives 38 mod 19 + 10 = 10.
TEST(LevelLoop, ThirtyLevelsWithOffsetTen) {
    const int L = 30, off = 10;
    for (int n = 0; n <= 28; ++n) EXPECT_EQ(LevelManager::LevelEntryFor(n, L, off), n);
    const std::pair<int, int> looped[] = {{29, 21}, {30, 22}, {36, 28}, {37, 10}, {38, 11}, {56, 10}};
    for (auto [stored, entry] : looped) EXPECT_EQ(LevelManager::LevelEntryFor(stored, L, off), entry) << stored;
    for (int n = 0; n < 1000; ++n) {
        int e = LevelManager::LevelEntryFor(n, L, off);
        EXPECT_NE(e, 29) << "the last entry is never played";
        if (n >= 29) {
            EXPECT_GE(e, off);
        }
    }
}

// The loop is entered at phase L mod P of its P = L - 1 - offset entries; the level after the
// list's second-to-last entry repeats it exactly when P divides L + 1.
TEST(LevelLoop, ALevelRepeatsAtTheLoopEntryExactlyWhenTheCycleDividesTheListLengthPlusOne) {
    // The inner bound off + 2 <= L keeps P at 1 or more, as the rule divides by it.
    for (int L = 3; L <= 40; ++L)
        for (int off = 0; off + 2 <= L; ++off) {
            const int P = L - 1 - off;
            bool repeats = false;
            // P is at most L - 1, so 4 * L counts cover the plain run through the list, the step
            // into the loop and at least two full cycles.
            for (int n = 0; n < 4 * L; ++n)
                repeats |= LevelManager::LevelEntryFor(n, L, off) == LevelManager::LevelEntryFor(n + 1, L, off);
            // With 5 entries and offset 2, P is 2 and divides 6: count 3 plays entry 3, and count
            // 4 plays 5 mod 2 + 2 = 3 again. With 30 and 10, 31 is no multiple of 19, and entry 28
            // is followed by 21.
            EXPECT_EQ(repeats, (L + 1) % P == 0) << L << " entries, offset " << off;
        }
}

// The shipped list, whatever its length: no level is played twice in a row, and every entry the
// rule can reach is played.
TEST(LevelLoop, ShippedListNeverPlaysALevelTwiceInARow) {
    std::ifstream in(std::string(RUNNER_CONTENT_DIR) + "/scenes/boot.json");
    ASSERT_TRUE(in) << "no boot scene";
    Json boot = Json::parse(in);
    const Json* manager = nullptr;
    for (const Json& o : boot["objects"])
        if (o.contains("components"))
            for (const Json& c : o["components"])
                if (c.value("type", "") == "LevelManager") manager = &c;
    ASSERT_NE(manager, nullptr);
    const int L = static_cast<int>((*manager)["levels"].size());
    // The fallback has to equal the manager's own default offset, or a boot scene that leaves the
    // key out is tested with another loop than the game plays.
    const int off = manager->value("offsetLevelsInLoop", 10);
    ASSERT_TRUE(LevelManager::CheckLevelList(L, off).empty()) << LevelManager::CheckLevelList(L, off);
    std::vector<bool> played(static_cast<size_t>(L), false);
    for (int n = 0; n < 20 * L; ++n) {
        int e = LevelManager::LevelEntryFor(n, L, off);
        // Must stop the test before the next line: a refused list gives -1, which as a size_t
        // would index far outside the vector.
        ASSERT_GE(e, 0);
        played[static_cast<size_t>(e)] = true;
        EXPECT_NE(e, LevelManager::LevelEntryFor(n + 1, L, off))
            << "level " << n + 2 << " replays level " << n + 1 << " (" << L << " entries, offset " << off << ")";
    }
    // The bound leaves out the last entry, which the rule never returns.
    for (int e = 0; e + 1 < L; ++e) EXPECT_TRUE(played[static_cast<size_t>(e)]) << "entry " << e << " is never played";
}

// Scene 0 is no level here, so indices are one higher than counts and the last scene is played
// too. The loop runs over scenes 3 to 20, 18 of them: 20 gives 21 mod 18 + 3 = 6, and 35 gives 36
// mod 18 + 3 = 3.
TEST(LevelLoop, SceneBuildWithTwentyLevelScenesAndOffsetTwo) {
    const int scenes = 21, off = 2;
    for (int n = 0; n <= 19; ++n) EXPECT_EQ(game::levelManInSceneManager::SceneIndexFor(n, scenes, off), n + 1);
    const std::pair<int, int> looped[] = {{20, 6}, {34, 20}, {35, 3}};
    for (auto [stored, scene] : looped)
        EXPECT_EQ(game::levelManInSceneManager::SceneIndexFor(stored, scenes, off), scene) << stored;
}

TEST(LevelLoop, ListsTooShortForTheLoopAreRefused) {
    // The list is judged before the count: with 11 entries and offset 10 the cycle length is 0, so
    // even count 0, which needs no loop, gets -1.
    EXPECT_EQ(LevelManager::LevelEntryFor(0, 11, 10), -1);
    EXPECT_EQ(LevelManager::LevelEntryFor(50, 1, 10), -1);
    EXPECT_EQ(LevelManager::LevelEntryFor(50, 0, 0), -1);
    EXPECT_EQ(LevelManager::LevelEntryFor(3, 12, -1), -1);
    EXPECT_EQ(LevelManager::LevelEntryFor(11, 12, 10), 10) << "offset + 2 entries: a cycle of one";
    EXPECT_EQ(LevelManager::LevelEntryFor(40, 12, 10), 10);
    EXPECT_EQ(LevelManager::LevelEntryFor(-5, 12, 10), 0) << "a damaged stored count plays the first level";
    EXPECT_EQ(game::levelManInSceneManager::SceneIndexFor(30, 3, 2), -1);
    EXPECT_EQ(game::levelManInSceneManager::SceneIndexFor(30, 4, 2), 3);
}

// Boot scene with the manager, a gameplay scene, and 12 trivial levels named L0 … L11.
struct Boot {
    RaceWorld w;
    std::vector<RaceSdkCall> calls;
    int observer = 0;

    explicit Boot(int levelCount = 12) {
        // Registered before any scene loads, so the calls made during start-up are recorded too.
        // The callback keeps this object's address, so a Boot must stay where it was built.
        observer = RaceSdk::AddObserver([this](const RaceSdkCall& c) { calls.push_back(c); });
        Json levels = Json::array();
        for (int i = 0; i < levelCount; ++i) {
            std::string name = "L" + std::to_string(i);
            EXPECT_TRUE(Content::Get().AddTemplate(name, {{"name", name}}).ok());
            levels.push_back(name);
        }
        Json boot = {{"objects",
                      Json::array({{{"name", "LevelManager"},
                                    {"components", Json::array({{{"type", "LevelManager"}, {"levels", levels}}})}}})}};
        // Kept rather than checked here, because one test wants the list to be refused; Launch
        // insists that there are no errors.
        errors = Content::Get().AddScene(0, boot, "boot.json");
        EXPECT_TRUE(Content::Get().AddScene(1, {{"objects", Json::array()}}, "gameplay.json").ok());
        Content::Get().InstallSceneBuilder();
    }
    // Members die in reverse order, calls before w, so the observer has to be gone before the
    // world shuts down, or a call made then would write to a dead vector.
    ~Boot() { RaceSdk::RemoveObserver(observer); }

    // A failed ASSERT leaves only this function, not the test that called it, which is why the
    // tests check the manager pointer again before using it.
    void Launch() {
        ASSERT_TRUE(errors.ok()) << errors.Joined();
        ASSERT_TRUE(w.eng.scenes().LoadScene(0));
        w.eng.RunFrames(5);
    }
    int Count(const std::string& method) const {
        int n = 0;
        for (auto& c : calls) n += c.method == method;
        return n;
    }
    // The level object in the gameplay scene, or "".
    std::string LoadedLevel() {
        std::vector<GameObject*> roots;
        w.eng.scenes().activeScene().GetRootObjects(roots);
        // The manager's name starts with L as well, but it lives in the persistent scene and so is
        // not among these roots. A level on its way out is skipped, so that a reload reports the
        // new one.
        for (GameObject* g : roots)
            if (g->name.size() >= 2 && g->name[0] == 'L' && !g->IsDestroying()) return g->name;
        return {};
    }
    ContentErrors errors;
};

// The store outlives a Boot, so progress or a restart flag left by one test would change the level
// or the reports of the next.
class LevelManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        GamePrefs::DeleteKey("currentGameLevel");
        GamePrefs::DeleteKey("isRestar");
    }
};

TEST_F(LevelManagerTest, ShortLevelListIsAContentErrorAtLoad) {
    // One entry short: the default offset is 10 and the loop needs 12. The error comes from
    // registering the scene, without a launch.
    Boot b(11);
    ASSERT_FALSE(b.errors.ok());
    EXPECT_NE(b.errors.Joined().find("offsetLevelsInLoop + 2 = 12"), std::string::npos) << b.errors.Joined();
    EXPECT_NE(b.errors.Joined().find("boot.json"), std::string::npos);
}

TEST_F(LevelManagerTest, BootLoadsTheStoredLevelAndReportsLoadTimeOnce) {
    GamePrefs::SetInt("currentGameLevel", 12);  // past the list: loops to entry ((12 + 1) mod 1) + 10
    Boot b;
    b.Launch();
    LevelManager* lm = LevelManager::Instance.Get();
    ASSERT_NE(lm, nullptr);
    EXPECT_EQ(b.LoadedLevel(), "L10");
    EXPECT_EQ(lm->loadedLevelEntry, 10);
    EXPECT_EQ(b.Count("Init"), 1);
    EXPECT_EQ(b.Count("LogGameLoadTime"), 1);
    EXPECT_EQ(lm->gameObject()->scene(), &b.w.eng.scenes().persistentScene()) << "survives scene loads";
    // The gameplay scene is reloaded in both ways, by a restart and by moving on, and neither may
    // report the load time again. The pointer stays good because the manager survives the loads.
    lm->Restart();
    b.w.eng.RunFrames(5);
    lm->LevelComplete();
    lm->LoadNextLevel();
    b.w.eng.RunFrames(5);
    EXPECT_EQ(b.Count("LogGameLoadTime"), 1) << "once per process";
}

TEST_F(LevelManagerTest, RestartSkipsTheSecondLevelStartUntilTheLevelIsCompleted) {
    Boot b;
    b.Launch();
    LevelManager* lm = LevelManager::Instance.Get();
    ASSERT_NE(lm, nullptr);
    EXPECT_EQ(b.LoadedLevel(), "L0");
    lm->LevelStart();
    lm->Restart();
    b.w.eng.RunFrames(5);
    EXPECT_EQ(b.LoadedLevel(), "L0") << "the same level again";
    // The restart left its flag set, so this start is not reported and the count below stays at 1.
    lm->LevelStart();
    EXPECT_EQ(b.Count("LevelStart"), 1);
    lm->LevelComplete();
    // The store counts finished levels from 0 while reports number levels from 1: finishing the
    // first stores 1 and reports level 1, and the next start reports level 2.
    EXPECT_EQ(GamePrefs::GetInt("currentGameLevel", -1), 1);
    ASSERT_EQ(b.Count("LevelComplete"), 1);
    for (auto& c : b.calls)
        if (c.method == "LevelComplete") {
            EXPECT_EQ(c.level, 1) << "the number of the level just finished";
        }
    lm->LoadNextLevel();
    b.w.eng.RunFrames(5);
    EXPECT_EQ(b.LoadedLevel(), "L1");
    lm->LevelStart();
    ASSERT_EQ(b.Count("LevelStart"), 2);
    EXPECT_EQ(b.calls.back().level, 2);
}

TEST_F(LevelManagerTest, RelaunchAfterARestartReportsTheLevelStartAgain) {
    {
        Boot b;
        b.Launch();
        LevelManager::Instance->LevelStart();
        LevelManager::Instance->Restart();
        b.w.eng.RunFrames(5);
        EXPECT_EQ(GamePrefs::GetInt("isRestar", 0), 1);
    }
    Boot b;  // a new process: the flag is deleted at start-up
    b.Launch();
    EXPECT_FALSE(GamePrefs::HasKey("isRestar"));
    LevelManager::Instance->LevelStart();
    // Counts this launch alone, as each Boot records into its own list.
    EXPECT_EQ(b.Count("LevelStart"), 1);
}

}  // namespace

// The store is a file anyone can edit: a stored count that play cannot produce is treated as no
// progress (first level, level numbers from 1) instead of overflowing or showing "level -2".
TEST_F(LevelManagerTest, StoredLevelCountOutsideItsRangeIsTreatedAsAbsent) {
    // Taken at face value, 1'000'001 would loop to entry 10 of the 12, so finding L0 shows that
    // the count was dropped and not merely wrapped.
    for (int stored : {2147483647, -5, 1'000'001}) {
        SCOPED_TRACE(stored);
        GamePrefs::SetInt("currentGameLevel", stored);
        Boot b;
        b.Launch();
        LevelManager* lm = LevelManager::Instance.Get();
        ASSERT_NE(lm, nullptr);
        EXPECT_EQ(b.LoadedLevel(), "L0");
        EXPECT_EQ(lm->CurrentLevel(), 0);
        lm->LevelStart();
        ASSERT_EQ(b.Count("LevelStart"), 1);
        EXPECT_EQ(b.calls.back().level, 1);
        // Progress goes on from 0, so finishing the level replaces the unusable count with 1.
        lm->LevelComplete();
        EXPECT_EQ(GamePrefs::GetInt("currentGameLevel", -1), 1);
        GamePrefs::DeleteKey("currentGameLevel");
    }
}
