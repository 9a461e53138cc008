/*
 * Turns JSON values from content into materials and meshes. A string looks up something that
 * exists by name, while an object is built from its settings; the bind traits in the header call
 * both entry points and report the error text when the result is null. Material properties pass
 * through one reader that maps numbers, colours and arrays to a four-component vector. Meshes
 * described by an object go through a cache that lives as long as the program, keyed by the JSON
 * text.
 */
#include "engine/render/RenderBind.h"

#include <map>

namespace engine {
namespace {

// Fills missing components by the form of the value: [0.2, 0.4, 0.6] gets a fourth component of 1,
// while the pair [80, 600] becomes (80, 600, 0, 0). On failure `out` may already be partly
// written, so callers must drop it when this returns false.
bool ReadVec4(const Json& v, Vec4& out, std::string& error) {
    if (v.is_number()) {
        // Scalar properties such as _RimPower are read back from x when the material is drawn, so
        // a lone number goes there.
        out = Vec4(v.get<float>(), 0.f, 0.f, 0.f);
        return true;
    }
    if (v.is_string()) {
        std::string s = v.get<std::string>();
        Color c;
        if (!Color::FromHex(s.c_str(), s.size(), c)) {
            error = "expected a colour \"#RRGGBB[AA]\"";
            return false;
        }
        out = c.ToVec4();
        return true;
    }
    if (v.is_array() && v.size() >= 2 && v.size() <= 4) {
        out = Vec4(0.f, 0.f, 0.f, v.size() == 3 ? 1.f : 0.f);  // [r,g,b] is an opaque colour
        for (size_t i = 0; i < v.size(); ++i) {
            if (!v[i].is_number()) {
                error = "expected numbers";
                return false;
            }
            out[static_cast<int>(i)] = v[i].get<float>();
        }
        return true;
    }
    error = "expected a number, a colour or an array of 2 to 4 numbers";
    return false;
}

// A key of the wrong type is treated like an absent one: the fallback is used and no error is
// raised.
float Num(const Json& j, const char* key, float fallback) {
    auto it = j.find(key);
    return it != j.end() && it->is_number() ? it->get<float>() : fallback;
}

// Takes both numbers or neither; an array of another length gives the whole fallback.
Vec2 Vec2Of(const Json& j, const char* key, Vec2 fallback) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_array() || it->size() != 2 || !(*it)[0].is_number() || !(*it)[1].is_number())
        return fallback;
    return {(*it)[0].get<float>(), (*it)[1].get<float>()};
}

}  // namespace

// A string returns the library's own material, shared with its other users, while an object always
// makes a new one. One bad key rejects the whole object, so a half-configured material is never
// returned.
std::shared_ptr<Material> MaterialFromJson(const Json& j, const std::string& name, std::string& error) {
    if (j.is_string()) {
        auto m = Material::Find(j.get<std::string>());
        if (!m) error = "unknown material '" + j.get<std::string>() + "'";
        return m;
    }
    if (!j.is_object()) {
        error = "expected a material name or object";
        return nullptr;
    }
    std::shared_ptr<Material> m;
    if (auto it = j.find("base"); it != j.end()) {
        if (!it->is_string()) {
            error = "base: expected a material name";
            return nullptr;
        }
        auto base = Material::Find(it->get<std::string>());
        if (!base) {
            error = "base: unknown material '" + it->get<std::string>() + "'";
            return nullptr;
        }
        // The settings below are written to this clone, so the named base material keeps its own
        // values.
        m = base->Clone();
    } else {
        m = std::make_shared<Material>(ShaderKind::Toon);
    }
    // Set before the loop, so that a "name" key in the object can still replace it.
    m->name = name;
    for (auto& [key, value] : j.items()) {
        if (key == "base") continue;
        if (key == "name") {
            if (value.is_string()) m->name = value.get<std::string>();
            continue;
        }
        if (key == "shader") {
            std::string s = value.is_string() ? value.get<std::string>() : "";
            if (s == "Toon")
                m->shader = ShaderKind::Toon;
            else if (s == "Unlit")
                m->shader = ShaderKind::Unlit;
            else if (s == "Particle")
                m->shader = ShaderKind::Particle;
            else {
                error = "shader: expected \"Toon\", \"Unlit\" or \"Particle\"";
                return nullptr;
            }
            continue;
        }
        if (key == "renderMode") {
            std::string s = value.is_string() ? value.get<std::string>() : "";
            if (s == "Opaque")
                m->renderMode = RenderMode::Opaque;
            else if (s == "Transparent")
                m->renderMode = RenderMode::Transparent;
            else if (s == "Additive")
                m->renderMode = RenderMode::Additive;
            else {
                error = "renderMode: expected \"Opaque\", \"Transparent\" or \"Additive\"";
                return nullptr;
            }
            continue;
        }
        // Requiring the underscore makes a misspelt setting such as "rendermode" an error here
        // instead of a property that nothing reads.
        if (key.empty() || key[0] != '_') {
            error = "unknown material setting '" + key + "' (properties start with '_')";
            return nullptr;
        }
        Vec4 v;
        std::string e;
        if (!ReadVec4(value, v, e)) {
            error = key + ": " + e;
            return nullptr;
        }
        m->SetVector(key, v);
    }
    return m;
}

