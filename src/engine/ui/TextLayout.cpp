/*
 * Turns a string into positioned glyph quads in two passes. The first walks the styled runs, gives
 * each glyph a pen position from the start of its line and records the lines as ranges of glyph
 * indices. The second needs the height of all the lines and the width of each before it can align
 * them, then places them from the top down. The glyph and line buffers belong to the caller's
 * scratch and are refilled on each call.
 */
#include "engine/ui/TextLayout.h"

#include <algorithm>

namespace engine {

uint32_t DecodeUtf8(std::string_view s, size_t& i) {
    // i must be below s.size() on entry. At least one byte is consumed, so a decoding loop moves
    // forward even on bad input.
    auto b = static_cast<unsigned char>(s[i++]);
    if (b < 0x80) return b;
    int extra = (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
    if (extra < 0) return 0xFFFD;
    // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for one, two or three
    // continuation bytes.
    uint32_t cp = b & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
        // The offending byte is not consumed, so E2 41 reads as U+FFFD and then 'A'.
        if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return 0xFFFD;
        cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    }
    return cp;
}

void TextLayout::Layout(Font& font, std::string_view text, const TextStyle& style, Vec2 rectSize, Scratch& sc,
                        TextLayoutResult& out) {
    out.quads.clear();
    out.size = Vec2(0.f);
    out.lineCount = 0;
    sc.glyphs.clear();
    sc.lines.clear();
    if (style.richText) {
        RichText::Parse(text, sc.runs);
    } else {
        sc.runs.clear();
        sc.runs.push_back({0, text.size(), 0.f, false, {}});
    }

    // 1. Glyphs with their pen positions, breaking lines.
    float penX = 0.f;
    size_t lineBegin = 0;
    size_t lastSpace = SIZE_MAX;  // glyph index of the last space on the line
    float lineSize = 0.f;
    uint32_t prev = 0;
    auto endLine = [&](size_t end, float width) {
        // The fallback gives a height to a line without glyphs, such as the last one of a text
        // ending in '\n'.
        sc.lines.push_back({lineBegin, end, width, lineSize > 0.f ? lineSize : style.fontSize});
        lineBegin = end;
        lastSpace = SIZE_MAX;
        lineSize = 0.f;
        prev = 0;
    };
    for (const TextRun& run : sc.runs) {
        float size = run.size > 0.f ? run.size : style.fontSize;
        Color color = run.hasColor ? run.color : style.color;
        size_t i = run.begin;
        while (i < run.end) {
            uint32_t cp = DecodeUtf8(text, i);
            if (cp == '\r') continue;
            if (cp == '\n') {
                lineSize = std::max(lineSize, size);
                endLine(sc.glyphs.size(), penX);
                penX = 0.f;
                continue;
            }
            if (prev) penX += font.Kerning(prev, cp, size);
            float adv = font.Advance(cp, size);
            // A word with no space before it on its line is not broken and may run past the width.
            if (style.wrap && cp != ' ' && penX + adv > rectSize.x + 1e-3f && lastSpace != SIZE_MAX) {
                // Move the word after the last space to a new line.
                size_t wordBegin = lastSpace + 1;
                // With width 50 and unkerned glyphs 10 wide, "abc def" breaks at 'e': the space is
                // glyph 3 and 'd' sits at 40, so shift is 40, 'd' moves to 0 and 'e' lands at 10.
                float shift = wordBegin < sc.glyphs.size() ? sc.glyphs[wordBegin].x : penX;
                float width = sc.glyphs[lastSpace].x;
                size_t spaceIndex = lastSpace;
                endLine(spaceIndex, width);
                lineBegin = wordBegin;
                for (size_t k = wordBegin; k < sc.glyphs.size(); ++k) {
                    sc.glyphs[k].x -= shift;
                    lineSize = std::max(lineSize, sc.glyphs[k].size);
                }
                penX -= shift;
            }
            if (cp == ' ') lastSpace = sc.glyphs.size();
            sc.glyphs.push_back({cp, size, color, penX, adv});
            lineSize = std::max(lineSize, size);
            penX += adv;
            prev = cp;
        }
    }
    endLine(sc.glyphs.size(), penX);

    // 2. Vertical placement and alignment.
    float total = 0.f;
    for (auto& l : sc.lines) total += font.LineHeight(l.size) * style.lineSpacing;
    int a = static_cast<int>(style.alignment);
    // TextAnchor runs in rows of three: LowerCenter is 7, so 7 % 3 = 1 gives 0.5 across and 7 / 3
    // = 2 gives 1 down.
    float hFactor = (a % 3) * 0.5f;
    float vFactor = (a / 3) * 0.5f;
    // For a height of 100 and a total of 40, the text starts at 100, 70 or 40 for upper, middle
    // and lower.
    float top = rectSize.y - (rectSize.y - total) * vFactor;
    float widest = 0.f;
    const float inv = 1.f / Font::kAtlasSize;
    float y = top;
    for (auto& l : sc.lines) {
        float baseline = y - font.Ascent(l.size);
        y -= font.LineHeight(l.size) * style.lineSpacing;
        // Trailing spaces do not count for alignment.
        float width = l.width;
        size_t e = l.end;
        while (e > l.begin && sc.glyphs[e - 1].cp == ' ') width = sc.glyphs[--e].x;
        widest = std::max(widest, width);
        float x0 = (rectSize.x - width) * hFactor;
        for (size_t k = l.begin; k < l.end; ++k) {
            const auto& g = sc.glyphs[k];
            if (g.cp == ' ') continue;
            const GlyphBitmap& bm = font.Glyph(g.cp, g.size * style.pixelsPerUnit);
            if (bm.empty) continue;
            // Brings baked pixels back to layout units: a size 20 glyph baked at 40 is halved.
            float s = g.size / bm.bakedSize;
            GlyphQuad q;
            q.min = {x0 + g.x + bm.x0 * s, baseline - bm.y1 * s};
            q.max = {x0 + g.x + bm.x1 * s, baseline - bm.y0 * s};
            // Atlas rows run top-down: the glyph's bottom is its last row.
            q.uvMin = {bm.ax * inv, (bm.ay + (bm.y1 - bm.y0)) * inv};
            q.uvMax = {(bm.ax + (bm.x1 - bm.x0)) * inv, bm.ay * inv};
            q.color = g.color;
            out.quads.push_back(q);
        }
    }
    out.size = {widest, total};
    out.lineCount = static_cast<int>(sc.lines.size());
    out.fontGeneration = font.generation();
}

}  // namespace engine
