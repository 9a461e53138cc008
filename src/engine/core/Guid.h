// 128-bit identifiers: random (version 4) ones, parsing and the hyphenated lowercase text form.
#pragma once
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

struct Guid {
    uint64_t hi = 0;  // first 16 hex digits of the text form
    uint64_t lo = 0;  // last 16

    static const Guid Empty;  // all zero

    // A random version-4 identifier from the operating system's entropy, so identifiers stay
    // unique even in runs whose game randomness is seeded.
    static Guid NewGuid();
    // "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx" or 32 hex digits, either case; nothing else.
    static std::optional<Guid> Parse(std::string_view text);

    std::string ToString() const;  // hyphenated, lowercase
    static constexpr size_t kTextLength = 36;
    // The text form written to out[0..35] (no terminator), for callers that keep their own storage.
    void WriteText(char* out) const;
    bool IsEmpty() const { return hi == 0 && lo == 0; }

    auto operator<=>(const Guid&) const = default;
    bool operator==(const Guid&) const = default;
};

inline constexpr Guid Guid::Empty{};

}  // namespace engine

template <>
struct std::hash<engine::Guid> {
    size_t operator()(const engine::Guid& g) const noexcept {
        uint64_t h = g.hi ^ (g.lo + 0x9e3779b97f4a7c15ull + (g.hi << 6) + (g.hi >> 2));
        return static_cast<size_t>(h);
    }
};
