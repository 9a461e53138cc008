// A UI image showing a texture (an icon, a picture loaded from a file) stretched over its
// rectangle and multiplied by its colour.
//   auto* icon = go->AddComponent<UiRawImage>();
//   if (!icon->LoadFile(path)) ...            // PNG or JPEG, through stb_image
#pragma once
#include <memory>
#include <string>

#include "engine/render/Texture.h"
#include "engine/ui/Graphic.h"

namespace engine {

class UiRawImage : public Graphic {
    ENGINE_COMPONENT(RawImage)
public:
    ~UiRawImage() override;
    void SetTexture(std::shared_ptr<Texture> texture);
    const std::shared_ptr<Texture>& texture() const { return texture_; }
    // Loads a picture file as an RGBA texture; false (logged) when it cannot be read.
    bool LoadFile(const std::string& path);

    // Textures UI meshes refer to by id (ids above the fonts' range); the UI system draws them.
    static int RegisterTexture(std::shared_ptr<Texture> texture);
    static void UnregisterTexture(int id);
    static std::shared_ptr<Texture> FindTexture(int id);

protected:
    void Populate(UiMesh& mesh, const Rect& r, Color c, float pixelsPerUnit) override;

private:
    std::shared_ptr<Texture> texture_;
    int textureId_ = 0;
};

}  // namespace engine
