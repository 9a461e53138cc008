// The field of the shipped levels as the player meets it: no bot wears the player's look.
#include <gtest/gtest.h>

#include <map>

#include "ShippedGame.h"
#include "engine/anim/CharacterRig.h"
#include "game/bots/BotRunner.h"
#include "game/runner/PlayerCharModel.h"
#include "game/runner/PlayerRunner.h"
#include "game/runner/SkinSelector.h"

namespace {

using shipped::ShippedGame;

int Wrapped(int skin) {
    const int n = static_cast<int>(engine::CharacterRig::Skins().size());
    return ((skin % n) + n) % n;
}

// Many draws (five bots per level over many seeds): a bot in the player's colours would be taken
// for the player. With eight looks a random draw gives one in about every two fields of five.
TEST(FieldLooks, NoBotEverWearsThePlayersSkinAndTheOtherLooksAreAllUsed) {
    std::map<int, int> worn;
    int bots = 0;
    for (uint64_t seed = 1; seed <= 16; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        ShippedGame game(seed, /*autopilot=*/false);
        ASSERT_TRUE(game.up());
        game.Run(30);  // a look chosen on creation shows a tenth of a second later
        game::PlayerRunner* player = ShippedGame::Player();
        ASSERT_NE(player, nullptr);
        auto* playerRig = player->_playerCharModelmodel->GetComponentInChildren<engine::CharacterRig>(true);
        ASSERT_NE(playerRig, nullptr);
        const int mine = Wrapped(playerRig->skin);
        for (game::BotRunner* bot : engine::FindObjectsOfType<game::BotRunner>()) {
            auto* skin = bot->_model->gameObject()->GetComponentInChildren<game::SkinSelector>(true);
            ASSERT_NE(skin, nullptr);
            ASSERT_NE(skin->rig.Get(), nullptr);
            EXPECT_NE(Wrapped(skin->selectedIndex), mine) << bot->gameObject()->name << " was given the player's look";
            EXPECT_NE(Wrapped(skin->rig->skin), mine) << bot->gameObject()->name << " shows the player's look";
            ++worn[Wrapped(skin->rig->skin)];
            ++bots;
        }
    }
    ASSERT_GE(bots, 16 * 5);
    // Every other look turns up; none is favoured several times over (a draw moved on by one
    // would make the look after the player's twice as common as the rest).
    const int looks = static_cast<int>(engine::CharacterRig::Skins().size()) - 1;
    EXPECT_EQ(static_cast<int>(worn.size()), looks);
    for (auto [skin, count] : worn) EXPECT_LT(count, 2.2f * bots / looks) << "look " << skin;
}

}  // namespace
