/*
 * Computes the bots' start places and, separately, a speed factor for each place. Both lists run
 * row by row, so index k means the same place in each. Both functions clear the output first, so
 * unusable counts leave it empty.
 */
#include "game/bots/SpawnLayout.h"

namespace game {

using engine::Vec3;

void SpawnLayout::CalculatePlaces(int botCount, int horizontalCount, float offset, std::vector<Vec3>& out) {
    out.clear();
    if (horizontalCount < 1 || botCount < 1) return;
    // With 8 bots in 3 columns, rows is 2 and rest is 2: six places fill z = 0 and -offset, and
    // two more stand at z = -2 * offset.
    const int rows = botCount / horizontalCount;
    const int rest = botCount % horizontalCount;
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < horizontalCount; ++j) out.emplace_back(offset * j, 0.f, -offset * i);
    // The last row is laid out for three columns: one bot in the middle, or two at the sides.
    if (rest == 1) {
        out.emplace_back(offset * 1, 0.f, -offset * rows);
    } else if (rest == 2) {
        out.emplace_back(0.f, 0.f, -offset * rows);
        out.emplace_back(offset * 2, 0.f, -offset * rows);
    }
}

void SpawnLayout::CalculateSpeedFactors(size_t placeCount, int horizontalCount, float maxSpeedDiff,
                                        float speedDiffIncrease, std::vector<float>& out) {
    out.clear();
    if (horizontalCount < 1) return;
    for (size_t k = 0; k < placeCount; ++k) {
        // With 3 columns, place 7 falls in row 2 and gets maxSpeedDiff - 2 * speedDiffIncrease.
        size_t row = k / static_cast<size_t>(horizontalCount);
        out.push_back(maxSpeedDiff - speedDiffIncrease * static_cast<float>(row));
    }
}

}  // namespace game
