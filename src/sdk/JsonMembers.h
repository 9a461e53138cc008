// Lenient reading of configuration documents: each member is read on its own; a member of the
// wrong type is reported once (logged as an error by the caller) and skipped, the rest still applies.
// Members are found by exact name first, then case-insensitively.
#pragma once
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace sdk {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

class JsonMembers {
public:
    std::vector<std::string> errors;

    static const Json* Find(const Json& object, const char* name);

    template <class T>
    void operator()(const Json& object, const char* name, T& field, const std::string& path) {
        if (!object.is_object()) return;
        const Json* v = Find(object, name);
        if (!v) return;
        Read(*v, field, path + "." + name);
    }

    void Read(const Json& v, int& out, const std::string& path);
    void Read(const Json& v, bool& out, const std::string& path);
    void Read(const Json& v, double& out, const std::string& path);
    void Read(const Json& v, float& out, const std::string& path);
    void Read(const Json& v, std::string& out, const std::string& path);
    void Read(const Json& v, std::optional<int>& out, const std::string& path);

    template <class T>
    void Read(const Json& v, std::vector<T>& out, const std::string& path) {
        if (v.is_null()) {
            out.clear();
            return;
        }
        if (!v.is_array()) {
            Error(path, "expected an array");
            return;
        }
        std::vector<T> items;
        items.reserve(v.size());
        for (size_t i = 0; i < v.size(); ++i) {
            T item{};
            Read(v[i], item, path + "[" + std::to_string(i) + "]");
            items.push_back(std::move(item));
        }
        out = std::move(items);
    }
    template <class T>
    void Read(const Json& v, std::optional<std::vector<T>>& out, const std::string& path) {
        if (v.is_null()) {
            out.reset();
            return;
        }
        std::vector<T> items;
        size_t before = errors.size();
        Read(v, items, path);
        if (v.is_array() || errors.size() == before) out = std::move(items);
    }
    // Records with their own Read(JsonMembers&, const Json&, path).
    template <class T>
    requires requires(T& t, JsonMembers& m, const Json& j, const std::string& p) { t.Read(m, j, p); }
    void Read(const Json& v, T& out, const std::string& path) {
        if (v.is_null()) {
            out = T{};
            return;
        }
        if (!v.is_object()) {
            Error(path, "expected an object");
            return;
        }
        T fresh{};
        fresh.Read(*this, v, path);
        out = std::move(fresh);
    }
    template <class T>
    requires requires(T& t, JsonMembers& m, const Json& j, const std::string& p) { t.Read(m, j, p); }
    void Read(const Json& v, std::optional<T>& out, const std::string& path) {
        if (v.is_null()) {
            out.reset();
            return;
        }
        T value{};
        Read(v, value, path);
        if (v.is_object()) out = std::move(value);
    }

    void Error(const std::string& path, const std::string& message) { errors.push_back(path + ": " + message); }
};

// Dumps without throwing on invalid UTF-8 (invalid bytes become U+FFFD).
std::string DumpCompact(const OrderedJson& j);
std::string DumpCompact(const Json& j);
// A JSON string literal for `text` (quotes included), for contexts assembled from parts.
std::string JsonQuote(const std::string& text);

}  // namespace sdk
