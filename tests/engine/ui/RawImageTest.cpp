// Raw images: a picture file becomes an RGBA texture (rows bottom-up) that the image's mesh
// draws by id; an unreadable file leaves the image empty.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/Engine.h"
#include "engine/render/Image.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiRawImage.h"

using namespace engine;

TEST(RawImage, LoadsAPictureAsATextureItsMeshDraws) {
    Engine eng;
    auto dir = std::filesystem::temp_directory_path() / ("rr_rawimage_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    Image picture;
    picture.width = 2;
    picture.height = 2;
    picture.rgba = {255, 0, 0,   255, 0,   255, 0,   255,   // top row: red, green
                    0,   0, 255, 255, 255, 255, 255, 128};  // bottom row: blue, half-white
    ASSERT_TRUE(picture.WritePng((dir / "p.png").string()));

    GameObject* c = GameObject::Create("Canvas");
    c->AddComponent<Canvas>();
    auto* raw = GameObject::Create("Raw", &c->transform())->AddComponent<UiRawImage>();
    EXPECT_EQ(raw->Mesh(1.f).vertices.size(), 0u);  // nothing to draw without a picture
    ASSERT_TRUE(raw->LoadFile((dir / "p.png").string()));
    ASSERT_TRUE(raw->texture());
    EXPECT_EQ(raw->texture()->width(), 2);
    EXPECT_EQ(raw->texture()->format(), TextureFormat::RGBA8);
    const auto& px = raw->texture()->pixels();
    EXPECT_EQ(std::vector<uint8_t>(px.begin(), px.begin() + 4), (std::vector<uint8_t>{0, 0, 255, 255}));  // bottom-left
    EXPECT_EQ(std::vector<uint8_t>(px.begin() + 8, px.begin() + 12), (std::vector<uint8_t>{255, 0, 0, 255}));
    raw->SetDirty();
    const UiMesh& mesh = raw->Mesh(1.f);
    EXPECT_EQ(mesh.vertices.size(), 6u);
    EXPECT_EQ(UiRawImage::FindTexture(mesh.texture), raw->texture());

    std::ofstream(dir / "bad.png") << "not a picture";
    auto* other = GameObject::Create("Other", &c->transform())->AddComponent<UiRawImage>();
    EXPECT_FALSE(other->LoadFile((dir / "bad.png").string()));
    EXPECT_FALSE(other->LoadFile((dir / "missing.png").string()));
    EXPECT_FALSE(other->texture());
    std::filesystem::remove_all(dir);
}
