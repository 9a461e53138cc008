#include "game/race/GamePrefs.h"

#if RUNNER_HAS_ENGINE_PREFS
#include "engine/prefs/Prefs.h"
#else
#include <map>
#endif

namespace game {

#if RUNNER_HAS_ENGINE_PREFS
int GamePrefs::GetInt(const std::string& key, int defaultValue) { return engine::Prefs::GetInt(key, defaultValue); }
void GamePrefs::SetInt(const std::string& key, int value) { engine::Prefs::SetInt(key, value); }
void GamePrefs::DeleteKey(const std::string& key) { engine::Prefs::DeleteKey(key); }
bool GamePrefs::HasKey(const std::string& key) { return engine::Prefs::HasKey(key); }
void GamePrefs::Save() { engine::Prefs::Save(); }
#else
namespace {
std::map<std::string, int>& Store() {
    static std::map<std::string, int> s;
    return s;
}
}  // namespace
int GamePrefs::GetInt(const std::string& key, int defaultValue) {
    auto it = Store().find(key);
    return it == Store().end() ? defaultValue : it->second;
}
void GamePrefs::SetInt(const std::string& key, int value) { Store()[key] = value; }
void GamePrefs::DeleteKey(const std::string& key) { Store().erase(key); }
bool GamePrefs::HasKey(const std::string& key) { return Store().count(key) != 0; }
void GamePrefs::Save() {}
#endif

}  // namespace game
