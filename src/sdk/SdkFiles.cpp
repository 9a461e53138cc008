/*
 * Helpers for file reads, UTF-16 measurement of UTF-8 text, URL text and device facts. Utf16Length
 * and Utf16Prefix both step through text with Decode, so they agree on what counts as one
 * character. The device functions prefer a value from SdkSettings::Current() and ask the machine
 * only when that is empty, so settings must be loaded before they are called.
 */
#include "sdk/SdkFiles.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "sdk/SdkSettings.h"

namespace sdk {

std::optional<std::string> ReadFile(const std::string& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error) *error = "cannot open " + path;
        return std::nullopt;
    }
    std::stringstream ss;
    // For an empty file this sets the fail state on ss, not on in, so the result is an empty
    // string and not an error.
    ss << in.rdbuf();
    if (in.bad()) {
        if (error) *error = "cannot read " + path;
        return std::nullopt;
    }
    return ss.str();
}

bool FileExists(const std::string& path) {
    // With an error_code the check does not throw; a path that cannot be examined counts as no
    // file.
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

namespace {
// Length of the UTF-8 sequence starting at s[i] and its UTF-16 size; invalid bytes are 1 and 1.
void Decode(const std::string& s, size_t i, size_t& bytes, size_t& units) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // The lead byte gives the length: 0xC3 starts two bytes, 0xE2 three, 0xF0 four. A continuation
    // byte such as 0x80 gives 0, which is invalid.
    size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    // A sequence cut off by the end of the text is treated as invalid, which also keeps the loop
    // below within the string.
    if (n == 0 || i + n > s.size()) {
        bytes = units = 1;
        return;
    }
    for (size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) {
            // Consumes just the lead byte, so callers still advance and try again at the next
            // byte.
            bytes = units = 1;
            return;
        }
    bytes = n;
    // Four-byte characters lie above U+FFFF and need a surrogate pair in UTF-16.
    units = n == 4 ? 2 : 1;
}
}  // namespace

size_t Utf16Length(const std::string& text) {
    size_t units = 0;
    for (size_t i = 0; i < text.size();) {
        size_t b, u;
        Decode(text, i, b, u);
        i += b;
        units += u;
    }
    return units;
}

std::string Utf16Prefix(const std::string& text, size_t units) {
    size_t i = 0, used = 0;
    while (i < text.size()) {
        size_t b, u;
        Decode(text, i, b, u);
        // Stops before a character that does not fit whole. With units = 2, an "a" followed by an
        // emoji yields "a", because 1 + 2 exceeds 2.
        if (used + u > units) break;
        used += u;
        i += b;
    }
    return text.substr(0, i);
}

std::string PercentEncode(const std::string& value) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(value.size());
    // Unsigned, so bytes above 0x7F stay non-negative, as std::isalnum requires, and the shift
    // below gives an index from 0 to 15.
    for (unsigned char c : value) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            // High digit first: a space, 0x20, becomes "%20" and '/', 0x2F, becomes "%2F".
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string RedactQueryValues(const std::string& url) {
    size_t query = url.find('?');
    if (query == std::string::npos) return url;
    size_t end = url.find('#', query);
    std::string out = url.substr(0, query + 1);
    std::string_view rest(url.data() + query + 1, (end == std::string::npos ? url.size() : end) - query - 1);
    bool first = true;
    // Handles one pair per pass: "?a=1&b&c=" becomes "?a=***&***&c=***". An empty value is masked
    // too, so the log does not show whether one was set.
    while (true) {
        size_t amp = rest.find('&');
        std::string_view pair = rest.substr(0, amp);
        if (!first) out += '&';
        first = false;
        size_t eq = pair.find('=');
        if (eq == std::string_view::npos) {
            // A bare value is still a value.
            if (!pair.empty()) out += "***";
        } else {
            out.append(pair.substr(0, eq));
            out += "=***";
        }
        if (amp == std::string_view::npos) break;
        rest.remove_prefix(amp + 1);
    }
    return out;
}

std::string DeviceModel() {
    if (!SdkSettings::Current().deviceModel.empty()) return SdkSettings::Current().deviceModel;
    if (auto name = ReadFile("/sys/class/dmi/id/product_name")) {
        while (!name->empty() && (name->back() == '\n' || name->back() == ' ')) name->pop_back();
        if (!name->empty()) return *name;
    }
    utsname u{};
    if (::uname(&u) == 0) return std::string("Linux PC ") + u.machine;
    return "Linux PC";
}

std::string OperatingSystem() {
    if (!SdkSettings::Current().deviceOs.empty()) return SdkSettings::Current().deviceOs;
    utsname u{};
    if (::uname(&u) == 0) return std::string("Linux ") + u.release;
    return "Linux";
}

std::string DeviceUniqueIdentifier() {
    if (!SdkSettings::Current().deviceUniqueIdentifier.empty()) return SdkSettings::Current().deviceUniqueIdentifier;
    // Derived from the machine id and the app, so the raw machine id never leaves the device.
    std::string seed = ReadFile("/etc/machine-id").value_or("") + "|" + SdkSettings::Current().bundleId;
    // Only the separator is left when both the machine id and bundleId are empty; the host id then
    // supplies something to hash.
    if (seed.size() <= 1) seed += std::to_string(::gethostid());
    uint64_t h1 = 1469598103934665603ull, h2 = 0x9E3779B97F4A7C15ull;
    for (unsigned char c : seed) {
        // Two differently mixed 64-bit hashes over the same bytes form a 128-bit result. A change
        // to the seed or to these constants gives existing installs a new identifier.
        h1 = (h1 ^ c) * 1099511628211ull;
        h2 = (h2 ^ c) * 0x100000001B3ull + (h2 >> 29);
    }
    // Two 16-digit hex numbers and the terminating zero: 32 + 1.
    char buf[33];
    std::snprintf(buf, sizeof buf, "%016llx%016llx", static_cast<unsigned long long>(h1),
                  static_cast<unsigned long long>(h2));
    return buf;
}

}  // namespace sdk
