// An RGBA8 picture read back from the renderer (rows top-down) and PNG output.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace engine {

struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;  // row 0 is the top of the picture

    bool empty() const { return rgba.empty(); }
    // Pixel at (x, y) with y = 0 at the top; returns a pointer to 4 bytes.
    const uint8_t* At(int x, int y) const { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
    // Writes a PNG atomically (temporary file, then rename). False (logged) on failure.
    [[nodiscard]] bool WritePng(const std::string& path) const;
};

// The rows of a picture handed out one at a time, top row first (y = 0); the pointer (4 bytes
// a pixel) need only stay valid until the next call.
using ImageRows = std::function<const uint8_t*(int y)>;
// Writes a PNG of `width` x `height` pixels from its rows, so a caller need never hold the
// whole picture: atomically like Image::WritePng, false (logged) on failure.
[[nodiscard]] bool WritePng(const std::string& path, int width, int height, const ImageRows& rows);

}  // namespace engine
