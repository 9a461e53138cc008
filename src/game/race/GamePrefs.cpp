#include "game/race/GamePrefs.h"

#include "engine/prefs/Prefs.h"

namespace game {

int GamePrefs::GetInt(const std::string& key, int defaultValue) { return engine::Prefs::GetInt(key, defaultValue); }
void GamePrefs::SetInt(const std::string& key, int value) { engine::Prefs::SetInt(key, value); }
void GamePrefs::DeleteKey(const std::string& key) { engine::Prefs::DeleteKey(key); }
bool GamePrefs::HasKey(const std::string& key) { return engine::Prefs::HasKey(key); }
// A failed write is logged by the store, which keeps its values; the race goes on.
void GamePrefs::Save() { (void)engine::Prefs::Save(); }

}  // namespace game
