// The victory screen's reading of the HUD's position text: the place is the text's leading one or
// two digits (the position texts start with the 1-based place number, then the suffix markup).
#pragma once
#include <string>

namespace game {

struct VictoryText {
    // "POSITION\n" + place + "/" + countPlayer, the place being the first character and the
    // second one too when it is a digit. A text shorter than two characters is read as far as it goes.
    static std::string PositionLabel(const std::string& position, int countPlayer);
    // The restart button shows unless the player won: two-digit places, single digits above 1,
    // and a text with no leading digit at all (no place known: offering a retry is the safe side).
    static bool RestartShown(const std::string& position);
    // The leading place characters ("3", "10"; "" when the text does not start with a digit).
    static std::string PlaceDigits(const std::string& position);
    // The screen's headline by place: "1ST PLACE!", "2ND PLACE!", "3RD PLACE!" on the podium,
    // "FINISHED" below it or when no place is known.
    static std::string Title(const std::string& position);
    // The coins picked up in this level, as the screen shows them ("+12"; "+0" for none).
    static std::string CoinsWon(int coinsShown, int coinsStored);
};

}  // namespace game
