// Materials (named properties, copies, content JSON), global shader values and procedural meshes.
#include <gtest/gtest.h>

#include "engine/content/SettingsBinder.h"
#include "engine/core/Engine.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderBind.h"
#include "engine/render/Shader.h"

using namespace engine;

TEST(Material, NamedPropertiesReadBackWhatWasSet) {
    Material m;
    EXPECT_EQ(m.GetColor("_BaseColor"), Color(1, 1, 1, 1));
    m.SetColor("_BaseColor", Color(0.2f, 0.4f, 0.6f, 0.5f));
    m.SetFloat("_RimPower", 4.f);
    m.SetVector("_Custom", Vec4(1, 2, 3, 4));
    // The colour accessor and the named property are two ways to the same value.
    EXPECT_EQ(m.color(), Color(0.2f, 0.4f, 0.6f, 0.5f));
    EXPECT_FLOAT_EQ(m.GetFloat("_RimPower"), 4.f);
    EXPECT_EQ(m.GetVector("_Custom"), Vec4(1, 2, 3, 4));
    EXPECT_TRUE(m.HasProperty("_Custom"));
    EXPECT_FALSE(m.HasProperty("_Missing"));
    // A missing vector reads as zero, so only HasProperty can tell it from one that was set to
    // zero.
    EXPECT_EQ(m.GetVector("_Missing"), Vec4(0.f));
}

TEST(Material, FadingToonColourMakesItBlended) {
    Material m(ShaderKind::Toon);
    EXPECT_FALSE(m.IsBlended());
    m.SetColor(Color(1, 0, 0, 0.5f));
    // Blending follows the current alpha, so restoring it to 1 below makes the material opaque
    // again. A particle material is blended even at its default colour.
    EXPECT_TRUE(m.IsBlended());
    m.SetColor(Color(1, 0, 0, 1.f));
    EXPECT_FALSE(m.IsBlended());
    EXPECT_TRUE(Material(ShaderKind::Particle).IsBlended());
}

TEST(Material, RendererMaterialIsAPrivateCopy) {
    Engine eng;
    auto shared = std::make_shared<Material>();
    auto* a = GameObject::Create("A")->AddComponent<MeshRenderer>();
    auto* b = GameObject::Create("B")->AddComponent<MeshRenderer>();
    a->sharedMaterial = shared;
    b->sharedMaterial = shared;
    a->material()->SetColor(Color(0, 1, 0, 1));
    // The second call has to return the copy made by the first; a new copy each time would lose
    // the green.
    EXPECT_EQ(a->material()->color(), Color(0, 1, 0, 1));
    EXPECT_EQ(shared->color(), Color(1, 1, 1, 1));
    EXPECT_EQ(b->sharedMaterial, shared);
}

