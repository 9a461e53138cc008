// Rich-text parsing: nesting, unclosed and stray tags, unknown tags shown as text.
#include <gtest/gtest.h>

#include "engine/ui/RichText.h"
#include "engine/ui/TextLayout.h"

using namespace engine;

namespace {

// One expected run. A size of 0 stands for text outside any size tag, as "plain" or the trailing
// "d" in the nesting case.
struct RunSpec {
    std::string text;
    float size;
    std::string color;  // "" for none, else "#RRGGBB"
};

// Runs are listed in source order, and an empty list means the input must give no runs at all.
struct Case {
    const char* input;
    std::vector<RunSpec> runs;
};

// Rounds instead of truncating, since a channel such as 223/255 times 255 may land just below 223.
// Alpha is left out, so #11223380 compares as #112233.
std::string Hex(const Color& c) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "#%02X%02X%02X", static_cast<int>(std::lround(c.r * 255)),
                  static_cast<int>(std::lround(c.g * 255)), static_cast<int>(std::lround(c.b * 255)));
    return buf;
}

class RichTextParse : public ::testing::TestWithParam<Case> {};

TEST_P(RichTextParse, Runs) {
    const Case& c = GetParam();
    std::vector<TextRun> runs;
    RichText::Parse(c.input, runs);
    // Run offsets count bytes of the tagged input, so the slices are cut from that and not from
    // the stripped text.
    std::string_view in(c.input);
    // Has to stop the test on a mismatch, because the loop indexes the expected runs with the same
    // i.
    ASSERT_EQ(runs.size(), c.runs.size()) << c.input;
    for (size_t i = 0; i < runs.size(); ++i) {
        EXPECT_EQ(in.substr(runs[i].begin, runs[i].end - runs[i].begin), c.runs[i].text) << c.input << " run " << i;
        EXPECT_FLOAT_EQ(runs[i].size, c.runs[i].size) << c.input << " run " << i;
        EXPECT_EQ(runs[i].hasColor ? Hex(runs[i].color) : "", c.runs[i].color) << c.input << " run " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, RichTextParse,
    ::testing::Values(Case{"plain", {{"plain", 0, ""}}},
                      // The race position text: digits then a smaller yellow suffix.
                      Case{"1<size=12><color=#FDDF40>ST</color></size>", {{"1", 0, ""}, {"ST", 12, "#FDDF40"}}},
                      Case{"36<size=12><color=#FDDF40>KM/H</color></size>", {{"36", 0, ""}, {"KM/H", 12, "#FDDF40"}}},
                      // Nesting restores the outer style after the inner closes.
                      Case{"<size=40>a<size=20>b</size>c</size>d",
                           {{"a", 40, ""}, {"b", 20, ""}, {"c", 40, ""}, {"d", 0, ""}}},
                      Case{"<color=#FF0000>r<color=#00FF00>g</color>r</color>",
                           {{"r", 0, "#FF0000"}, {"g", 0, "#00FF00"}, {"r", 0, "#FF0000"}}},
                      // Eight-digit colours carry alpha.
                      Case{"<color=#11223380>x</color>", {{"x", 0, "#112233"}}},
                      // Unclosed tags run to the end.
                      Case{"a<size=10>b", {{"a", 0, ""}, {"b", 10, ""}}},
                      // A closer without an opener and unknown or malformed tags are text.
                      Case{"a</size>b", {{"a</size>b", 0, ""}}}, Case{"<b>bold</b>", {{"<b>bold</b>", 0, ""}}},
                      Case{"<size=abc>x", {{"<size=abc>x", 0, ""}}},
                      Case{"<color=#12345>x", {{"<color=#12345>x", 0, ""}}},
                      Case{"<color=red>x", {{"<color=red>x", 0, ""}}}, Case{"1 < 2 > 0", {{"1 < 2 > 0", 0, ""}}},
                      Case{"<<size=5>x", {{"<", 0, ""}, {"x", 5, ""}}}, Case{"", {}}));

TEST(RichText, StripKeepsOnlyVisibleText) {
    EXPECT_EQ(RichText::Strip("POSITION\n<size=80>3</size>/6"), "POSITION\n3/6");
    EXPECT_EQ(RichText::Strip("<i>x</i>"), "<i>x</i>");
}

// Each call gives two runs, which fit the reserved 8. If calls appended instead of refilling, 100
// of them would need 200 slots and the buffer would have to move.
TEST(RichText, ParseDoesNotAllocateWithCapacity) {
    std::vector<TextRun> runs;
    runs.reserve(8);
    const TextRun* data = runs.data();
    for (int i = 0; i < 100; ++i) RichText::Parse("12<size=12><color=#FDDF40>KM/H</color></size>", runs);
    EXPECT_EQ(runs.data(), data);
}

TEST(Utf8, DecodesMultiByteAndRejectsBrokenSequences) {
    // Sequences of 1, 2, 3 and 4 bytes, then a lead byte with nothing after it: 11 bytes in all.
    std::string s = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xC3";
    size_t i = 0;
    // Each call moves i past what it decoded, here to 1, 3, 6 and 10, so the order of these checks
    // matters.
    EXPECT_EQ(DecodeUtf8(s, i), 'a');
    EXPECT_EQ(DecodeUtf8(s, i), 0xE9u);
    EXPECT_EQ(DecodeUtf8(s, i), 0x20ACu);
    EXPECT_EQ(DecodeUtf8(s, i), 0x1F600u);
    EXPECT_EQ(DecodeUtf8(s, i), 0xFFFDu);  // truncated
    // The broken byte is consumed too, taking i from 10 to 11, so a loop over the string still
    // ends.
    EXPECT_EQ(i, s.size());
}

}  // namespace
