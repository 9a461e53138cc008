#include "engine/render/Image.h"

#include <stb/stb_image_write.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "engine/core/Log.h"

namespace engine {

bool Image::WritePng(const std::string& path) const {
    if (empty() || width <= 0 || height <= 0) {
        Log::Error("screenshot: no picture to write to {}", path);
        return false;
    }
    std::string tmp = path + ".tmp";
    if (!stbi_write_png(tmp.c_str(), width, height, 4, rgba.data(), width * 4)) {
        Log::Error("screenshot: cannot write {}", tmp);
        std::remove(tmp.c_str());
        return false;
    }
    std::error_code ec;
    std::filesystem::rename(tmp, path, ec);
    if (ec) {
        Log::Error("screenshot: cannot move {} to {}: {}", tmp, path, ec.message());
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}

}  // namespace engine
