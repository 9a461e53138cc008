/*
 * Checks the 128-bit identifier: its text form, which bad texts are refused, how new ones are made
 * and how they sort.
 */
#include <gtest/gtest.h>

#include <set>
#include <unordered_set>

#include "engine/core/Guid.h"

using namespace engine;

TEST(Guid, TextRoundTripIsHyphenatedLowercase) {
    auto g = Guid::Parse("0123ABCD-4567-89ef-FEDC-ba9876543210");
    ASSERT_TRUE(g.has_value());
    // The first 16 hex digits form hi and the last 16 form lo; upper-case input gives the same
    // value.
    EXPECT_EQ(g->hi, 0x0123abcd456789efull);
    EXPECT_EQ(g->lo, 0xfedcba9876543210ull);
    EXPECT_EQ(g->ToString(), "0123abcd-4567-89ef-fedc-ba9876543210");
    EXPECT_EQ(Guid::Parse(g->ToString()), g);
    EXPECT_EQ(Guid::Parse("0123abcd456789effedcba9876543210"), g);  // plain 32 digits
}

TEST(Guid, RejectsMalformedText) {
    // The last three entries have an accepted length, 36 or 32 characters, so a length check alone
    // would let them through.
    const char* bad[] = {
        "",
        "0123abcd-4567-89ef-fedc-ba987654321",    // short
        "0123abcd-4567-89ef-fedc-ba98765432100",  // long
        "0123abcd_4567-89ef-fedc-ba9876543210",   // wrong separator
        "0123abcd-4567-89ef-fedcb-a9876543210",   // hyphen misplaced
        "0123abcg-4567-89ef-fedc-ba9876543210",   // not hex
        "{0123abcd-4567-89ef-fedc-ba98765432}",
        "0123abcd456789effedcba987654321 ",
        "+123abcd456789effedcba9876543210",
    };
    for (const char* s : bad) EXPECT_FALSE(Guid::Parse(s).has_value()) << '"' << s << '"';
}

TEST(Guid, EmptyIsAllZero) {
    EXPECT_TRUE(Guid::Empty.IsEmpty());
    EXPECT_EQ(Guid::Empty.ToString(), "00000000-0000-0000-0000-000000000000");
    EXPECT_EQ(Guid{}, Guid::Empty);
    EXPECT_EQ(Guid::Parse("00000000000000000000000000000000"), Guid::Empty);
}

TEST(Guid, NewGuidsAreVersion4AndDistinct) {
    std::unordered_set<Guid> seen;
    for (int i = 0; i < 2000; ++i) {
        Guid g = Guid::NewGuid();
        EXPECT_FALSE(g.IsEmpty());
        std::string s = g.ToString();
        // Character 14 opens the third group and holds the version. Character 19 opens the fourth,
        // where the variant bits 10 leave only 8, 9, a or b.
        EXPECT_EQ(s[14], '4') << s;
        EXPECT_TRUE(s[19] == '8' || s[19] == '9' || s[19] == 'a' || s[19] == 'b') << s;
        EXPECT_TRUE(seen.insert(g).second) << "duplicate " << s;
    }
}

TEST(Guid, OrderingMatchesTheTextOrder) {
    // The same values are sorted once as numbers and once as text, then walked side by side;
    // lowercase hex digits sort in the order of their values.
    std::set<Guid> ordered;
    std::set<std::string> texts;
    for (int i = 0; i < 200; ++i) {
        Guid g = Guid::NewGuid();
        ordered.insert(g);
        texts.insert(g.ToString());
    }
    auto t = texts.begin();
    for (const Guid& g : ordered) EXPECT_EQ(g.ToString(), *t++);
    // The high half decides first: b has the largest possible lo and is still smaller.
    Guid a{1, 0}, b{0, ~0ull};
    EXPECT_LT(b, a);
    EXPECT_NE(a, b);
}
