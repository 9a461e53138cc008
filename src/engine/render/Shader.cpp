/*
 * Gives each property name a small integer id and keeps one global Vec4 per id in a table shared
 * by the whole process. Calls by name look up the id first, so even reading an unknown name
 * registers it, with value zero. Floats and colours share the same vector slots, a float in x.
 */
#include "engine/render/Shader.h"

#include <deque>
#include <unordered_map>
#include <vector>

namespace engine {
namespace {

struct Properties {
    std::unordered_map<std::string, int> ids;
    std::deque<std::string> names;  // stable references for IDToName
    std::vector<Vec4> globals;
};

Properties& P() {
    static Properties p;
    return p;
}

}  // namespace

int Shader::PropertyToID(std::string_view name) {
    Properties& p = P();
    auto it = p.ids.find(std::string(name));
    if (it != p.ids.end()) return it->second;
    // The next id is the current name count, so names and globals must grow together: the first
    // name gets 0, the second 1.
    int id = static_cast<int>(p.names.size());
    p.names.emplace_back(name);
    p.ids.emplace(std::string(name), id);
    p.globals.emplace_back(0.f);
    return id;
}

const std::string& Shader::IDToName(int id) {
    static const std::string empty;
    Properties& p = P();
    return id >= 0 && static_cast<size_t>(id) < p.names.size() ? p.names[static_cast<size_t>(id)] : empty;
}

void Shader::SetGlobalVector(int id, Vec4 value) {
    Properties& p = P();
    if (id < 0 || static_cast<size_t>(id) >= p.globals.size()) return;
    p.globals[static_cast<size_t>(id)] = value;
}
Vec4 Shader::GetGlobalVector(int id) {
    Properties& p = P();
    if (id < 0 || static_cast<size_t>(id) >= p.globals.size()) return Vec4(0.f);
    return p.globals[static_cast<size_t>(id)];
}
void Shader::SetGlobalVector(std::string_view name, Vec4 value) { SetGlobalVector(PropertyToID(name), value); }
Vec4 Shader::GetGlobalVector(std::string_view name) { return GetGlobalVector(PropertyToID(name)); }
void Shader::SetGlobalFloat(std::string_view name, float value) { SetGlobalVector(name, Vec4(value, 0.f, 0.f, 0.f)); }
float Shader::GetGlobalFloat(std::string_view name) { return GetGlobalVector(name).x; }
void Shader::SetGlobalColor(std::string_view name, Color value) { SetGlobalVector(name, value.ToVec4()); }
Color Shader::GetGlobalColor(std::string_view name) { return Color::FromVec4(GetGlobalVector(name)); }
// Only the values are cleared; names and ids stay, so ids held by callers remain valid.
void Shader::ResetGlobals() {
    for (Vec4& v : P().globals) v = Vec4(0.f);
}

}  // namespace engine
