// The per-level race result: the one-line summary `--levels N` prints and the JSON object, one
// per line, that `--race-report FILE` holds (members in a fixed order, so reports diff cleanly).
#pragma once
#include <array>
#include <string>
#include <vector>

#include "game/track/PickupStats.h"

namespace game {

// One runner of a level's field as the report gives it. A bot keeps its entry across its
// replacements (the successor carries on its counts).
struct FieldEntry {
    std::string name;
    bool player = false;
    bool finished = false;
    int order = 0;           // 1-based finish order; unfinished runners follow, ranked by progress
    float finishTime = 0.f;  // game seconds from the first touch to the finish
    float progress = 0.f;    // way completeness at the end of the level (finished runners above 1)
    int deaths = 0;
    int teleports = 0;
    int respawns = 0;
    int backwardThrows = 0;  // times carried backwards while running (a fault when above 0)
    int wrecks = 0;          // vehicles lost on obstacles (only the player drives)
    int trainDeaths = 0;     // deaths under a train
};

// An interstitial or rewarded ad the level asked for: "int_start"/"rew_start" when it was shown,
// "int_refused"/"rew_refused" when the SDK answered at once without one.
struct AdRecord {
    std::string event;
    std::string placement;
};

struct LevelResult {
    int level = 0;   // 1-based level number
    int entry = -1;  // list entry instantiated
    int levelsInList = 0;
    float timeSeconds = 0.f;  // game seconds from the first touch to the finish
    int deaths = 0;
    bool finished = false;
    int place = 0;                  // the player's finishing place (1 = first); 0 when the player did not finish
    int runners = 0;                // size of the field: the player and the bots that started
    std::vector<FieldEntry> field;  // by order
    int backwardThrows = 0;         // the field's sum
    std::vector<AdRecord> ads;      // in the order asked for, the level-complete one last
    int coins = 0;                  // collected by the player in the level
    // The player's activations of each kind of track object, by PickupStats kind.
    std::array<int, PickupStats::Count> pickups{};
    float bestTimeSeconds = -1.f;  // the entry's best time after this level (< 0: none yet)
    bool ghost = false;            // a stored best run raced along as a ghost

    std::string Line() const;
    std::string Json() const;
};

}  // namespace game
