#include "engine/render/Image.h"

#include <zlib.h>

#include <array>
#include <string>

#include "engine/core/AtomicFile.h"
#include "engine/core/Log.h"

namespace engine {
namespace {

void PutBigEndian(std::string& out, uint32_t v) {
    const char bytes[4] = {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                           static_cast<char>(v)};
    out.append(bytes, 4);
}

// Appends a chunk: length, type, data, and the CRC of type and data.
void PutChunk(std::string& out, const char (&type)[5], const uint8_t* data, size_t size) {
    PutBigEndian(out, static_cast<uint32_t>(size));
    out.append(type, 4);
    if (size) out.append(reinterpret_cast<const char*>(data), size);
    uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(type), 4);
    if (size) crc = crc32(crc, data, static_cast<uInt>(size));
    PutBigEndian(out, static_cast<uint32_t>(crc));
}

}  // namespace

bool Image::WritePng(const std::string& path) const {
    if (empty() || width <= 0 || height <= 0 || rgba.size() < static_cast<size_t>(width) * height * 4) {
        Log::Error("screenshot: no picture to write to {}", path);
        return false;
    }
    const size_t stride = static_cast<size_t>(width) * 4;
    return engine::WritePng(path, width, height, [&](int y) { return &rgba[static_cast<size_t>(y) * stride]; });
}

bool WritePng(const std::string& path, int width, int height, const ImageRows& rows) {
    if (width <= 0 || height <= 0 || !rows) {
        Log::Error("screenshot: no picture to write to {}", path);
        return false;
    }
    // Rows are filtered and deflated one at a time into IDAT chunks, so encoding needs a row's
    // worth of memory besides the compressed picture (a second copy of a phone-sized frame
    // would be the largest allocation of the run). The file is then written like every other
    // of the engine: a crash or a full disk never leaves half a picture under the final name.
    std::string png("\x89PNG\r\n\x1a\n", 8);
    std::array<uint8_t, 13> header{};
    const uint32_t w = static_cast<uint32_t>(width), h = static_cast<uint32_t>(height);
    for (int i = 0; i < 4; ++i) {
        header[i] = static_cast<uint8_t>(w >> (24 - 8 * i));
        header[4 + i] = static_cast<uint8_t>(h >> (24 - 8 * i));
    }
    header[8] = 8;  // bits per channel
    header[9] = 6;  // RGBA
    PutChunk(png, "IHDR", header.data(), header.size());

    z_stream z{};
    if (deflateInit(&z, Z_DEFAULT_COMPRESSION) != Z_OK) {
        Log::Error("screenshot: cannot encode {}", path);
        return false;
    }
    const size_t stride = static_cast<size_t>(width) * 4;
    std::vector<uint8_t> row(stride + 1);
    std::vector<uint8_t> chunk(64 * 1024);
    bool ok = true;
    auto drain = [&](int flush) {
        do {
            z.next_out = chunk.data();
            z.avail_out = static_cast<uInt>(chunk.size());
            const int r = deflate(&z, flush);
            if (r == Z_STREAM_ERROR) {
                ok = false;
                return;
            }
            const size_t produced = chunk.size() - z.avail_out;
            if (produced) PutChunk(png, "IDAT", chunk.data(), produced);
        } while (z.avail_out == 0);
    };
    for (int y = 0; y < height && ok; ++y) {
        // The "sub" filter (each byte less the same channel of the pixel before) packs the
        // picture's flat areas well at the cost of one pass over the row.
        const uint8_t* src = rows(y);
        if (!src) {
            ok = false;
            break;
        }
        row[0] = 1;
        for (size_t i = 0; i < stride; ++i) row[i + 1] = static_cast<uint8_t>(src[i] - (i >= 4 ? src[i - 4] : 0));
        z.next_in = row.data();
        z.avail_in = static_cast<uInt>(row.size());
        drain(Z_NO_FLUSH);
    }
    if (ok) drain(Z_FINISH);
    deflateEnd(&z);
    if (!ok) {
        Log::Error("screenshot: cannot encode {}", path);
        return false;
    }
    PutChunk(png, "IEND", nullptr, 0);
    std::string error;
    if (!WriteFileAtomically(path, png, &error)) {
        Log::Error("screenshot: {}", error);
        return false;
    }
    return true;
}

}  // namespace engine
