/*
 * Loads TrueType files and bakes their glyphs into one atlas as they are asked for. Load shares
 * live fonts by path, and metrics are kept in font units and scaled per call. Glyph rounds the
 * requested size to a baked step, looks it up, and otherwise packs a new bitmap onto the current
 * shelf. When no room is left the atlas and its glyph table are cleared together, and the counters
 * tell users that their copies are out of date.
 */
#include "engine/ui/Font.h"

#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <mutex>

#include "engine/core/Log.h"

namespace engine {

struct Font::Impl {
    // Points into the font's data_ bytes, so that buffer must stay unchanged for as long as this
    // is used.
    stbtt_fontinfo info;
};

namespace {
// Baked sizes in physical pixels; a glyph is drawn from the smallest step at least its size.
constexpr float kSteps[] = {12.f, 16.f, 22.f, 30.f, 40.f, 54.f, 72.f, 96.f, 128.f};
constexpr int kPad = 1;

// 20 pixels gives step 22; sizes above 128 use the 128 step and are scaled up when drawn.
float StepFor(float pixelSize) {
    for (float s : kSteps)
        if (s >= pixelSize) return s;
    return kSteps[std::size(kSteps) - 1];
}
int StepIndex(float step) {
    for (size_t i = 0; i < std::size(kSteps); ++i)
        if (kSteps[i] == step) return static_cast<int>(i);
    return 0;
}
}  // namespace

// Defined here because unique_ptr needs the complete Impl to delete it.
Font::~Font() = default;

std::shared_ptr<Font> Font::Load(const std::string& path) {
    // Weak pointers let an unused font be freed; a later Load of its path then reads the file
    // again.
    static std::map<std::string, std::weak_ptr<Font>> cache;
    static int nextId = 1;
    if (auto it = cache.find(path); it != cache.end())
        if (auto f = it->second.lock()) return f;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Log::Error("font '{}' cannot be read", path);
        return nullptr;
    }
    std::shared_ptr<Font> f(new Font());
    f->data_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    f->impl_ = std::make_unique<Impl>();
    int offset = stbtt_GetFontOffsetForIndex(f->data_.data(), 0);
    if (offset < 0 || !stbtt_InitFont(&f->impl_->info, f->data_.data(), offset)) {
        Log::Error("font '{}' is not a TrueType font", path);
        return nullptr;
    }
    f->emScale_ = stbtt_ScaleForMappingEmToPixels(&f->impl_->info, 1.f);
    int a, d, g;
    stbtt_GetFontVMetrics(&f->impl_->info, &a, &d, &g);
    f->ascent_ = static_cast<float>(a);
    f->descent_ = static_cast<float>(d);
    f->lineGap_ = static_cast<float>(g);
    f->atlas_.assign(static_cast<size_t>(kAtlasSize) * kAtlasSize, 0);
    f->id_ = nextId++;
    cache[path] = f;
    return f;
}

// The tried flags limit each weight to one load attempt, so a missing font is not looked for again
// by every label.
std::shared_ptr<Font> Font::Default(bool bold) {
    // Kept for the process: labels come and go, the font and its atlas stay.
    static std::shared_ptr<Font> regular, heavy;
    static bool triedRegular = false, triedBold = false;
    std::shared_ptr<Font>& slot = bold ? heavy : regular;
    bool& tried = bold ? triedBold : triedRegular;
    if (!slot && !tried) {
        tried = true;
        slot = Load(bold ? "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
                         : "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    }
    return slot;
}

// A code point the font lacks yields glyph 0, which is cached like the others.
int Font::GlyphIndex(uint32_t cp) const {
    auto it = glyphIndex_.find(cp);
    if (it != glyphIndex_.end()) return it->second;
    int g = stbtt_FindGlyphIndex(&impl_->info, static_cast<int>(cp));
    glyphIndex_.emplace(cp, g);
    return g;
}

// The cache holds unscaled font units, so one entry per code point serves every size.
float Font::Advance(uint32_t cp, float size) const {
    auto it = advance_.find(cp);
    float adv;
    if (it != advance_.end()) {
        adv = it->second;
    } else {
        int a, lsb;
        stbtt_GetGlyphHMetrics(&impl_->info, GlyphIndex(cp), &a, &lsb);
        adv = static_cast<float>(a);
        advance_.emplace(cp, adv);
    }
    return adv * ScaleFor(size);
}

float Font::Kerning(uint32_t a, uint32_t b, float size) const {
    return static_cast<float>(stbtt_GetGlyphKernAdvance(&impl_->info, GlyphIndex(a), GlyphIndex(b))) * ScaleFor(size);
}

// References returned earlier by Glyph dangle after this, and atlas positions copied from them are
// stale.
void Font::ClearAtlas() {
    std::fill(atlas_.begin(), atlas_.end(), 0);
    glyphs_.clear();
    shelfX_ = shelfY_ = 1;
    shelfH_ = 0;
    ++generation_;
    ++atlasVersion_;
    Log::Warning("glyph atlas full; cleared it");
}

const GlyphBitmap& Font::Glyph(uint32_t cp, float pixelSize) {
    float step = StepFor(pixelSize);
    // Step index in the high 32 bits, code point in the low 32, so each baked size of a character
    // has its own entry.
    uint64_t key = (static_cast<uint64_t>(StepIndex(step)) << 32) | cp;
    if (auto it = glyphs_.find(key); it != glyphs_.end()) return it->second;
    GlyphBitmap g;
    g.bakedSize = step;
    int gi = GlyphIndex(cp);
    float scale = ScaleFor(step);
    stbtt_GetGlyphBitmapBox(&impl_->info, gi, scale, scale, &g.x0, &g.y0, &g.x1, &g.y1);
    int w = g.x1 - g.x0, h = g.y1 - g.y0;
    // The half-atlas limit ensures that the retry after a clear fits, so the recursion ends. Blank
    // glyphs and larger ones skip baking and are cached with empty still true.
    if (w > 0 && h > 0 && w < kAtlasSize / 2 && h < kAtlasSize / 2) {
        // Starts a new shelf below the tallest glyph of this one: at x 990 a 40-wide glyph needs
        // 1031 of 1024 texels.
        if (shelfX_ + w + kPad > kAtlasSize) {
            shelfX_ = 1;
            shelfY_ += shelfH_ + kPad;
            shelfH_ = 0;
        }
        if (shelfY_ + h + kPad > kAtlasSize) {
            ClearAtlas();
            return Glyph(cp, pixelSize);
        }
        g.ax = shelfX_;
        g.ay = shelfY_;
        stbtt_MakeGlyphBitmap(&impl_->info, atlas_.data() + static_cast<size_t>(g.ay) * kAtlasSize + g.ax, w, h,
                              kAtlasSize, scale, scale, gi);
        shelfX_ += w + kPad;
        shelfH_ = std::max(shelfH_, h);
        g.empty = false;
        ++atlasVersion_;
    }
    return glyphs_.emplace(key, g).first->second;
}

}  // namespace engine