TEST(Material, JsonBuildsInlineMaterialsAndNamesErrors) {
    // The library is shared by the whole process, so it is emptied before and after to keep
    // registered names from leaking between tests.
    Material::ClearLibrary();
    auto base = std::make_shared<Material>(ShaderKind::Unlit, "Base");
    base->SetFloat("_RimPower", 7.f);
    Material::Register("Base", base);
    std::string error;
    // The base supplies whatever the JSON leaves out, here the Unlit shader and the rim power of
    // 7. The last two hex digits of the colour are alpha: 80 is 128, so 128 / 255 or about 0.5.
    auto m = MaterialFromJson(Json::parse(R"({"base": "Base", "_BaseColor": "#ff000080", "renderMode": "Additive"})"),
                              "X", error);
    ASSERT_TRUE(m) << error;
    EXPECT_EQ(m->shader, ShaderKind::Unlit);
    EXPECT_EQ(m->renderMode, RenderMode::Additive);
    EXPECT_FLOAT_EQ(m->GetFloat("_RimPower"), 7.f);
    EXPECT_NEAR(m->color().a, 128.f / 255.f, 1e-3f);
    // A plain name returns the registered material itself and not a copy, so changing it would
    // affect everyone who uses that name.
    EXPECT_EQ(MaterialFromJson(Json("Base"), "", error), base);

    struct Case {
        const char* json;
        const char* message;
    } cases[] = {
        {R"("Nope")", "unknown material 'Nope'"},
        {R"({"shader": "Glass"})", "shader: expected"},
        {R"({"color": [1, 0, 0]})", "unknown material setting 'color'"},
        {R"({"_BaseColor": "red"})", "_BaseColor: expected a colour"},
        {R"({"base": "Missing"})", "base: unknown material 'Missing'"},
    };
    for (auto& c : cases) {
        // Clearing the text makes sure each case is judged on its own message and not on one left
        // by the case before.
        error.clear();
        EXPECT_FALSE(MaterialFromJson(Json::parse(c.json), "", error)) << c.json;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.json << " -> " << error;
    }
    Material::ClearLibrary();
}

TEST(Shader, GlobalVectorsByNameAndId) {
    Shader::ResetGlobals();
    int id = Shader::PropertyToID("_V_CW_Bend");
    EXPECT_EQ(Shader::PropertyToID("_V_CW_Bend"), id);
    EXPECT_EQ(Shader::IDToName(id), "_V_CW_Bend");
    // The value is set by name and read by id, which works only if both lead to the same slot.
    Shader::SetGlobalVector("_V_CW_Bend", Vec4(1, 2, 3, 0));
    EXPECT_EQ(Shader::GetGlobalVector(id), Vec4(1, 2, 3, 0));
    Shader::ResetGlobals();
    EXPECT_EQ(Shader::GetGlobalVector("_V_CW_Bend"), Vec4(0.f));
}

// Every triangle must wind the same way relative to its vertex normals, or back-face culling
// would hide the outside of that primitive.
TEST(Mesh, PrimitivesWindOutwardAndHaveTheirSize) {
    struct Case {
        std::shared_ptr<Mesh> mesh;
        Vec3 extents;
    } cases[] = {
        {Mesh::Box(Vec3(2, 4, 6), 3), {1, 2, 3}},
        {Mesh::Sphere(0.5f), {0.5f, 0.5f, 0.5f}},
        {Mesh::Capsule(0.5f, 2.f), {0.5f, 1.f, 0.5f}},
        {Mesh::Cylinder(0.5f, 2.f), {0.5f, 1.f, 0.5f}},
        {Mesh::Cone(0.5f, 1.f), {0.5f, 0.5f, 0.5f}},
        {Mesh::Plane(Vec2(10.f)), {5.f, 0.f, 5.f}},
        {Mesh::Quad(), {0.5f, 0.5f, 0.f}},
        {Mesh::Grid(Vec2(4.f, 8.f), 4, 8), {2.f, 0.f, 4.f}},
    };
    // Extents are half sizes, so the 2 by 4 by 6 box expects 1, 2, 3. The capsule's height of 2
    // includes its round ends, which is why it reaches only 1 up and down.
    for (auto& c : cases) {
        const Mesh& m = *c.mesh;
        SCOPED_TRACE(m.name);
        EXPECT_NEAR(m.bounds().extents.x, c.extents.x, 1e-3f);
        EXPECT_NEAR(m.bounds().extents.y, c.extents.y, 1e-3f);
        EXPECT_NEAR(m.bounds().extents.z, c.extents.z, 1e-3f);
        // The loop reads indices in threes, so a leftover index would make it run past the end.
        ASSERT_EQ(m.triangles.size() % 3, 0u);
        int outward = 0, inward = 0;
        for (size_t i = 0; i < m.triangles.size(); i += 3) {
            Vec3 a = m.vertices[m.triangles[i]], b = m.vertices[m.triangles[i + 1]],
                 cc = m.vertices[m.triangles[i + 2]];
            // An outward triangle has a cross product pointing against its vertex normals. For a =
            // (0,0,0), b = (0,1,0), cc = (1,0,0) the product is (0,0,-1); with normals along +z
            // the dot product is negative and it counts as outward.
            Vec3 n = glm::cross(b - a, cc - a);
            // A triangle without area has no direction, and its dot product of about zero would be
            // counted as inward.
            if (glm::length(n) < 1e-9f) continue;  // degenerate triangles at poles
            // The sum is not averaged because only the sign of the dot product matters.
            Vec3 vn = m.normals[m.triangles[i]] + m.normals[m.triangles[i + 1]] + m.normals[m.triangles[i + 2]];
            (glm::dot(n, vn) < 0.f ? outward : inward)++;
        }
        // Without this check, a mesh with no usable triangles would pass.
        EXPECT_GT(outward, 0);
        EXPECT_EQ(inward, 0);
    }
}

TEST(Mesh, RewrittenVerticesBumpTheVersionAndBounds) {
    auto m = Mesh::Grid(Vec2(2.f), 2, 2);
    uint64_t v = m->version();
    m->vertices[4].y = 3.f;
    // Vertices are public and written directly, so this call is what tells the mesh that they
    // changed.
    m->MarkModified();
    EXPECT_GT(m->version(), v);
    EXPECT_NEAR(m->bounds().max().y, 3.f, 1e-6f);
    Mat4 t = glm::translate(Mat4(1.f), Vec3(0, 10, 0));
    // The highest point is the rewritten vertex at 3, and the translation lifts it by 10 to 13.
    EXPECT_NEAR(TransformBounds(m->bounds(), t).max().y, 13.f, 1e-5f);
}

TEST(Mesh, PrimitiveByNameIsSharedAndUnknownIsNull) {
    // Equal pointers show that one mesh is shared, so editing it would change every user of that
    // name.
    EXPECT_EQ(Mesh::Primitive("box"), Mesh::Primitive("box"));
    EXPECT_EQ(Mesh::Primitive("teapot"), nullptr);
    std::string error;
    EXPECT_FALSE(MeshFromJson(Json::parse(R"({"type": "teapot"})"), error));
    EXPECT_NE(error.find("teapot"), std::string::npos);
    // A ring around +y: the tube's radius across y, the ring's outer radius across x and z.
    auto ring = MeshFromJson(Json::parse(R"({"type": "torus", "radius": 2, "tube": 0.25})"), error);
    ASSERT_TRUE(ring);
    // The tube's radius alone sets the height, while across the ring it adds to the main radius: 2
    // + 0.25 = 2.25.
    EXPECT_NEAR(ring->bounds().extents.y, 0.25f, 1e-4f);
    EXPECT_NEAR(ring->bounds().extents.x, 2.25f, 1e-3f);
    EXPECT_NEAR(ring->bounds().extents.z, 2.25f, 1e-2f);
    ASSERT_EQ(ring->normals.size(), ring->vertices.size());
    for (size_t i = 0; i < ring->vertices.size(); ++i) {
        // Normals point away from the tube's centre line.
        engine::Vec3 v = ring->vertices[i];
        // The nearest point on the centre circle is the vertex flattened to y = 0 and moved to
        // radius 2: (2.25, 0, 0) gives (2, 0, 0), so outward is +x. The flattened vector cannot be
        // zero because the tube is thinner than the ring's radius.
        engine::Vec3 c = glm::normalize(engine::Vec3(v.x, 0.f, v.z)) * 2.f;
        EXPECT_GT(glm::dot(ring->normals[i], v - c), 0.f) << i;
    }
    auto box = MeshFromJson(Json::parse(R"({"type": "box", "size": [1, 2, 3]})"), error);
    ASSERT_TRUE(box);
    // The JSON size is the full size, so a depth of 3 gives an extent of 1.5.
    EXPECT_NEAR(box->bounds().extents.z, 1.5f, 1e-6f);
}
