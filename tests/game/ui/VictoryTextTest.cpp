/*
 * Checks the strings and the retry rule derived from the race place shown in the HUD, and the text
 * for coins won. The place arrives as rich text, its number followed by size and colour tags, and
 * only the leading digits count. Some tests take that text from RaceCounter::ToText, others spell
 * it out by hand.
 */
#include <gtest/gtest.h>

#include "game/race/RaceCounter.h"
#include "game/ui/VictoryText.h"

using game::RaceCounter;
using game::VictoryText;

namespace {

struct VictoryCase {
    int place0;  // 0-based place the HUD showed
    int runners;
    const char* label;
    bool restart;
};

TEST(VictoryText, LabelAndRestartRuleForThePlacesTheGameProduces) {
    const VictoryCase cases[] = {
        {0, 6, "POSITION\n1/6", false},    {0, 12, "POSITION\n1/12", false},  {1, 6, "POSITION\n2/6", true},
        {2, 12, "POSITION\n3/12", true},   {8, 12, "POSITION\n9/12", true},   {9, 12, "POSITION\n10/12", true},
        {10, 12, "POSITION\n11/12", true}, {11, 12, "POSITION\n12/12", true}, {0, 2, "POSITION\n1/2", false},
    };
    for (const auto& c : cases) {
        // ToText takes the 0-based place, so 9 reads as 10 in the label. Its second argument stays
        // 12 while runners varies, which shows that the label's total comes from c.runners.
        std::string hud = RaceCounter::ToText(c.place0, 12);
        EXPECT_EQ(VictoryText::PositionLabel(hud, c.runners), c.label) << hud;
        // The retry is offered for each place but the first; 10, 11 and 12 also begin with a 1 and
        // must not pass for a win.
        EXPECT_EQ(VictoryText::RestartShown(hud), c.restart) << hud;
    }
}

TEST(VictoryText, ShortTextsAreNeverReadPastTheirEnd) {
    EXPECT_EQ(VictoryText::PositionLabel("", 6), "POSITION\n/6");
    EXPECT_EQ(VictoryText::PositionLabel("4", 6), "POSITION\n4/6");
    EXPECT_EQ(VictoryText::PositionLabel("12", 12), "POSITION\n12/12");
    EXPECT_FALSE(VictoryText::RestartShown("1"));
    EXPECT_TRUE(VictoryText::RestartShown("4"));
    EXPECT_TRUE(VictoryText::RestartShown("")) << "no known place: offer the retry";
    // The 12 sits inside a tag, not at the front, so it is no place and the result is the same as
    // for an empty text.
    EXPECT_TRUE(VictoryText::RestartShown("<size=12>"));
    EXPECT_EQ(VictoryText::PlaceDigits(""), "");
    EXPECT_EQ(VictoryText::PlaceDigits("7"), "7");
    EXPECT_EQ(VictoryText::PlaceDigits("10<size"), "10");
}

TEST(VictoryText, TitleByPlace) {
    // The first three places have titles of their own; other places, and an empty text, fall back
    // to the plain one.
    const std::pair<const char*, const char*> cases[] = {
        {"1<size=12><color=#FDDF40>ST</color></size>", "1ST PLACE!"},
        {"2<size=12><color=#FDDF40>ND</color></size>", "2ND PLACE!"},
        {"3<size=12><color=#FDDF40>RD</color></size>", "3RD PLACE!"},
        {"4<size=12><color=#FDDF40>TH</color></size>", "FINISHED"},
        {"11<size=12><color=#FDDF40>TH</color></size>", "FINISHED"},
        {"12<size=12><color=#FDDF40>TH</color></size>", "FINISHED"},  // not read as "1"
        {"", "FINISHED"},
    };
    for (auto [position, title] : cases) EXPECT_EQ(game::VictoryText::Title(position), title) << position;
}

TEST(VictoryText, CoinsWonAreTheHudCountAboveTheStoredTotal) {
    // HUD count minus stored total, 57 - 45 = 12, with the plus sign kept even at zero.
    EXPECT_EQ(game::VictoryText::CoinsWon(57, 45), "+12");
    EXPECT_EQ(game::VictoryText::CoinsWon(45, 45), "+0");
    EXPECT_EQ(game::VictoryText::CoinsWon(3, 0), "+3");
    EXPECT_EQ(game::VictoryText::CoinsWon(0, 7), "+0");  // never a negative win
}

}  // namespace
