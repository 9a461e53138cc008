/*
 * Exercises the process-wide preference store against real files, mainly to show that what is on
 * disk is a complete store whatever happens to the writer. Values go into memory through the
 * setters, reach the file on a save, close or reopen, and are checked after the file is read back.
 * The fixture gives each test its own folder and counts logged errors, so tests can also check how
 * often a failure is reported. The later tests damage the file, block the save, or kill a saving
 * child process and then inspect the result.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <thread>

#include "engine/core/Log.h"
#include "engine/prefs/Prefs.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {
class PrefsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and test name keep tests running in parallel out of each other's folders.
        // The folder is still wiped first, since an earlier run that died could have left one
        // under the same name.
        dir_ = fs::temp_directory_path() / ("prefs-test-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        path_ = (dir_ / "prefs.json").string();
        // The comparison adds 0 or 1, so errors_ counts messages at Error level or above. The
        // lambda captures this fixture, so the hook has to be removed before the fixture is
        // destroyed.
        hook_ = Log::AddHook([this](LogLevel level, std::string_view) { errors_ += level >= LogLevel::Error; });
        Log::SetQuiet(true);
    }
    void TearDown() override {
        // Closing comes first because it saves pending changes: that needs the folder to exist,
        // and anything it logs should still be met by the hook and the quiet setting.
        Prefs::Close();
        Log::RemoveHook(hook_);
        Log::SetQuiet(false);
        fs::remove_all(dir_);
    }
    void WriteRaw(const std::string& text) { std::ofstream(path_, std::ios::binary) << text; }
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        for (auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
        // Directory iteration has no defined order, so the names are sorted to let tests compare
        // whole lists.
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path dir_;
    std::string path_;
    int errors_ = 0;
    int hook_ = 0;
};

// One letter repeated 200000 times, chosen by generation: 0 gives 'a', 27 gives 'b'. Neighbouring
// generations therefore differ in every byte, and a file mixing two of them shows up.
std::string Blob(int generation) { return std::string(200000, static_cast<char>('a' + generation % 26)); }
}  // namespace

TEST_F(PrefsTest, RoundTripKeepsValuesAndTypes) {
    EXPECT_EQ(Prefs::Open(path_), PrefsOpenResult::Missing);
    Prefs::SetInt("level", 7);
    // The lowest int is written as a subtraction because 2147483648 does not fit in an int before
    // the minus sign is applied.
    Prefs::SetInt("negative", -2147483647 - 1);
    Prefs::SetFloat("volume", 0.1f);
    // A float without a fraction is the case that could come back as an int if the type were
    // inferred from how the number is written.
    Prefs::SetFloat("whole", 2.f);
    Prefs::SetString("name", "Runner \"one\"\n\xc3\xa9");
    Prefs::SetString("empty", "");
    EXPECT_TRUE(Prefs::HasUnsavedChanges());
    ASSERT_TRUE(Prefs::Save());
    EXPECT_FALSE(Prefs::HasUnsavedChanges());
    Prefs::Close();
    EXPECT_FALSE(Prefs::HasKey("level"));

    EXPECT_EQ(Prefs::Open(path_), PrefsOpenResult::Loaded);
    EXPECT_EQ(Prefs::GetInt("level"), 7);
    EXPECT_EQ(Prefs::GetInt("negative"), -2147483647 - 1);
    EXPECT_EQ(Prefs::GetFloat("volume"), 0.1f);  // bit-exact
    EXPECT_EQ(Prefs::GetFloat("whole"), 2.f);
    EXPECT_EQ(Prefs::GetString("name"), "Runner \"one\"\n\xc3\xa9");
    EXPECT_TRUE(Prefs::HasKey("empty"));
    // The default "x" tells a stored empty string from a missing key, which would return "x".
    EXPECT_EQ(Prefs::GetString("empty", "x"), "");
    EXPECT_EQ(errors_, 0);
}

TEST_F(PrefsTest, TypesAreKeptAndDefaultsReturned) {
    Prefs::Open(path_);
    Prefs::SetInt("n", 3);
    Prefs::SetFloat("f", 1.5f);
    // A getter of another type returns its default and does not convert: the int 3 is not read as
    // 3.0 or "3".
    EXPECT_EQ(Prefs::GetFloat("n", -1.f), -1.f);
    EXPECT_EQ(Prefs::GetString("n", "none"), "none");
    EXPECT_EQ(Prefs::GetInt("f", 9), 9);
    EXPECT_EQ(Prefs::GetInt("missing", 4), 4);
    Prefs::SetFloat("n", 2.5f);  // a key changes type when set as another
    EXPECT_EQ(Prefs::GetFloat("n"), 2.5f);
    // The int 3 stored earlier must be gone, not merely hidden behind the float, so the int getter
    // falls back to 0.
    EXPECT_EQ(Prefs::GetInt("n", 0), 0);
    // JSON has no spelling for NaN, so the setter drops it and the key is not created.
    Prefs::SetFloat("bad", std::nanf(""));
    EXPECT_FALSE(Prefs::HasKey("bad"));
}

TEST_F(PrefsTest, WritesStayInMemoryUntilSaveAndCloseSaves) {
    Prefs::Open(path_);
    Prefs::SetInt("a", 1);
    EXPECT_FALSE(fs::exists(path_));
    Prefs::Close();  // saves
    Prefs::Open(path_);
    EXPECT_EQ(Prefs::GetInt("a"), 1);
    Prefs::SetInt("a", 2);
    Prefs::Open(path_);  // reopening saves the unsaved change first
    EXPECT_EQ(Prefs::GetInt("a"), 2);
}

TEST_F(PrefsTest, DeleteKeyAndDeleteAllPersist) {
    Prefs::Open(path_);
    Prefs::SetInt("a", 1);
    Prefs::SetString("b", "x");
    Prefs::SetFloat("c", 3.f);
    Prefs::DeleteKey("b");
    Prefs::DeleteKey("never-there");
    ASSERT_TRUE(Prefs::Save());
    // Reopening reads the file again, so the checks below see what was saved and not what was left
    // in memory.
    Prefs::Open(path_);
    EXPECT_TRUE(Prefs::HasKey("a"));
    EXPECT_FALSE(Prefs::HasKey("b"));
    EXPECT_TRUE(Prefs::HasKey("c"));
    Prefs::DeleteAll();
    EXPECT_FALSE(Prefs::HasKey("a"));
    ASSERT_TRUE(Prefs::Save());
    Prefs::Open(path_);
    EXPECT_FALSE(Prefs::HasKey("a"));
    EXPECT_FALSE(Prefs::HasKey("c"));
}

TEST_F(PrefsTest, CorruptOrTruncatedFilesAreSetAsideAndTheStoreIsEmpty) {
    Prefs::Open(path_);
    Prefs::SetString("text", "a fairly long value to cut in half");
    Prefs::SetInt("n", 5);
    ASSERT_TRUE(Prefs::Save());
    Prefs::Close();
    std::stringstream good;
    good << std::ifstream(path_).rdbuf();
    const std::string full = good.str();

    // The cases fail at different depths: text that does not parse, valid JSON of the wrong shape,
    // and the right shape with a value that cannot be stored, such as 99999999999 against an int
    // limit of 2147483647. The last one would exhaust the stack of a parser that recurses for each
    // bracket.
    const std::string cases[] = {
        full.substr(0, full.size() / 2),  // truncated
        "",                               // empty
        "\x01\x02garbage",
        "[1, 2, 3]",                       // JSON, not a store
        R"({"int": {"n": "five"}})",       // wrong type
        R"({"int": {"n": 99999999999}})",  // out of range
        R"({"string": 4})",
        std::string(1u << 20, '['),  // nests a million deep
    };
    for (const std::string& text : cases) {
        // A fresh folder for each case lets the test expect exactly one file afterwards. The store
        // is closed at this point, so no pending change can be written into it.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        WriteRaw(text);
        errors_ = 0;
        EXPECT_EQ(Prefs::Open(path_), PrefsOpenResult::Recovered) << text.substr(0, 40);
        EXPECT_EQ(errors_, 1) << "logged once: " << text.substr(0, 40);
        EXPECT_FALSE(Prefs::HasKey("n"));
        auto files = Files();
        ASSERT_EQ(files.size(), 1u);
        // Searching backwards from position 0 can only match at the start, so this is a prefix
        // test that leaves the suffix free.
        EXPECT_EQ(files[0].rfind("prefs.json.corrupt-", 0), 0u) << files[0];
        std::stringstream kept;
        kept << std::ifstream(dir_ / files[0]).rdbuf();
        EXPECT_EQ(kept.str(), text) << "the damaged file is kept as it was";
        // The game goes on: the store works and saves a good file again.
        Prefs::SetInt("n", 6);
        ASSERT_TRUE(Prefs::Save());
        Prefs::Open(path_);
        EXPECT_EQ(Prefs::GetInt("n"), 6);
        Prefs::Close();
    }
}

TEST_F(PrefsTest, SaveFailureKeepsTheOldFileAndTheValues) {
    Prefs::Open(path_);
    Prefs::SetInt("a", 1);
    ASSERT_TRUE(Prefs::Save());
    Prefs::SetInt("a", 2);
    // A folder where the temporary file goes makes the write fail, also for root.
    const fs::path blocker = path_ + ".tmp-" + std::to_string(::getpid());
    // The folder's name must equal the temporary name that Save builds from the path and process
    // id. If that naming changes, nothing is blocked and the expected failure does not happen.
    fs::create_directory(blocker);
    EXPECT_FALSE(Prefs::Save());
    EXPECT_EQ(errors_, 1);
    // Changing values between failed saves must not cause a second report, even though there is
    // something new to write.
    Prefs::SetInt("a", 3);
    Prefs::SetInt("a", 2);
    EXPECT_FALSE(Prefs::Save());
    EXPECT_FALSE(Prefs::Save());
    EXPECT_EQ(errors_, 1) << "a folder that keeps failing is reported once, not at every save";
    EXPECT_TRUE(Prefs::HasUnsavedChanges());
    EXPECT_EQ(Prefs::GetInt("a"), 2);
    // The file is parsed directly because the store would answer from memory with 2, while the
    // disk still holds 1.
    auto onDisk = nlohmann::json::parse(std::ifstream(path_));
    EXPECT_EQ(onDisk["int"]["a"], 1) << "the old file is untouched";
    fs::remove(blocker);
    ASSERT_TRUE(Prefs::Save());
    Prefs::Open(path_);
    EXPECT_EQ(Prefs::GetInt("a"), 2);

    // A folder that does not exist fails the same way.
    Prefs::Open((dir_ / "missing" / "prefs.json").string());
    Prefs::SetInt("b", 1);
    EXPECT_FALSE(Prefs::Save());
    // Save does not create the missing folder, but once it exists the same open store can save
    // without being reopened.
    fs::create_directory(dir_ / "missing");
    EXPECT_TRUE(Prefs::Save());
}

TEST_F(PrefsTest, KilledDuringFlushLeavesTheOldOrTheNewFile) {
    // A child saves a large store in a loop, each generation self-consistent; we kill it at
    // random moments and the file on disk must always be one whole generation. A save takes
    // some 20 ms here (mostly the sync), so the kills land inside writes and syncs alike.
    Prefs::Open(path_);
    Prefs::SetInt("generation", 0);
    Prefs::SetString("blob", Blob(0));
    for (int k = 0; k < 50; ++k) Prefs::SetInt("k" + std::to_string(k), 0);
    // Generation 0 is on disk before the first fork, so a child killed before finishing any save
    // still leaves a complete file to check.
    ASSERT_TRUE(Prefs::Save());
    Prefs::Close();

    std::mt19937 rng(1234);
    int lastSeen = 0;
    bool sawNewer = false;
    // On a loaded machine a sync can outlast every random kill; then later rounds give the child
    // long enough to finish a save, so the check below still has something to prove.
    for (int round = 0; round < 10 || (!sawNewer && round < 20); ++round) {
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            Prefs::Open(path_);
            // The child continues from the generation on disk, so numbers only grow across rounds.
            // The loop has no exit of its own: SIGKILL ends it, and the child never returns into
            // the test framework.
            for (int g = Prefs::GetInt("generation") + 1;; ++g) {
                Prefs::SetInt("generation", g);
                Prefs::SetString("blob", Blob(g));
                for (int k = 0; k < 50; ++k) Prefs::SetInt("k" + std::to_string(k), g);
                Prefs::Save();
            }
            ::_exit(0);
        }
        // The first ten rounds wait from 5 ms to just under 105 ms: a remainder of 42000 gives 47
        // ms. Later rounds wait 400 ms.
        std::this_thread::sleep_for(std::chrono::microseconds(round < 10 ? 5000 + rng() % 100000 : 400000));
        ::kill(pid, SIGKILL);
        // Waiting for the child makes sure it has ended before the file is read, and leaves no
        // zombie process behind.
        int status = 0;
        ::waitpid(pid, &status, 0);

        std::stringstream text;
        text << std::ifstream(path_, std::ios::binary).rdbuf();
        // The false argument turns parse exceptions off, so a torn file gives a discarded value
        // that the next check can report with its round and size.
        auto j = nlohmann::json::parse(text.str(), nullptr, false);
        ASSERT_FALSE(j.is_discarded()) << "round " << round << ": torn file of " << text.str().size() << " bytes";
        int g = j["int"]["generation"].get<int>();
        // An equal generation means the kill came before a save took effect. A smaller one would
        // mean that a finished save was lost.
        EXPECT_GE(g, lastSeen);
        EXPECT_EQ(j["string"]["blob"].get<std::string>(), Blob(g)) << "round " << round;
        for (int k = 0; k < 50; ++k) EXPECT_EQ(j["int"]["k" + std::to_string(k)].get<int>(), g);
        sawNewer |= g > lastSeen;
        lastSeen = g;
    }
    EXPECT_TRUE(sawNewer) << "the child never finished a save; the test proved nothing";
    // Opening again cleans up the temporary file a killed writer left behind.
    EXPECT_EQ(Prefs::Open(path_), PrefsOpenResult::Loaded);
    EXPECT_EQ(Prefs::GetInt("generation"), lastSeen);
    // Temporary names carry the process id of their writer, so this open has to remove files left
    // by other, dead processes and not just its own.
    EXPECT_EQ(Files(), (std::vector<std::string>{"prefs.json"}));
}

TEST_F(PrefsTest, SaveWithoutAFileFailsButKeepsValues) {
    Prefs::Close();
    Prefs::SetInt("x", 1);
    EXPECT_FALSE(Prefs::Save());
    EXPECT_EQ(Prefs::GetInt("x"), 1);
    // The store outlives this test, so the value that could not be saved is dropped here and not
    // left for whatever runs next.
    Prefs::DeleteAll();
}
