// Materials: a shader kind, a render mode and named properties (colours, floats, vectors) set
// and read by name, e.g. the toon material's "_BaseColor". Shared between renderers through
// std::shared_ptr; MeshRenderer::material() makes a per-renderer copy as needed.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

class Texture;

enum class ShaderKind : uint8_t {
    Toon,      // banded diffuse, rim, fog, world bend. "_BaseColor", "_ShadeColor", "_RimColor", "_RimPower",
               // "_EmissionColor"
    Unlit,     // "_BaseColor" (x texture), fog, world bend
    Particle,  // billboards and trails: "_BaseColor" tint x texture (a soft disc without one)
};

enum class RenderMode : uint8_t {
    Opaque,
    Transparent,  // alpha blended, drawn back to front after opaque geometry
    Additive,
};

class Material {
public:
    explicit Material(ShaderKind shader = ShaderKind::Toon, std::string name = {});

    std::string name;
    ShaderKind shader;
    // Opaque toon/unlit materials whose "_BaseColor" alpha drops below 1 draw as transparent
    // (a blinking character fades instead of vanishing in one step).
    RenderMode renderMode = RenderMode::Opaque;
    std::shared_ptr<Texture> mainTexture;
    // Tangent-space detail normals (x, y in red and green) mixed in by "_NormalTextureWeight";
    // without one the renderer's own tiling bump texture is used.
    std::shared_ptr<Texture> normalTexture;

    void SetColor(std::string_view property, Color c) { SetVector(property, c.ToVec4()); }
    Color GetColor(std::string_view property) const { return Color::FromVec4(GetVector(property)); }
    void SetFloat(std::string_view property, float v) { SetVector(property, Vec4(v, 0.f, 0.f, 0.f)); }
    float GetFloat(std::string_view property) const { return GetVector(property).x; }
    void SetVector(std::string_view property, Vec4 v);
    Vec4 GetVector(std::string_view property) const;
    void SetVector(int id, Vec4 v);
    Vec4 GetVector(int id) const;
    bool HasProperty(std::string_view property) const;

    // Shortcuts for "_BaseColor".
    Color color() const;
    void SetColor(Color c);

    // True when the renderer blends this material.
    bool IsBlended() const;
    std::shared_ptr<Material> Clone() const;

    const std::vector<std::pair<int, Vec4>>& properties() const { return properties_; }
    uint64_t version() const { return version_; }

    // Named materials for content ("material": "Track"). Find loads content/materials.json on
    // first use (an object of name -> material JSON); Register adds or replaces one in code.
    static std::shared_ptr<Material> Find(std::string_view name);
    static void Register(std::string name, std::shared_ptr<Material> material);
    static void ClearLibrary();
    // Default toon material (white).
    static std::shared_ptr<Material> Default();

private:
    std::vector<std::pair<int, Vec4>> properties_;
    uint64_t version_ = 1;
};

}  // namespace engine
