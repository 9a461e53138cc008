// Broken content folders against the real game and the real checker: each breakage must end
// both with a failure exit and a message naming the file and the JSON path, never with a hang,
// a crash or a silently half-loaded level.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "RunCommand.h"

namespace fs = std::filesystem;

namespace {

using tools_test::ProcessResult;

// Breaks a private copy of the shipped content in one way per table row, then runs the content
// checker and the headless game on it. Both must fail and print the row's expected message, and
// the game must do so just once, without a timeout or a fatal signal. The fixture makes the copy
// and an empty data folder, the row's function does the damage, and the single parameterised test
// runs both programs. Each program gets 120 seconds.
ProcessResult RunCommand(const std::string& command) { return tools_test::RunCommand(command, 120); }

// A file that cannot be opened gives an empty string, which Replace then reports as text not
// found.
std::string ReadText(const fs::path& p) {
    std::stringstream s;
    s << std::ifstream(p).rdbuf();
    return s.str();
}

// Changes the first occurrence only. The assertion matters when the shipped content is edited: a
// search text that no longer matches fails here by name, instead of leaving the content unbroken.
void Replace(const fs::path& file, const std::string& from, const std::string& to) {
    std::string text = ReadText(file);
    size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from << " not in " << file;
    text.replace(at, from.size(), to);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

struct Breakage {
    const char* name;
    std::function<void(const fs::path& content)> apply;
    const char* file;      // the file the message names
    const char* jsonPath;  // and the path inside it
};

// GoogleTest finds this overload by the argument's type and prints the case name in place of the
// struct's raw bytes.
void PrintTo(const Breakage& b, std::ostream* os) { *os << b.name; }

class ContentBreakage : public ::testing::TestWithParam<Breakage> {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("breakage-" + std::to_string(::getpid()) + "-" + GetParam().name);
        fs::remove_all(root_);
        fs::create_directories(root_);
        // The breakage edits files in place, so it must work on a copy and never on the shipped
        // folder.
        fs::copy(RUNNER_CONTENT_DIR, root_ / "content", fs::copy_options::recursive);
        fs::create_directories(root_ / "data");
    }
    void TearDown() override { fs::remove_all(root_); }
    fs::path root_;
};

// The search texts must match the shipped JSON character for character, spaces included, because
// the edit is textual. The last two rows trip different limits: runaway_file writes 9 << 20 =
// 9437184 brackets and is stopped for its size, while deep_file has just 100000 and gets as far as
// the nesting check.
const Breakage kBreakages[] = {
    {"dangling_scene_reference",
     [](const fs::path& c) { Replace(c / "levels/Level01.json", "\"/HUD/SpeedBar\"", "\"/HUD/NoSuchBar\""); },
     "Level01.json", "/speedBarController: dangling reference '/HUD/NoSuchBar'"},
    {"huge_bot_count",
     [](const fs::path& c) { Replace(c / "levels/Level01.json", "\"botCount\": 5", "\"botCount\": 2000000000"); },
     "Level01.json", "/botCount: 2000000000 is outside the allowed range"},
    {"negative_bot_count",
     [](const fs::path& c) { Replace(c / "levels/Level01.json", "\"botCount\": 5", "\"botCount\": -3"); },
     "Level01.json", "/botCount: -3 is outside the allowed range"},
    {"negative_horizontal_count",
     [](const fs::path& c) { Replace(c / "levels/Level01.json", "\"horizontalCount\": 3", "\"horizontalCount\": -1"); },
     "Level01.json", "/horizontalCount: -1 is outside the allowed range"},
    {"infinite_position",
     [](const fs::path& c) {
         // 1e308 is a valid JSON number and fits a double, but it is beyond the range of a float,
         // so it has to be caught by the check for finite values and not by the parser. The line
         // break and indentation are part of the search text.
         Replace(c / "levels/Level01.json", "\"position\": [\n    0,", "\"position\": [\n    1e308,");
     },
     "Level01.json", "/children/0/position: expected an array of 3 finite numbers"},
    {"scene_linked_outside",
     [](const fs::path& c) {
         // The scene keeps its name inside the folder but becomes a link to a copy outside it. The
         // path alone still looks right, so the check has to follow the link.
         fs::copy_file(c / "scenes/gameplay.json", c.parent_path() / "outside.json");
         fs::remove(c / "scenes/gameplay.json");
         fs::create_symlink(c.parent_path() / "outside.json", c / "scenes/gameplay.json");
     },
     "scenes.json", "/scenes/1: scene files must be inside the content folder"},
    {"runaway_file", [](const fs::path& c) { std::ofstream(c / "levels/Level02.json") << std::string(9u << 20, '['); },
     "Level02.json", ": /: the file is"},
    {"deep_file", [](const fs::path& c) { std::ofstream(c / "levels/Level02.json") << std::string(100000, '['); },
     "Level02.json", ": /: the file nests deeper than"},
};

}  // namespace

TEST_P(ContentBreakage, GameAndCheckerFailWithFileAndPath) {
    const Breakage& b = GetParam();
    b.apply(root_ / "content");
    const std::string content = (root_ / "content").string();

    ProcessResult check = RunCommand(std::string(RUNNER_CONTENT_CHECK_BIN) + " " + content);
    EXPECT_EQ(check.exitCode, 1) << check.output;
    EXPECT_NE(check.output.find(b.file), std::string::npos) << check.output;
    EXPECT_NE(check.output.find(b.jsonPath), std::string::npos) << check.output;

    ProcessResult game = RunCommand(std::string(RUNNER_GAME_BIN) + " --headless --levels 1 --seed 1 --content-dir " +
                                    content + " --data-dir " + (root_ / "data").string());
    EXPECT_NE(game.exitCode, 0) << game.output.substr(0, 4000);
    // A nonzero code alone would also accept a hang or a crash. These two checks rule out 124,
    // which timeout returns, and the codes from 128 up that stand for a signal.
    EXPECT_NE(game.exitCode, 124) << "the game hung";
    EXPECT_LT(game.exitCode, 128) << "the game crashed";
    EXPECT_NE(game.output.find(b.jsonPath), std::string::npos) << game.output.substr(0, 4000);
    // One line per cause, however many templates and scenes use the broken one.
    size_t first = game.output.find(b.jsonPath);
    // The second search starts one character past the first match, so any hit is a repeated
    // message.
    if (first != std::string::npos) {
        EXPECT_EQ(game.output.find(b.jsonPath, first + 1), std::string::npos) << game.output.substr(0, 4000);
    }
}

// The row's name becomes part of the test's name, so it must be unique and made of letters, digits
// and underscores. SetUp also uses it in the folder name.
INSTANTIATE_TEST_SUITE_P(Table, ContentBreakage, ::testing::ValuesIn(kBreakages),
                         [](const auto& info) { return std::string(info.param.name); });
