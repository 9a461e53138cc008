// The rich-text subset the game writes: <size=N> and <color=#RRGGBB[AA]>, nested and closed as
// </size> and </color>. Unknown or malformed tags, and closers without an opener, are shown as
// text; tags left open run to the end of the string.
#pragma once
#include <string_view>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

struct TextRun {
    size_t begin = 0;  // byte range of the visible text in the source string
    size_t end = 0;
    float size = 0.f;  // 0: the label's own size
    bool hasColor = false;
    Color color;
    bool operator==(const TextRun&) const = default;
};

class RichText {
public:
    // Appends the visible runs of `text` to `out` (cleared first). Adjacent text with the same
    // style may come as separate runs. Does not allocate when `out` has the capacity.
    static void Parse(std::string_view text, std::vector<TextRun>& out);
    // The visible characters only (tags removed), for tests and measuring.
    static std::string Strip(std::string_view text);
};

}  // namespace engine
