/*
 * Creation and updates work on the CPU buffer alone; only the destructor calls into GL here.
 * Update raises version_, so a renderer can compare it with gpu.uploadedVersion to see a stale GL
 * copy.
 */
#include "engine/render/Texture.h"

#include <algorithm>
#include <cstring>

#include "engine/core/Log.h"
#include "engine/render/GlContext.h"

namespace engine {

namespace {
size_t BytesPerPixel(TextureFormat f) { return f == TextureFormat::RGBA8 ? 4 : 1; }
}  // namespace

Texture::~Texture() { gl::DeleteTexture(gpu.id, gpu.contextGeneration); }

std::shared_ptr<Texture> Texture::Create(int width, int height, TextureFormat format, const void* pixels,
                                         bool linearFilter) {
    ENGINE_ASSERT(width > 0 && height > 0, "texture size must be positive");
    std::shared_ptr<Texture> t(new Texture());
    t->width_ = width;
    t->height_ = height;
    t->format_ = format;
    t->linear_ = linearFilter;
    // Widening width first makes the whole product size_t, not int. A 4 by 2 RGBA8 texture takes
    // 32 bytes.
    size_t bytes = static_cast<size_t>(width) * height * BytesPerPixel(format);
    t->pixels_.assign(bytes, 0);
    if (pixels) std::memcpy(t->pixels_.data(), pixels, bytes);
    return t;
}

void Texture::Update(int x, int y, int w, int h, const void* pixels) {
    ENGINE_ASSERT(pixels != nullptr, "Texture::Update needs pixels");
    ENGINE_ASSERT(x >= 0 && y >= 0 && w >= 0 && h >= 0 && x + w <= width_ && y + h <= height_,
                  "Texture::Update rectangle outside the texture");
    size_t bpp = BytesPerPixel(format_);
    const auto* src = static_cast<const uint8_t*>(pixels);
    // Source rows are w pixels apart, destination rows width_ apart. With R8, width_ 8, x 2 and y
    // 3, the first row lands at byte 26.
    for (int row = 0; row < h; ++row)
        std::memcpy(&pixels_[((static_cast<size_t>(y) + row) * width_ + x) * bpp],
                    src + static_cast<size_t>(row) * w * bpp, static_cast<size_t>(w) * bpp);
    ++version_;
}

}  // namespace engine
