/*
 * Calls RaceCounter::ToText directly, without an engine or scene, and pins its exact markup, so
 * any change to tags, colour or suffix fails here.
 */
#include <gtest/gtest.h>

#include "game/race/RaceCounter.h"

using game::RaceCounter;

namespace {

TEST(RaceCounter, PositionTextTable) {
    // Input is a zero-based place, output one-based: 0 reads 1 with ST, 9 reads 10 with TH.
    const std::pair<int, const char*> cases[] = {
        {0, "1<size=12><color=#FDDF40>ST</color></size>"},   {1, "2<size=12><color=#FDDF40>ND</color></size>"},
        {2, "3<size=12><color=#FDDF40>RD</color></size>"},   {3, "4<size=12><color=#FDDF40>TH</color></size>"},
        {4, "5<size=12><color=#FDDF40>TH</color></size>"},   {5, "6<size=12><color=#FDDF40>TH</color></size>"},
        {9, "10<size=12><color=#FDDF40>TH</color></size>"},  {10, "11<size=12><color=#FDDF40>TH</color></size>"},
        {11, "12<size=12><color=#FDDF40>TH</color></size>"}, {20, "21<size=12><color=#FDDF40>TH</color></size>"},
    };
    for (auto [i, text] : cases) EXPECT_EQ(RaceCounter::ToText(i, 12), text) << i;
}

TEST(RaceCounter, PositionTextUsesTheGivenSize) {
    // A size other than the table's 12, so a hard-coded 12 would fail here.
    EXPECT_EQ(RaceCounter::ToText(0, 30), "1<size=30><color=#FDDF40>ST</color></size>");
}

}  // namespace
