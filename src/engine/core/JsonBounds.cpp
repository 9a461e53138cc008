/*
 * Scans JSON text once, counting open brackets outside strings, and stops with a message at the
 * first limit broken.
 */
#include "engine/core/JsonBounds.h"

#include <fmt/format.h>

namespace engine {

std::string CheckJsonBounds(std::string_view text, JsonBounds bounds) {
    // Tested first, so text that is too long is refused without a scan.
    if (text.size() > bounds.maxBytes)
        return fmt::format("is {} bytes, more than the {} allowed", text.size(), bounds.maxBytes);
    int depth = 0;
    bool inString = false, escaped = false;
    for (char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        switch (c) {
            case '"':
                inString = true;
                break;
            case '[':
            case '{':
                // The depth rises before the test, so exactly maxDepth levels pass: with a limit
                // of 2, [[ is accepted and [[[ is refused.
                if (++depth > bounds.maxDepth) return fmt::format("nests deeper than {} levels", bounds.maxDepth);
                break;
            case ']':
            case '}':
                // Unbalanced closers are the parser's to report; they cannot make the tree deep.
                if (depth > 0) --depth;
                break;
            default:
                break;
        }
    }
    return {};
}

}  // namespace engine
