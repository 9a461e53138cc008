/*
 * Keeps preferences in one process-wide map guarded by a mutex and mirrors them to a JSON file
 * with one section per value type. Setters change the map and mark it dirty; the disk is written
 * only when Save, Open, Close or the store's destructor finds that mark. Loading parses into a
 * separate map, so a rejected file leaves an empty store instead of a half-filled one. Open has to
 * run before changes can reach the disk, and because it clears the map, values set earlier without
 * a path are dropped.
 */
#include "engine/prefs/Prefs.h"

#include <chrono>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <variant>

#include "engine/core/AtomicFile.h"
#include "engine/core/JsonBounds.h"
#include "engine/core/Log.h"

namespace engine {
namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {
using Value = std::variant<int, float, std::string>;

// Declared ahead because the destructor of Store, defined inside the struct, already calls it.
std::string Serialize(const std::map<std::string, Value, std::less<>>& values);

struct Store {
    std::mutex mutex;
    std::map<std::string, Value, std::less<>> values;
    // Empty before Open and after Close; no write is attempted while it is empty.
    std::string path;
    // Set by a call that really altered the map, cleared by a successful write. While it is false,
    // SaveLocked reports success without touching the disk.
    bool dirty = false;
    bool warnedNoPath = false;
    std::optional<std::chrono::steady_clock::time_point> lastSaveError;  // when the last failure was logged

    ~Store() {
        // Last chance at exit: what was set is not lost because nobody called Save. The log
        // may already be torn down here, so this write stays silent.
        if (dirty && !path.empty()) WriteFileAtomically(path, Serialize(values));
    }

    // The caller must already hold `mutex`. It is not recursive, so locking it again in here would
    // hang or worse.
    bool SaveLocked();
};

// A function-local static: built on first use, even with several threads racing for it, and
// destroyed at normal exit, which triggers the last write.
Store& TheStore() {
    static Store store;
    return store;
}

std::string Serialize(const std::map<std::string, Value, std::less<>>& values) {
    // Created as objects so that a type without keys is written as {} and not as null, which Parse
    // would refuse as "not an object".
    Json ints = Json::object(), floats = Json::object(), strings = Json::object();
    for (const auto& [key, v] : values) {
        if (auto* i = std::get_if<int>(&v))
            ints[key] = *i;
        else if (auto* f = std::get_if<float>(&v))
            floats[key] = static_cast<double>(*f);
        else
            strings[key] = std::get<std::string>(v);
    }
    Json root = {
        {"version", 1}, {"int", std::move(ints)}, {"float", std::move(floats)}, {"string", std::move(strings)}};
    // Invalid UTF-8 in a string is replaced rather than failing the whole save.
    return root.dump(1, '\t', false, Json::error_handler_t::replace) + "\n";
}

// False when the text is not a store this code wrote.
bool Parse(const std::string& text, std::map<std::string, Value, std::less<>>& out, std::string& why) {
    // A non-empty result is the reason for refusal; the check comes first so that the parser never
    // builds a tree from text outside the bounds.
    if (std::string bound = CheckJsonBounds(text, kExternalJsonBounds); !bound.empty()) {
        why = "the file " + bound;
        return false;
    }
    // The last argument turns exceptions off; a syntax error comes back as a discarded value
    // instead.
    Json root = Json::parse(text, nullptr, false);
    if (root.is_discarded()) {
        why = "not valid JSON (truncated or damaged)";
        return false;
    }
    if (!root.is_object()) {
        why = "top level is not an object";
        return false;
    }
    // A missing section counts as fine and adds no keys, while the first refused entry fails the
    // whole file. The calls below are chained with &&, so `why` keeps the first problem found.
    auto section = [&](const char* name, auto&& accept) {
        auto it = root.find(name);
        if (it == root.end()) return true;
        if (!it->is_object()) {
            why = std::string("\"") + name + "\" is not an object";
            return false;
        }
        for (auto& [key, v] : it->items())
            if (!accept(key, v)) {
                why = std::string("\"") + name + "/" + key + "\" has the wrong type";
                return false;
            }
        return true;
    };
    return section("int",
                   [&](const std::string& key, const Json& v) {
                       // The parser treats 3.0 as a floating-point number, so it is refused here,
                       // whereas the "float" section accepts a plain 3.
                       if (!v.is_number_integer()) return false;
                       auto n = v.get<int64_t>();
                       // Large unsigned numbers are tested in their own type: 18446744073709551615
                       // read as int64_t becomes -1, which would pass the range test below.
                       if (v.is_number_unsigned() && v.get<uint64_t>() > uint64_t(std::numeric_limits<int>::max()))
                           return false;
                       if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max()) return false;
                       out[key] = static_cast<int>(n);
                       return true;
                   }) &&
           section("float",
                   [&](const std::string& key, const Json& v) {
                       if (!v.is_number()) return false;
                       out[key] = static_cast<float>(v.get<double>());
                       return true;
                   }) &&
           section("string", [&](const std::string& key, const Json& v) {
               if (!v.is_string()) return false;
               out[key] = v.get<std::string>();
               return true;
           });
}

// Builds a free name from the path and the local time to the second. If that name is taken it
// tries the suffixes -1, -2 and so on up to -999, since a rename onto an existing file would
// replace an earlier copy.
std::string CorruptName(const std::string& path) {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
    std::string base = path + ".corrupt-" + stamp;
    std::string name = base;
    std::error_code ec;
    for (int i = 1; fs::exists(name, ec) && i < 1000; ++i) name = base + "-" + std::to_string(i);
    return name;
}

// On failure `dirty` stays set, so the next call tries again with the current values.
bool Store::SaveLocked() {
    if (!dirty) return true;
    if (path.empty()) {
        if (!warnedNoPath) Log::Warning("preferences not saved: no file was opened (Prefs::Open)");
        warnedNoPath = true;
        return false;
    }
    std::string error;
    if (!WriteFileAtomically(path, Serialize(values), &error)) {
        // A read-only or full folder fails every save: say so once, then at most once a minute.
        auto now = std::chrono::steady_clock::now();
        // With failures at 0, 20 and 65 seconds, those at 0 and 65 are logged. A successful write
        // resets the timer, so the next failure after it is logged at once.
        if (!lastSaveError || now - *lastSaveError >= std::chrono::minutes(1)) {
            Log::Error("preferences not saved: {}", error);
            lastSaveError = now;
        }
        return false;
    }
    lastSaveError.reset();
    dirty = false;
    return true;
}

// A missing key and a key of another type both give the fallback. The value is copied out while
// the lock is held, so no reference into the map escapes.
template <class T>
T GetTyped(std::string_view key, T fallback) {
    Store& s = TheStore();
    std::lock_guard lock(s.mutex);
    auto it = s.values.find(key);
    if (it == s.values.end()) return fallback;
    if (auto* v = std::get_if<T>(&it->second)) return *v;
    return fallback;
}

// An equal value leaves the store clean, so setting the same thing repeatedly causes no write.
// Variants of different types compare unequal, so replacing int 1 with float 1 counts as a change
// and switches the key's type.
void SetValue(std::string_view key, Value v) {
    Store& s = TheStore();
    std::lock_guard lock(s.mutex);
    auto it = s.values.find(key);
    if (it == s.values.end())
        s.values.emplace(std::string(key), std::move(v));
    else if (it->second != v)
        it->second = std::move(v);
    else
        return;
    s.dirty = true;
}
}  // namespace

