// Textures: a CPU copy of the pixels and a lazily uploaded GL texture, so textures (glyph
// atlases, generated images) can be built and updated without a GL context.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

namespace engine {

enum class TextureFormat : uint8_t {
    RGBA8,  // 4 bytes per pixel
    R8,     // 1 byte per pixel, drawn as alpha with white colour (glyph atlases)
};

class Texture {
public:
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    // Pixels are rows from the bottom row up (GL order); null leaves them zero.
    static std::shared_ptr<Texture> Create(int width, int height, TextureFormat format, const void* pixels = nullptr,
                                           bool linearFilter = true);
    // Replaces a sub-rectangle (rows bottom-up, tightly packed).
    void Update(int x, int y, int width, int height, const void* pixels);

    int width() const { return width_; }
    int height() const { return height_; }
    TextureFormat format() const { return format_; }
    bool linearFilter() const { return linear_; }
    const std::vector<uint8_t>& pixels() const { return pixels_; }
    uint64_t version() const { return version_; }

    // Renderer-side state.
    struct Gpu {
        uint32_t id = 0;
        uint64_t uploadedVersion = 0;
        uint32_t contextGeneration = 0;
    };
    Gpu gpu;

private:
    Texture() = default;
    int width_ = 0, height_ = 0;
    TextureFormat format_ = TextureFormat::RGBA8;
    bool linear_ = true;
    std::vector<uint8_t> pixels_;
    uint64_t version_ = 1;
};

}  // namespace engine
