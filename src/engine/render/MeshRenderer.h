// Draws a mesh with a material at the object's transform. Renderers sharing a mesh and a
// material are drawn in one instanced call.
#pragma once
#include <memory>

#include "engine/core/Component.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"

namespace engine {

class MeshRenderer : public Component {
    ENGINE_COMPONENT(MeshRenderer)
public:
    std::shared_ptr<Mesh> mesh;
    std::shared_ptr<Material> sharedMaterial;
    // Settings: "mesh" (a primitive name or {"type": "box", "size": [..]}), "material" (a
    // library name or an inline material), "color" (the per-renderer "_BaseColor").
    void Bind(SettingsBinder& b) override;

    // The renderer's own material: copied from sharedMaterial on first use so changes stay on
    // this renderer.
    Material* material();

    // World-space bounds of the mesh at the current transform.
    Bounds worldBounds() const;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    // True when a camera drew this renderer in the last rendered frame (or the one before, so a
    // reader in the frame's updates sees the picture just shown).
    bool isVisible() const;
    // Whether any renderer would answer isVisible() now: false all the time in a headless run,
    // so a per-frame visibility check there need not look at a single renderer.
    static bool anyVisible();
    // Called by the camera pass for every renderer it draws.
    void MarkDrawn();
    uint64_t lastVisibleFrame = 0;  // Time::frameCount() + 1 of the last frame a camera drew it

    // Renderer-side cache.
    Mat4 cachedWorld{1.f};
    uint64_t cachedStamp = ~0ull;
    Bounds cachedBounds;
    Mat4 drawnWorld{1.f};  // what this frame draws: cachedWorld carried by the drawn pose (DrawnPose)
    size_t registryIndex = ~size_t(0);

private:
    bool ownsMaterial_ = false;
    Color bindColor_{1, 1, 1, 1};
    bool hasBindColor_ = false;
};

// A soft dark disc on the ground under an object (runners). The ground height comes from the
// query set with SetGroundQuery (a physics ray, installed by the game); without one the disc
// lies at the object's own height.
class BlobShadow : public Component {
    ENGINE_COMPONENT(BlobShadow)
public:
    float radius = 0.5f;
    float opacity = 0.45f;
    float maxHeight = 6.f;  // the shadow fades out when the object is this far above the ground
    Vec3 offset{0.f};
    void Bind(SettingsBinder& b) override;
    void OnEnable() override;
    void OnDisable() override;

    // Returns the ground height under `origin` (searching down at most maxDistance) or false.
    using GroundQuery = bool (*)(Vec3 origin, float maxDistance, float& groundY);
    static void SetGroundQuery(GroundQuery query);
    static GroundQuery groundQuery();

    size_t registryIndex = ~size_t(0);
};

}  // namespace engine
