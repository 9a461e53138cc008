#include "game/ui/VictoryText.h"

#include <cctype>

namespace game {
namespace {
bool IsDigitAt(const std::string& s, size_t i) {
    return i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]));
}
}  // namespace

std::string VictoryText::PlaceDigits(const std::string& position) {
    if (!IsDigitAt(position, 0)) return {};
    return IsDigitAt(position, 1) ? position.substr(0, 2) : position.substr(0, 1);
}

std::string VictoryText::PositionLabel(const std::string& position, int countPlayer) {
    // Only the first character is taken unchecked as the place; the second joins when it is a digit.
    std::string place;
    if (!position.empty()) place += position[0];
    if (IsDigitAt(position, 1)) place += position[1];
    return "POSITION\n" + place + "/" + std::to_string(countPlayer);
}

bool VictoryText::RestartShown(const std::string& position) {
    if (IsDigitAt(position, 1)) return true;
    if (!IsDigitAt(position, 0)) return true;
    return position[0] - '0' > 1;
}

std::string VictoryText::Title(const std::string& position) {
    static const char* const podium[] = {"1ST PLACE!", "2ND PLACE!", "3RD PLACE!"};
    std::string digits = PlaceDigits(position);
    if (digits.size() == 1 && digits[0] >= '1' && digits[0] <= '3') return podium[digits[0] - '1'];
    return "FINISHED";
}

std::string VictoryText::CoinsWon(int coinsShown, int coinsStored) {
    // The stored total is written only when the player goes on, so the HUD's count above it is
    // what this level brought.
    return "+" + std::to_string(coinsShown > coinsStored ? coinsShown - coinsStored : 0);
}

}  // namespace game
