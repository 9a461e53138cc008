/*
 * Holds a material's properties as a short list of id and vector pairs, and keeps a process-wide
 * library of named materials. Colours, floats and vectors set by name are all turned into an id
 * and end in the same two accessors, where a real change raises the version. The library fills
 * itself from disk on the first lookup, and entries registered in code win over the file's.
 */
#include "engine/render/Material.h"

#include <fstream>
#include <map>

#include "engine/content/Content.h"
#include "engine/core/JsonBounds.h"
#include "engine/core/Log.h"
#include "engine/render/RenderBind.h"
#include "engine/render/Shader.h"

namespace engine {
namespace {

int BaseColorId() {
    static const int id = Shader::PropertyToID("_BaseColor");
    return id;
}

struct Library {
    std::map<std::string, std::shared_ptr<Material>, std::less<>> byName;
    bool loaded = false;
};

Library& Lib() {
    static Library lib;
    return lib;
}

// content/materials.json: { "Track": { "shader": "Toon", "_BaseColor": "#808080" }, ... }
void LoadLibraryOnce() {
    Library& lib = Lib();
    if (lib.loaded) return;
    // Set before the exits below, so a missing or broken file is tried and logged once, not on
    // every Find; ClearLibrary resets it.
    lib.loaded = true;
    std::string dir = Content::Get().directory();
    if (dir.empty()) return;
    std::string path = dir + "/materials.json";
    std::ifstream in(path);
    if (!in) return;  // optional file
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (std::string bound = CheckJsonBounds(text, kContentJsonBounds); !bound.empty()) {
        Log::Error("{}: the file {}", path, bound);
        return;
    }
    Json j = Json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        Log::Error("{}: not a JSON object of materials", path);
        return;
    }
    for (auto& [name, value] : j.items()) {
        std::string error;
        auto m = MaterialFromJson(value, name, error);
        if (!m) {
            Log::Error("{}: /{}: {}", path, name, error);
            continue;
        }
        // A material registered before the first Find keeps its place.
        if (!lib.byName.count(name)) lib.byName[name] = std::move(m);
    }
}

}  // namespace

// White from the start, because an unset property reads as zero, which here would mean black and,
// with alpha 0, blended.
Material::Material(ShaderKind s, std::string n) : name(std::move(n)), shader(s) { SetVector(BaseColorId(), Vec4(1.f)); }

void Material::SetVector(int id, Vec4 v) {
    for (auto& [pid, value] : properties_)
        if (pid == id) {
            if (value != v) {
                value = v;
                ++version_;
            }
            return;
        }
    properties_.emplace_back(id, v);
    ++version_;
}

Vec4 Material::GetVector(int id) const {
    for (auto& [pid, value] : properties_)
        if (pid == id) return value;
    return Vec4(0.f);
}

void Material::SetVector(std::string_view property, Vec4 v) { SetVector(Shader::PropertyToID(property), v); }
Vec4 Material::GetVector(std::string_view property) const { return GetVector(Shader::PropertyToID(property)); }

bool Material::HasProperty(std::string_view property) const {
    int id = Shader::PropertyToID(property);
    for (auto& [pid, value] : properties_)
        if (pid == id) return true;
    return false;
}

Color Material::color() const { return Color::FromVec4(GetVector(BaseColorId())); }
void Material::SetColor(Color c) { SetVector(BaseColorId(), c.ToVec4()); }

bool Material::IsBlended() const {
    if (renderMode != RenderMode::Opaque) return true;
    // An alpha of 0.9995 still counts as opaque; 0.99 blends.
    return shader == ShaderKind::Particle || color().a < 0.999f;
}

// The main texture is shared, not copied. The clone counts its own versions: a copy of a material
// at version 7 starts at 2, so versions compare only within one material.
std::shared_ptr<Material> Material::Clone() const {
    auto m = std::make_shared<Material>(shader, name);
    m->renderMode = renderMode;
    m->mainTexture = mainTexture;
    m->properties_ = properties_;
    return m;
}

std::shared_ptr<Material> Material::Find(std::string_view name) {
    LoadLibraryOnce();
    Library& lib = Lib();
    auto it = lib.byName.find(name);
    return it == lib.byName.end() ? nullptr : it->second;
}

void Material::Register(std::string name, std::shared_ptr<Material> material) {
    Lib().byName[std::move(name)] = std::move(material);
}

void Material::ClearLibrary() {
    Lib().byName.clear();
    Lib().loaded = false;
}

// One shared instance: a colour set on it shows in every user of the default.
std::shared_ptr<Material> Material::Default() {
    static std::shared_ptr<Material> m = std::make_shared<Material>(ShaderKind::Toon, "Default");
    return m;
}

}  // namespace engine
