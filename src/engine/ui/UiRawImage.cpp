/*
 * Shows a texture by giving it a number that a mesh can carry. SetTexture puts the texture in a
 * process-wide map under a new id, Populate writes that id into the mesh, and FindTexture turns it
 * back into the texture. The map shares ownership, so an id must be unregistered before its
 * texture can go; SetTexture and the destructor do this for the component's own id.
 */
#include "engine/ui/UiRawImage.h"

#include <stb_image.h>

#include <cstring>
#include <map>

#include "engine/core/Log.h"

namespace engine {

namespace {
constexpr int kFirstTextureId = 1 << 24;  // fonts use small ids
std::map<int, std::shared_ptr<Texture>>& Registry() {
    static std::map<int, std::shared_ptr<Texture>> r;
    return r;
}
}  // namespace

int UiRawImage::RegisterTexture(std::shared_ptr<Texture> texture) {
    static int next = kFirstTextureId;
    int id = next++;
    Registry()[id] = std::move(texture);
    return id;
}

void UiRawImage::UnregisterTexture(int id) { Registry().erase(id); }

std::shared_ptr<Texture> UiRawImage::FindTexture(int id) {
    auto it = Registry().find(id);
    return it == Registry().end() ? nullptr : it->second;
}

UiRawImage::~UiRawImage() {
    if (textureId_) UnregisterTexture(textureId_);
}

void UiRawImage::SetTexture(std::shared_ptr<Texture> texture) {
    if (textureId_) UnregisterTexture(textureId_);
    textureId_ = 0;
    texture_ = std::move(texture);
    if (texture_) textureId_ = RegisterTexture(texture_);
    SetDirty();
}

bool UiRawImage::LoadFile(const std::string& path) {
    int w = 0, h = 0, n = 0;
    // The 4 asks for RGBA whatever the file holds, so a row is w * 4 bytes.
    stbi_uc* px = stbi_load(path.c_str(), &w, &h, &n, 4);
    if (!px) {
        Log::Warning("picture {} cannot be read: {}", path, stbi_failure_reason() ? stbi_failure_reason() : "unknown");
        // A failed load leaves the current texture in place.
        return false;
    }
    // Textures take rows from the bottom up.
    std::vector<uint8_t> rows(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        std::memcpy(&rows[static_cast<size_t>(h - 1 - y) * w * 4], px + static_cast<size_t>(y) * w * 4,
                    static_cast<size_t>(w) * 4);
    stbi_image_free(px);
    SetTexture(Texture::Create(w, h, TextureFormat::RGBA8, rows.data()));
    return true;
}

void UiRawImage::Populate(UiMesh& mesh, const Rect& r, Color c, float) {
    mesh.Clear();
    mesh.texture = textureId_;
    // Id 0 means plain colour, so a quad here would draw a solid rectangle.
    if (!textureId_) return;
    mesh.Quad(r.min(), r.max(), c);
}

}  // namespace engine
