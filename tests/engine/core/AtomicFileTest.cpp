// The engine's one atomic file writer: the old file or the new one, never a torn one, and no
// temporary left behind.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/core/AtomicFile.h"

namespace {
namespace fs = std::filesystem;

// Gives each test an empty folder of its own, named after the process and the test, so that
// counting its entries shows whether anything was left behind.
class AtomicFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("rr_atomic_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        path_ = (dir_ / "data.json").string();
    }
    void TearDown() override { fs::remove_all(dir_); }
    static std::string Read(const std::string& path) {
        // Binary mode returns the bytes unchanged, which the comparison with raw data needs.
        std::ifstream in(path, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    // Counts every entry, folders included, without descending into them.
    int FilesInFolder() const {
        int n = 0;
        for (const auto& e : fs::directory_iterator(dir_)) (void)e, ++n;
        return n;
    }
    fs::path dir_;
    std::string path_;
};

TEST_F(AtomicFileTest, ReplacesTheWholeFileAndLeavesNoTemporary) {
    ASSERT_TRUE(engine::WriteFileAtomically(path_, std::string(100000, 'a')));
    ASSERT_TRUE(engine::WriteFileAtomically(path_, "short"));
    EXPECT_EQ(Read(path_), "short") << "a shorter write must not keep the old tail";
    // The explicit length keeps the bytes after the embedded zero; without it the string would end
    // after the first letter.
    std::string binary("a\0b\n\xff", 5);
    ASSERT_TRUE(engine::WriteFileAtomically(path_, binary));
    EXPECT_EQ(Read(path_), binary);
    EXPECT_EQ(FilesInFolder(), 1);
}

TEST_F(AtomicFileTest, FailureKeepsTheOldFileAndSaysWhy) {
    ASSERT_TRUE(engine::WriteFileAtomically(path_, "old"));
    // A folder where the temporary file goes makes the create fail, also for root.
    const fs::path blocker = engine::AtomicTempPrefix(path_) + std::to_string(::getpid());
    // The temporary's name is the prefix plus the process id, so this folder sits exactly where
    // the writer wants its file.
    fs::create_directory(blocker);
    std::string error;
    EXPECT_FALSE(engine::WriteFileAtomically(path_, "new", &error));
    EXPECT_NE(error.find(blocker.string()), std::string::npos) << error;
    EXPECT_EQ(Read(path_), "old");
    fs::remove(blocker);

    // Emptied so that the message of the first failure cannot satisfy the check below.
    error.clear();
    const std::string missing = (dir_ / "no such folder" / "data.json").string();
    EXPECT_FALSE(engine::WriteFileAtomically(missing, "x", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(fs::exists(missing));
}

TEST_F(AtomicFileTest, StaleTemporariesOfAKilledWriterAreRemoved) {
    ASSERT_TRUE(engine::WriteFileAtomically(path_, "kept"));
    // Names a temporary as another process would, with a different id after the prefix.
    std::ofstream(engine::AtomicTempPrefix(path_) + "12345") << "half";
    std::ofstream(engine::AtomicTempPrefix(path_) + "999") << "half";
    std::ofstream((dir_ / "other.json.tmp-1").string()) << "someone else's";
    engine::RemoveStaleAtomicTemps(path_);
    EXPECT_EQ(Read(path_), "kept");
    // The two are data.json and the other file's temporary, whose name does not begin with this
    // file's prefix.
    EXPECT_EQ(FilesInFolder(), 2) << "only this file's temporaries go";
}

}  // namespace