PrefsOpenResult Prefs::Open(const std::string& filePath) {
    Store& s = TheStore();
    std::lock_guard lock(s.mutex);
    // Must come before the map and path are replaced, because SaveLocked writes the current values
    // to the current path.
    if (s.dirty && !s.path.empty()) s.SaveLocked();
    s.values.clear();
    s.dirty = false;
    s.path = filePath;
    s.warnedNoPath = false;
    RemoveStaleAtomicTemps(filePath);

    std::error_code ec;
    if (!fs::exists(filePath, ec)) return PrefsOpenResult::Missing;
    std::ifstream in(filePath, std::ios::binary);
    std::stringstream buffer;
    if (in) buffer << in.rdbuf();
    // An empty file passes this test, because the failed copy marks `buffer` and not `in`; Parse
    // then rejects it as damaged.
    if (!in || in.bad()) {
        Log::Error("preferences file {} could not be read; starting empty", filePath);
        return PrefsOpenResult::Unreadable;
    }
    std::map<std::string, Value, std::less<>> loaded;
    std::string why;
    if (Parse(buffer.str(), loaded, why)) {
        s.values = std::move(loaded);
        return PrefsOpenResult::Loaded;
    }
    // The damaged file is moved away so that the next save does not overwrite its content.
    const std::string aside = CorruptName(filePath);
    fs::rename(filePath, aside, ec);
    if (ec)
        Log::Error("preferences file {} is corrupt ({}) and could not be moved aside ({}); starting empty", filePath,
                   why, ec.message());
    else
        Log::Error("preferences file {} is corrupt ({}); moved to {}, starting empty", filePath, why, aside);
    return PrefsOpenResult::Recovered;
}

// Saving precedes clearing for the same reason as in Open. Setters still work in memory
// afterwards, but saving their changes fails until a file is opened again.
void Prefs::Close() {
    Store& s = TheStore();
    std::lock_guard lock(s.mutex);
    if (s.dirty && !s.path.empty()) s.SaveLocked();
    s.values.clear();
    s.dirty = false;
    s.path.clear();
}

const std::string& Prefs::FilePath() { return TheStore().path; }

int Prefs::GetInt(std::string_view key, int d) { return GetTyped<int>(key, d); }
float Prefs::GetFloat(std::string_view key, float d) { return GetTyped<float>(key, d); }
std::string Prefs::GetString(std::string_view key, std::string_view d) {
    return GetTyped<std::string>(key, std::string(d));
}

void Prefs::SetInt(std::string_view key, int value) { SetValue(key, value); }
void Prefs::SetFloat(std::string_view key, float value) {
    // The JSON library writes such a number as null, which Parse would refuse on the next load,
    // costing the user every other key as well.
    if (!std::isfinite(value)) {
        Log::Warning("preference '{}' not set: {} cannot be stored", key, value);
        return;
    }
    SetValue(key, value);
}
void Prefs::SetString(std::string_view key, std::string_view value) { SetValue(key, std::string(value)); }

bool Prefs::HasKey(std::string_view key) {
    Store& s = TheStore();
    std::lock_guard lock(s.mutex);
    return s.values.find(key) != s.values.end();
}

// Deleting an absent key does not mark the store dirty, so it causes no write.
void Prefs::DeleteKey(std::string_view key) {
    Store& s = TheStore();
    std::lock_guard lock(s.mutex);
    auto it = s.values.find(key);
    if (it == s.values.end()) return;
    s.values.erase(it);
    s.dirty = true;
}

void Prefs::DeleteAll() {
    Store& s = TheStore();
    std::lock_guard lock(s.mutex);
    if (s.values.empty()) return;
    s.values.clear();
    s.dirty = true;
}

bool Prefs::Save() {
    Store& s = TheStore();
    std::lock_guard lock(s.mutex);
    return s.SaveLocked();
}

bool Prefs::HasUnsavedChanges() {
    Store& s = TheStore();
    std::lock_guard lock(s.mutex);
    return s.dirty;
}

}  // namespace engine
