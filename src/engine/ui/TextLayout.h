// Lays out a label: rich-text runs, line breaks ('\n' and word wrap), alignment in a rectangle,
// and the glyph quads to draw. Coordinates are the rectangle's own units with the origin at its
// lower-left corner, y up. Reusing the output keeps layouts free of allocation.
#pragma once
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/ui/Font.h"
#include "engine/ui/RichText.h"

namespace engine {

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

struct TextStyle {
    float fontSize = 36.f;
    Color color;
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool richText = true;
    bool wrap = true;  // break lines at spaces that would overflow the width
    float lineSpacing = 1.f;
    float pixelsPerUnit = 1.f;  // physical pixels per layout unit (the canvas scale), picks the glyph bake size
};

struct GlyphQuad {
    Vec2 min, max;      // rectangle units
    Vec2 uvMin, uvMax;  // uvMin is the glyph's lower-left
    Color color;
};

struct TextLayoutResult {
    std::vector<GlyphQuad> quads;
    Vec2 size{0.f};  // extent of the laid-out text (widest line, total height)
    int lineCount = 0;
    uint64_t fontGeneration = 0;
};

class TextLayout {
public:
    // `scratch` keeps intermediate buffers between calls.
    struct Scratch {
        std::vector<TextRun> runs;
        struct G {
            uint32_t cp;
            float size;
            Color color;
            float x;
            float advance;
        };
        std::vector<G> glyphs;
        struct Line {
            size_t begin, end;
            float width, size;
        };
        std::vector<Line> lines;
    };
    static void Layout(Font& font, std::string_view text, const TextStyle& style, Vec2 rectSize, Scratch& scratch,
                       TextLayoutResult& out);
};

// Decodes one UTF-8 code point at s[i], advancing i; invalid bytes read as U+FFFD.
uint32_t DecodeUtf8(std::string_view s, size_t& i);

}  // namespace engine
