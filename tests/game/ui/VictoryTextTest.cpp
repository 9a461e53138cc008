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
        {0, 6, "POSITION\n1/6", false},   {0, 12, "POSITION\n1/12", false}, {1, 6, "POSITION\n2/6", true},
        {2, 12, "POSITION\n3/12", true},  {8, 12, "POSITION\n9/12", true},  {9, 12, "POSITION\n10/12", true},
        {10, 12, "POSITION\n11/12", true}, {11, 12, "POSITION\n12/12", true}, {0, 2, "POSITION\n1/2", false},
    };
    for (const auto& c : cases) {
        std::string hud = RaceCounter::ToText(c.place0, 12);
        EXPECT_EQ(VictoryText::PositionLabel(hud, c.runners), c.label) << hud;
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
    EXPECT_TRUE(VictoryText::RestartShown("<size=12>"));
    EXPECT_EQ(VictoryText::PlaceDigits(""), "");
    EXPECT_EQ(VictoryText::PlaceDigits("7"), "7");
    EXPECT_EQ(VictoryText::PlaceDigits("10<size"), "10");
}

}  // namespace
