// The game's integer preference keys ("currentGameLevel", "isRestar", "Money") in the
// key/value preference store.
#pragma once
#include <string>

namespace game {

class GamePrefs {
public:
    static int GetInt(const std::string& key, int defaultValue = 0);
    static void SetInt(const std::string& key, int value);
    static void DeleteKey(const std::string& key);
    static bool HasKey(const std::string& key);
    // Flushes the store to disk.
    static void Save();
};

}  // namespace game
