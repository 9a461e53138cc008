/*
 * Holds the two base folders in function-local statics and fills in a default on first read if
 * none was set. The getters return references to those statics, so a later setter call changes
 * what an earlier caller sees.
 */
#include "engine/core/Paths.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "engine/core/Log.h"

namespace engine {
namespace {
std::string& DataDir() {
    static std::string d;
    return d;
}
std::string& ContentRoot() {
    static std::string d;
    return d;
}
std::string DefaultDataDir() {
    // A variable that is set but empty counts as unset.
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return std::string(x) + "/runner-race";
    if (const char* h = std::getenv("HOME"); h && *h) return std::string(h) + "/.local/share/runner-race";
    return "./runner-race-data";
}
}  // namespace

const std::string& Paths::PersistentDataPath() {
    if (DataDir().empty()) SetPersistentDataPath(DefaultDataDir());
    return DataDir();
}

void Paths::SetPersistentDataPath(std::string dir) {
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    // Trailing slashes are gone by now, though a lone "/" is kept. The path is stored even if the
    // folder cannot be created; that is only logged.
    DataDir() = dir;
    if (!EnsureDirectory(dir)) Log::Error("cannot create the data folder '{}'", dir);
}

const std::string& Paths::ContentDir() {
    if (ContentRoot().empty()) ContentRoot() = "content";
    return ContentRoot();
}

void Paths::SetContentDir(std::string dir) {
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    ContentRoot() = std::move(dir);
}

bool Paths::EnsureDirectory(const std::string& dir) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    // create_directories returns false for a folder that already exists, so its result is ignored
    // and the outcome is tested instead.
    return !ec && std::filesystem::is_directory(dir, ec);
}

}  // namespace engine
