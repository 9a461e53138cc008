// The start grid of the bots: places in rows ahead of the player and the speed factor of each
// place, and the shuffle of the factors. Pure functions, used by BotsLevelSpawn (which shuffles
// with the generator the game's utilities share).
#pragma once
#include <cstdint>
#include <random>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Random.h"

namespace game {

class SpawnLayout {
public:
    // Places relative to the grid origin: full rows of horizontalCount at z = -offset * row,
    // then the remainder r of botCount / horizontalCount: one place at column 1 (r = 1) or two at
    // columns 0 and 2 (r = 2); a larger remainder adds none. horizontalCount < 1 gives no places.
    static void CalculatePlaces(int botCount, int horizontalCount, float offset, std::vector<engine::Vec3>& out);

    // One factor per place, row by row: maxSpeedDiff for the first horizontalCount places,
    // speedDiffIncrease less for each further row.
    static void CalculateSpeedFactors(size_t placeCount, int horizontalCount, float maxSpeedDiff,
                                      float speedDiffIncrease, std::vector<float>& out);

    // Fisher–Yates from the last position down to the second, each swap with a position drawn
    // uniformly from those not yet fixed.
    template <class T>
    static void Shuffle(std::vector<T>& values, engine::Random& random) {
        random.Shuffle(values);
    }
};

}  // namespace game
