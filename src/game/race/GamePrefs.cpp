#include "game/race/GamePrefs.h"

#include <set>
#include <string_view>

#include "engine/core/Log.h"
#include "engine/prefs/Prefs.h"

namespace game {

namespace {

struct KeyRange {
    std::string_view key;
    int min, max;
};

// The stored file can be edited or damaged outside the game, and these values index the level
// list and are incremented: a value outside what play can produce is treated as absent. The
// limits leave room far beyond any real progress (a million levels, a billion coins).
constexpr KeyRange kRanges[] = {
    {"currentGameLevel", 0, 1'000'000},
    {"isRestar", 0, 1},
    {"Money", 0, 1'000'000'000},
};

}  // namespace

int GamePrefs::GetInt(const std::string& key, int defaultValue) {
    int value = engine::Prefs::GetInt(key, defaultValue);
    for (const KeyRange& r : kRanges) {
        if (r.key != key || (value >= r.min && value <= r.max)) continue;
        static std::set<std::string, std::less<>> reported;
        if (reported.insert(key).second)
            engine::Log::Warning("stored \"{}\" is {}, outside {}..{}: treated as absent", key, value, r.min, r.max);
        return defaultValue;
    }
    return value;
}
void GamePrefs::SetInt(const std::string& key, int value) { engine::Prefs::SetInt(key, value); }
void GamePrefs::DeleteKey(const std::string& key) { engine::Prefs::DeleteKey(key); }
bool GamePrefs::HasKey(const std::string& key) { return engine::Prefs::HasKey(key); }
// A failed write is logged by the store, which keeps its values; the race goes on.
void GamePrefs::Save() { (void)engine::Prefs::Save(); }

}  // namespace game
