/*
 * Ties a mesh and a material to an object, keeps enabled renderers and blob shadows in the render
 * registries, and stamps drawn frames to answer visibility questions. Binding runs before Awake,
 * which applies the bound colour. MarkDrawn() writes one stamp per renderer and one shared stamp,
 * and both go through the same frame test.
 */
#include "engine/render/MeshRenderer.h"

#include "engine/core/GameObject.h"
#include "engine/render/RenderBind.h"
#include "engine/render/RenderRegistry.h"
#include "engine/time/Time.h"

namespace engine {

void MeshRenderer::Bind(SettingsBinder& b) {
    b("mesh", mesh)("material", sharedMaterial);
    // Only stored here. Awake clones the material to apply it, so a renderer without a colour
    // keeps sharing its material.
    if (b.Has("color")) {
        b("color", bindColor_);
        hasBindColor_ = true;
    }
}

namespace {
uint64_t g_lastDrawnFrame = 0;  // lastVisibleFrame of the renderer drawn last (main thread only)

// Frame 10 is stamped 11, which leaves 0 to mean never drawn. That stamp passes in frames 10 and
// 11 and fails in frame 12, where 11 + 1 < 13.
bool Recent(uint64_t drawnFrame) {
    uint64_t now = Time::frameCount() + 1;
    return drawnFrame != 0 && drawnFrame + 1 >= now;
}
}  // namespace

bool MeshRenderer::isVisible() const { return Recent(lastVisibleFrame); }

bool MeshRenderer::anyVisible() { return Recent(g_lastDrawnFrame); }

void MeshRenderer::MarkDrawn() {
    lastVisibleFrame = Time::frameCount() + 1;
    g_lastDrawnFrame = lastVisibleFrame;
}

void MeshRenderer::Awake() {
    if (hasBindColor_) material()->SetColor(bindColor_);
}

Material* MeshRenderer::material() {
    if (!ownsMaterial_) {
        sharedMaterial = (sharedMaterial ? sharedMaterial : Material::Default())->Clone();
        ownsMaterial_ = true;
    }
    return sharedMaterial.get();
}

Bounds MeshRenderer::worldBounds() const {
    // Without a mesh the bounds shrink to a point at the object.
    if (!mesh) return Bounds(transform().position(), Vec3(0.f));
    return TransformBounds(mesh->bounds(), transform().localToWorldMatrix());
}

void MeshRenderer::OnEnable() { detail::RenderRegistry<MeshRenderer>::Add(this); }
void MeshRenderer::OnDisable() { detail::RenderRegistry<MeshRenderer>::Remove(this); }

namespace {
BlobShadow::GroundQuery g_groundQuery = nullptr;
}

void BlobShadow::Bind(SettingsBinder& b) {
    b("radius", radius)("opacity", opacity)("maxHeight", maxHeight)("offset", offset);
}
void BlobShadow::OnEnable() { detail::RenderRegistry<BlobShadow>::Add(this); }
void BlobShadow::OnDisable() { detail::RenderRegistry<BlobShadow>::Remove(this); }
void BlobShadow::SetGroundQuery(GroundQuery query) { g_groundQuery = query; }
BlobShadow::GroundQuery BlobShadow::groundQuery() { return g_groundQuery; }

}  // namespace engine
