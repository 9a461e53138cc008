#include "game/race/RaceCounter.h"

namespace game {

std::string RaceCounter::ToText(int i, int size) {
    std::string text = std::to_string(i + 1) + "<size=" + std::to_string(size) + "><color=#FDDF40>";
    switch (i) {
        case 0: return text + "ST</color></size>";
        case 1: return text + "ND</color></size>";
        case 2: return text + "RD</color></size>";
        default: return text + "TH</color></size>";
    }
}

}  // namespace game