namespace {
std::shared_ptr<Mesh> MakeMeshFromJson(const Json& j, std::string& error) {
    if (j.is_string()) {
        auto m = Mesh::Primitive(j.get<std::string>());
        if (!m) error = "unknown mesh '" + j.get<std::string>() + "'";
        return m;
    }
    if (!j.is_object() || !j.contains("type") || !j["type"].is_string()) {
        error = "expected a primitive name or an object with a \"type\"";
        return nullptr;
    }
    std::string type = j["type"].get<std::string>();
    if (type == "box") {
        Vec3 size(1.f);
        if (auto it = j.find("size"); it != j.end()) {
            if (!it->is_array() || it->size() != 3) {
                error = "size: expected [x, y, z]";
                return nullptr;
            }
            for (int i = 0; i < 3; ++i) size[i] = (*it)[static_cast<size_t>(i)].get<float>();
        }
        return Mesh::Box(size);
    }
    int segments = static_cast<int>(Num(j, "segments", 24.f));
    // Three segments are the fewest that enclose an area, and the upper bound keeps a typing error
    // from building a huge mesh: 2 becomes 3 and 1000 becomes 256.
    segments = segments < 3 ? 3 : segments > 256 ? 256 : segments;
    int rings = static_cast<int>(Num(j, "rings", 16.f));
    rings = rings < 2 ? 2 : rings > 256 ? 256 : rings;
    if (type == "sphere") return Mesh::Sphere(Num(j, "radius", 0.5f), segments, rings);
    if (type == "capsule") return Mesh::Capsule(Num(j, "radius", 0.5f), Num(j, "height", 2.f));
    if (type == "cylinder") return Mesh::Cylinder(Num(j, "radius", 0.5f), Num(j, "height", 2.f), segments);
    if (type == "torus") return Mesh::Torus(Num(j, "radius", 0.5f), Num(j, "tube", 0.1f));
    if (type == "cone") return Mesh::Cone(Num(j, "radius", 0.5f), Num(j, "height", 1.f), segments);
    if (type == "plane") return Mesh::Plane(Vec2Of(j, "size", Vec2(10.f)));
    if (type == "quad") return Mesh::Quad(Vec2Of(j, "size", Vec2(1.f)));
    if (type == "grid") {
        Vec2 cells = Vec2Of(j, "cells", Vec2(10.f));
        // Cell counts are truncated and then raised to at least one, so 2.9 gives 2 and 0 gives 1.
        return Mesh::Grid(Vec2Of(j, "size", Vec2(10.f)), std::max(1, static_cast<int>(cells.x)),
                          std::max(1, static_cast<int>(cells.y)));
    }
    error = "unknown mesh type '" + type + "'";
    return nullptr;
}
}  // namespace

// Content meshes are never rewritten in place (code that deforms one makes its own copy), so
// identical descriptions share one mesh and the renderer can draw them in one instanced call.
std::shared_ptr<Mesh> MeshFromJson(const Json& j, std::string& error) {
    // Only object descriptions are cached here; names go straight to the primitive lookup.
    if (!j.is_object()) return MakeMeshFromJson(j, error);
    static std::map<std::string, std::shared_ptr<Mesh>> cache;
    // The text is compared, not the meaning: a size written with 1 and one written with 1.0 make
    // two entries, which costs only the sharing.
    std::string key = j.dump();
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    auto m = MakeMeshFromJson(j, error);
    // Failures are not stored, so a bad description sets `error` each time it is read, not just
    // the first.
    if (m) cache.emplace(std::move(key), m);
    return m;
}

}  // namespace engine
