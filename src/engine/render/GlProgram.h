// Internal: a linked shader program with its uniform-location cache, and the compile and link
// step that turns the renderer's GLSL ES 3.00 sources into one for the current context.
#pragma once
#include <GLES3/gl3.h>

#include <utility>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/ShaderDialect.h"

namespace engine::gl {

struct Program {
    GLuint id = 0;
    // Keyed by the name's address: every caller passes a string literal, so a lookup is a
    // pointer compare in a short list rather than building a std::string per uniform.
    std::vector<std::pair<const char*, GLint>> locations;
    GLint Loc(const char* name) {
        for (const auto& [n, l] : locations)
            if (n == name) return l;
        GLint l = glGetUniformLocation(id, name);
        locations.emplace_back(name, l);
        return l;
    }
    void Use() const { glUseProgram(id); }
    void Set(const char* n, float v) { glUniform1f(Loc(n), v); }
    void Set(const char* n, int v) { glUniform1i(Loc(n), v); }
    void Set(const char* n, Vec2 v) { glUniform2f(Loc(n), v.x, v.y); }
    void Set(const char* n, Vec3 v) { glUniform3f(Loc(n), v.x, v.y, v.z); }
    void Set(const char* n, Vec4 v) { glUniform4f(Loc(n), v.x, v.y, v.z, v.w); }
    void Set(const char* n, const Mat4& m) { glUniformMatrix4fv(Loc(n), 1, GL_FALSE, &m[0][0]); }
};

// Compiles and links a vertex/fragment pair; "bend" prepends the world-bend helpers to the
// vertex shader. Failures are logged with the program's name and leave the program unusable.
bool LinkProgram(Program& prog, const char* vs, const char* fs, const char* what, bool bend, ShaderDialect dialect);

}  // namespace engine::gl
