// Typed values passed to and returned from the app's platform-side classes (the same set a JNI
// bridge marshals): strings, 32/64-bit integers, doubles, floats, bools and an analytics bundle.
#pragma once
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace sdk::native {

// The key/value bag handed to an analytics call, filled with putInt, putFloat, ... in order.
class Bundle {
public:
    using Value = std::variant<int32_t, float, double, std::string, int64_t, bool>;
    struct Entry {
        std::string put;  // "putInt", "putFloat", ...
        std::string key;
        Value value;
    };
    void putInt(std::string key, int32_t v) { entries.push_back({"putInt", std::move(key), v}); }
    void putFloat(std::string key, float v) { entries.push_back({"putFloat", std::move(key), v}); }
    void putDouble(std::string key, double v) { entries.push_back({"putDouble", std::move(key), v}); }
    void putString(std::string key, std::string v) { entries.push_back({"putString", std::move(key), std::move(v)}); }
    void putLong(std::string key, int64_t v) { entries.push_back({"putLong", std::move(key), v}); }
    void putBoolean(std::string key, bool v) { entries.push_back({"putBoolean", std::move(key), v}); }
    std::vector<Entry> entries;
};

using Value = std::variant<std::monostate, std::string, int32_t, int64_t, double, float, bool, Bundle>;

// Name of the type a value carries, as a JNI signature would spell it (for messages and the call log).
const char* TypeName(const Value& v);
nlohmann::ordered_json ToJson(const Value& v);

}  // namespace sdk::native
