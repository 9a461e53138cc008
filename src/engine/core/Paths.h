// Where the game keeps its data: the persistent data folder (preference store, SDK files)
// and the content folder. Both are set once at start-up from the command line.
#pragma once
#include <string>

namespace engine {

class Paths {
public:
    // Default: $XDG_DATA_HOME/runner-race, else ~/.local/share/runner-race. Created on demand.
    static const std::string& PersistentDataPath();
    static void SetPersistentDataPath(std::string dir);
    static const std::string& ContentDir();
    static void SetContentDir(std::string dir);
    static std::string ContentPath(const std::string& relative) { return ContentDir() + "/" + relative; }
    // Creates the folder (and parents); false when it cannot.
    [[nodiscard]] static bool EnsureDirectory(const std::string& dir);
};

}  // namespace engine
