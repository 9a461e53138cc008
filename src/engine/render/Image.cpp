#include "engine/render/Image.h"

#include <stb/stb_image_write.h>

#include <string>

#include "engine/core/AtomicFile.h"
#include "engine/core/Log.h"

namespace engine {

bool Image::WritePng(const std::string& path) const {
    if (empty() || width <= 0 || height <= 0) {
        Log::Error("screenshot: no picture to write to {}", path);
        return false;
    }
    // Encoded in memory, then written like every other file of the engine, so a crash or a full
    // disk never leaves half a picture under the final name.
    std::string png;
    auto append = [](void* out, void* data, int size) {
        static_cast<std::string*>(out)->append(static_cast<const char*>(data), static_cast<size_t>(size));
    };
    if (!stbi_write_png_to_func(append, &png, width, height, 4, rgba.data(), width * 4)) {
        Log::Error("screenshot: cannot encode {}", path);
        return false;
    }
    std::string error;
    if (!WriteFileAtomically(path, png, &error)) {
        Log::Error("screenshot: {}", error);
        return false;
    }
    return true;
}

}  // namespace engine
