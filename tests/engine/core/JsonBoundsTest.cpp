/*
 * Checks a scan that measures raw JSON text against a size and a nesting limit before any parsing,
 * and returns an empty string or the reason for refusal.
 */
#include "engine/core/JsonBounds.h"

#include <gtest/gtest.h>

#include <string>

using engine::CheckJsonBounds;
using engine::JsonBounds;

TEST(JsonBounds, AcceptsWithinAndRefusesBeyondEachBound) {
    // At most 64 bytes and three levels of nesting.
    const JsonBounds small{64, 3};
    struct Case {
        std::string text;
        const char* fragment;  // nullptr: accepted
    } cases[] = {
        {R"({"a":[1,{"b":2}]})", nullptr},
        {R"([[[1]]])", nullptr},
        {R"([[[[1]]]])", "deeper than 3"},
        // Brackets inside strings, escaped quotes included, are text, not nesting.
        {R"(["[[[[", "\"[[[[\\", "{{{{"])", nullptr},
        // Closers beyond the openers cannot hide a later deep run.
        {R"(]]]]][[[[1)", "deeper than 3"},
        {std::string(65, ' '), "more than the 64 allowed"},
    };
    for (const auto& c : cases) {
        std::string why = CheckJsonBounds(c.text, small);
        if (!c.fragment)
            EXPECT_EQ(why, "") << c.text;
        else
            EXPECT_NE(why.find(c.fragment), std::string::npos) << c.text << " -> " << why;
    }
}

TEST(JsonBounds, ShippedBoundsStopAHostileDocumentBeforeParsing) {
    // This 1 MiB text passes the size limit, so depth is what stops it.
    EXPECT_NE(CheckJsonBounds(std::string(1u << 20, '['), engine::kExternalJsonBounds).find("deeper"),
              std::string::npos);
    // Just as deep but four times as long, it is refused for its bytes: size is reported ahead of
    // depth.
    EXPECT_NE(CheckJsonBounds(std::string(4u << 20, '['), engine::kExternalJsonBounds).find("bytes"),
              std::string::npos);
    EXPECT_NE(CheckJsonBounds(std::string(9u * 1024u * 1024u, ' '), engine::kContentJsonBounds).find("bytes"),
              std::string::npos);
}
