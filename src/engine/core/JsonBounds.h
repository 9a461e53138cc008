// Size and nesting limits checked on JSON text before it is parsed. A parser builds a node per
// opening bracket, so a few megabytes of "[" cost hundreds of megabytes of memory and seconds
// of time before the syntax error is found; the scan here is linear and allocates nothing.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace engine {

struct JsonBounds {
    std::size_t maxBytes;
    int maxDepth;
};

// Content files (levels, templates, scenes, materials, controllers): generous, since a deep
// template tree nests three JSON levels per child.
inline constexpr JsonBounds kContentJsonBounds{8u * 1024u * 1024u, 256};
// Documents from outside the app (remote configuration, server replies, stored copies of them,
// the store and settings files the app writes).
inline constexpr JsonBounds kExternalJsonBounds{2u * 1024u * 1024u, 64};

// Empty when the text is within the bounds, else a message that says which bound it broke
// ("is 52428800 bytes, more than the 8388608 allowed" / "nests deeper than 256 levels").
// Brackets inside strings (with escapes) do not count.
std::string CheckJsonBounds(std::string_view text, JsonBounds bounds);

}  // namespace engine
