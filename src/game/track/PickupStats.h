// What the player has set off on the track in the current level, per kind of track object, for
// balancing reports. Counted by the objects themselves; the race report resets and reads it.
#pragma once
#include <array>
#include <map>
#include <string>
#include <string_view>

namespace game {

class PickupStats {
public:
    enum Kind {
        RingBoost,
        PlayerBoost,
        WindZoneBonus,
        LocalTouchImpulse,
        Coin,
        RocketBonus,
        SpringJumper,
        VehicleController,
        BreakWindow,
        DestructableObjects,
        Count
    };

    // The kind's name as reports spell it (the object's type name).
    static std::string_view Name(Kind kind);
    static void Add(Kind kind) {
        counts_[kind] += 1;
        if (onAdd) onAdd(kind);
    }
    // Told of every activation as it is counted (the race's sounds listen); empty by default.
    static inline void (*onAdd)(Kind kind) = nullptr;
    static int Get(Kind kind) { return counts_[kind]; }
    // Not pickups, but counted the same way for the same reports: the player's vehicles wrecked on
    // obstacles and the runners (player or bot) killed by a train.
    static void AddWreck() { wrecks_ += 1; }
    static int Wrecks() { return wrecks_; }
    // `runner` is the runner's name in the race report ("Player", or the bot's race name).
    static void AddTrainDeath(const std::string& runner) { trainDeaths_[runner] += 1; }
    static int TrainDeaths(const std::string& runner) {
        auto it = trainDeaths_.find(runner);
        return it == trainDeaths_.end() ? 0 : it->second;
    }
    static int TrainDeaths() {
        int n = 0;
        for (const auto& [name, count] : trainDeaths_) n += count;
        return n;
    }
    static void Reset() {
        counts_.fill(0);
        wrecks_ = 0;
        trainDeaths_.clear();
    }

private:
    static inline std::array<int, Count> counts_{};
    static inline int wrecks_ = 0;
    static inline std::map<std::string, int> trainDeaths_;
};

}  // namespace game
