// A TTF font through stb_truetype with a glyph atlas baked on demand. Glyphs are baked at a few
// pixel-size steps and scaled to the size drawn, so one atlas serves every label size.
// The default fonts are DejaVu Sans (regular and bold) from the system font folder.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

struct GlyphBitmap {
    // Box of the baked bitmap relative to the pen on the baseline, in baked pixels, y down (stb).
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    float bakedSize = 0.f;
    // Atlas texel rectangle (rows from the top of the atlas buffer).
    int ax = 0, ay = 0;
    bool empty = true;
};

class Font {
public:
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // Null (logged once per path) when the file is missing or not a font.
    static std::shared_ptr<Font> Load(const std::string& path);
    // DejaVu Sans from /usr/share/fonts/truetype/dejavu; null when it is not installed.
    static std::shared_ptr<Font> Default(bool bold = false);

    // Vertical metrics at an em size, in the same units as the size.
    float Ascent(float size) const { return ascent_ * ScaleFor(size); }
    float Descent(float size) const { return descent_ * ScaleFor(size); }  // negative
    float LineHeight(float size) const { return (ascent_ - descent_ + lineGap_) * ScaleFor(size); }
    float Advance(uint32_t codepoint, float size) const;
    float Kerning(uint32_t a, uint32_t b, float size) const;
    // The bitmap for drawing a glyph at `pixelSize` physical pixels; bakes it into the atlas if needed.
    const GlyphBitmap& Glyph(uint32_t codepoint, float pixelSize);

    // Atlas: single-channel coverage, rows top-down in this buffer.
    static constexpr int kAtlasSize = 1024;
    const std::vector<uint8_t>& atlas() const { return atlas_; }
    // Bumped whenever atlas pixels change (the renderer re-uploads); `generation` when the atlas was
    // cleared because it filled up (cached glyph positions are stale).
    uint64_t atlasVersion() const { return atlasVersion_; }
    uint64_t generation() const { return generation_; }
    int id() const { return id_; }

private:
    Font() = default;
    float ScaleFor(float size) const { return size * emScale_; }
    int GlyphIndex(uint32_t codepoint) const;
    void ClearAtlas();

    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::vector<uint8_t> data_;
    float emScale_ = 0.f;                           // scale for a 1-unit em
    float ascent_ = 0, descent_ = 0, lineGap_ = 0;  // font units
    std::vector<uint8_t> atlas_;
    int shelfX_ = 1, shelfY_ = 1, shelfH_ = 0;
    uint64_t atlasVersion_ = 1, generation_ = 1;
    int id_ = 0;
    mutable std::unordered_map<uint32_t, int> glyphIndex_;
    mutable std::unordered_map<uint32_t, float> advance_;  // font units
    std::unordered_map<uint64_t, GlyphBitmap> glyphs_;
};

}  // namespace engine
