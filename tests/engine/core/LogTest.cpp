// Which messages reach a hook, and whether a message nobody takes is built at all.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Log.h"

namespace {

// An argument that counts how often a message is formatted with it.
struct Counted {
    // A pointer, so the count lands in the test's own variable even though the formatter receives
    // the argument as const or as a copy.
    int* formats;
};

}  // namespace

template <>
struct fmt::formatter<Counted> : fmt::formatter<int> {
    auto format(const Counted& c, fmt::format_context& ctx) const {
        // The count goes up before it is printed, so the first message ever built reads "debug 1",
        // and a message that is dropped unformatted leaves the count at 0.
        ++*c.formats;
        return fmt::formatter<int>::format(*c.formats, ctx);
    }
};

namespace {

using engine::Log;
using engine::LogLevel;

TEST(Log, AHookSeesItsLevelAndAboveAndLinesNobodyTakesAreNeverBuilt) {
    Log::SetQuiet(true);
    std::vector<std::string> errors, all;
    // The hook writes to local vectors by reference, so it has to be removed before they go out of
    // scope. Its level is a lower bound: Exception passes it as well, which is why "thrown"
    // follows "error 1".
    const int errorsOnly = Log::AddHook([&](LogLevel, std::string_view m) { errors.emplace_back(m); }, LogLevel::Error);
    int formats = 0;
    Log::Debug("debug {}", Counted{&formats});
    Log::Info("info {}", Counted{&formats});
    EXPECT_EQ(formats, 0) << "nothing wants debug or info lines: their text is not built";
    EXPECT_FALSE(Log::Wanted(LogLevel::Warning));
    EXPECT_TRUE(Log::Wanted(LogLevel::Error));
    Log::Warning("warning");
    Log::Error("error {}", 1);
    Log::Exception("thrown");
    EXPECT_EQ(errors, (std::vector<std::string>{"error 1", "thrown"}));

    // Without a level argument a hook takes everything from Debug up.
    const int everything = Log::AddHook([&](LogLevel, std::string_view m) { all.emplace_back(m); });
    EXPECT_TRUE(Log::Wanted(LogLevel::Debug));
    Log::Debug("debug {}", Counted{&formats});
    EXPECT_EQ(formats, 1);
    EXPECT_EQ(all, (std::vector<std::string>{"debug 1"}));
    EXPECT_EQ(errors.size(), 2u) << "the errors-only hook does not see the debug line";

    Log::RemoveHook(everything);
    EXPECT_FALSE(Log::Wanted(LogLevel::Debug)) << "the lowest level follows the hooks left";
    Log::RemoveHook(errorsOnly);
    // With quiet still on and no hook left, not even an exception has a taker.
    EXPECT_FALSE(Log::Wanted(LogLevel::Exception));
    Log::SetQuiet(false);
}

}  // namespace
