// Content settings of render types: a material is a library name or an inline object
//   { "shader": "Toon", "renderMode": "Transparent", "base": "Track", "_BaseColor": "#ff8000", "_RimPower": 3 }
// and a mesh is a primitive name or { "type": "box", "size": [1, 2, 1] } (sphere/capsule/cylinder/
// cone: "radius", "height", sphere/cylinder/cone also "segments" and sphere "rings"; plane/quad: "size" [w, h]; grid:
// "size" [w, d], "cells" [x, z]).
#pragma once
#include <memory>
#include <string>

#include "engine/content/SettingsBinder.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"

namespace engine {

// Null with `error` set when the JSON is not a valid material.
std::shared_ptr<Material> MaterialFromJson(const Json& j, const std::string& name, std::string& error);
std::shared_ptr<Mesh> MeshFromJson(const Json& j, std::string& error);

template <>
struct BindTraits<std::shared_ptr<Material>> {
    static bool Read(const Json& j, std::shared_ptr<Material>& out, BindContext& c) {
        std::string error;
        auto m = MaterialFromJson(j, {}, error);
        if (!m) {
            c.Error(error);
            return false;
        }
        out = std::move(m);
        return true;
    }
};

template <>
struct BindTraits<std::shared_ptr<Mesh>> {
    static bool Read(const Json& j, std::shared_ptr<Mesh>& out, BindContext& c) {
        std::string error;
        auto m = MeshFromJson(j, error);
        if (!m) {
            c.Error(error);
            return false;
        }
        out = std::move(m);
        return true;
    }
};

}  // namespace engine
