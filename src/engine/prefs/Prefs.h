// Key/value preference store (int, float and string keys) kept in memory and flushed to one
// JSON file. A flush never leaves a torn file; a corrupt file is set aside and the game goes on.
//
//   Prefs::Open(dataDir + "/prefs.json");   // once at boot
//   Prefs::SetInt("currentGameLevel", 3);
//   Prefs::Save();                          // also done by Close() and at exit
#pragma once
#include <string>
#include <string_view>

namespace engine {

enum class PrefsOpenResult {
    Loaded,      // the file was read
    Missing,     // no file yet: an empty store
    Recovered,   // the file was corrupt; it was moved aside and the store is empty
    Unreadable,  // the file exists but could not be read; the store is empty
};

class Prefs {
public:
    // Selects the backing file and loads it. Unsaved changes of a store opened before are saved first.
    static PrefsOpenResult Open(const std::string& filePath);
    // Saves unsaved changes and empties the store.
    static void Close();
    static const std::string& FilePath();

    // A key holds one type; reading it as another type returns the default.
    static int GetInt(std::string_view key, int defaultValue = 0);
    static float GetFloat(std::string_view key, float defaultValue = 0.f);
    static std::string GetString(std::string_view key, std::string_view defaultValue = {});
    static void SetInt(std::string_view key, int value);
    // NaN and infinities have no JSON form; they are refused (logged, the key is unchanged).
    static void SetFloat(std::string_view key, float value);
    static void SetString(std::string_view key, std::string_view value);

    static bool HasKey(std::string_view key);
    static void DeleteKey(std::string_view key);
    static void DeleteAll();

    // Writes unsaved changes to the file. False (logged) when it could not be written, or
    // when no file was opened; the store keeps its values either way.
    static bool Save();
    static bool HasUnsavedChanges();
};

}  // namespace engine
