/*
 * Looks up JSON members and converts them to C++ types with some leniency, and writes JSON as
 * compact text. A Read that cannot convert reports an error with the member's path and leaves
 * `out` as it was, so defaults set beforehand survive.
 */
#include "sdk/JsonMembers.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace sdk {
namespace {
// Characters pass through unsigned char because tolower is undefined for negative values.
bool EqualsIgnoreCase(const std::string& a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    // Both texts must end together, so "ab" does not match "abc".
    return i == a.size() && !b[i];
}
}  // namespace

// An exact match wins; otherwise the first key that matches without regard to case is taken. With
// {"Level":1,"level":2}, "level" finds 2 and "LEVEL" finds 1. `object` must be a JSON object, and
// the returned pointer is good only while it lives unchanged.
const Json* JsonMembers::Find(const Json& object, const char* name) {
    auto it = object.find(name);
    if (it != object.end()) return &*it;
    for (auto i = object.begin(); i != object.end(); ++i)
        if (EqualsIgnoreCase(i.key(), name)) return &*i;
    return nullptr;
}

void JsonMembers::Read(const Json& v, int& out, const std::string& path) {
    constexpr double lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
    // Must come before the integer test, which is also true for unsigned values: a number above
    // the int64 range would wrap there and could slip past the range check.
    if (v.is_number_unsigned()) {
        uint64_t u = v.get<uint64_t>();
        if (u > static_cast<uint64_t>(hi)) return Error(path, "integer out of range");
        out = static_cast<int>(u);
        return;
    }
    if (v.is_number_integer()) {
        int64_t x = v.get<int64_t>();
        if (x < lo || x > hi) return Error(path, "integer out of range");
        out = static_cast<int>(x);
        return;
    }
    if (v.is_number_float()) {
        double d = v.get<double>();
        // Accepts 3.0 as 3, but refuses 3.5 and 1e10. The range is checked before the cast, which
        // would be undefined outside it.
        if (!std::isfinite(d) || d != std::floor(d) || d < lo || d > hi) return Error(path, "expected an integer");
        out = static_cast<int>(d);
        return;
    }
    if (v.is_string()) {
        const std::string& s = v.get_ref<const std::string&>();
        int x = 0;
        auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), x);
        // The whole string must be a number in range: "42" passes, while "42a", " 42" and "" go on
        // to the error below.
        if (ec == std::errc() && p == s.data() + s.size() && !s.empty()) {
            out = x;
            return;
        }
    }
    Error(path, "expected an integer");
}

void JsonMembers::Read(const Json& v, std::optional<int>& out, const std::string& path) {
    if (v.is_null()) {
        out.reset();
        return;
    }
    int x = 0;
    // The inner Read returns nothing, so an unchanged error count is the sign of success. On
    // failure `out` keeps its old value; only null clears it.
    size_t before = errors.size();
    Read(v, x, path);
    if (errors.size() == before) out = x;
}

void JsonMembers::Read(const Json& v, bool& out, const std::string& path) {
    if (v.is_boolean()) {
        out = v.get<bool>();
        return;
    }
    // Text in any case is accepted, such as "True"; numbers like 1 are not.
    if (v.is_string()) {
        const std::string& s = v.get_ref<const std::string&>();
        if (EqualsIgnoreCase(s, "true")) {
            out = true;
            return;
        }
        if (EqualsIgnoreCase(s, "false")) {
            out = false;
            return;
        }
    }
    Error(path, "expected true or false");
}

void JsonMembers::Read(const Json& v, double& out, const std::string& path) {
    if (v.is_number()) {
        out = v.get<double>();
        return;
    }
    Error(path, "expected a number");
}

void JsonMembers::Read(const Json& v, float& out, const std::string& path) {
    if (v.is_number()) {
        out = v.get<float>();
        return;
    }
    Error(path, "expected a number");
}

void JsonMembers::Read(const Json& v, std::string& out, const std::string& path) {
    if (v.is_null()) {
        out.clear();
        return;
    }
    if (v.is_string()) {
        out = v.get<std::string>();
        return;
    }
    // Scalars are taken as their text, as a lenient reader would.
    if (v.is_number() || v.is_boolean()) {
        // The number 7 becomes "7" and true becomes "true".
        out = v.dump();
        return;
    }
    Error(path, "expected a string");
}

// An indent of -1 keeps the output on one line, as the call log needs. Invalid UTF-8 is replaced
// instead of making dump throw.
std::string DumpCompact(const OrderedJson& j) { return j.dump(-1, ' ', false, OrderedJson::error_handler_t::replace); }
std::string DumpCompact(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }
// The result includes the surrounding quotes, with quotes and control characters inside escaped.
std::string JsonQuote(const std::string& text) { return DumpCompact(Json(text)); }

}  // namespace sdk
