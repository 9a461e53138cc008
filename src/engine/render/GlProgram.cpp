// Shader compile and link for the renderer's programs, with the dialect translation applied.
#include "engine/render/GlProgram.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/render/Shaders.h"

namespace engine::gl {
namespace {

GLuint Compile(GLenum type, const std::string& src, const char* what) {
    GLuint s = glCreateShader(type);
    const char* p = src.c_str();
    glShaderSource(s, 1, &p, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048];
        glGetShaderInfoLog(s, sizeof(log), nullptr, log);
        Log::Error("shader {} ({}) failed to compile: {}", what, type == GL_VERTEX_SHADER ? "vertex" : "fragment", log);
        glDeleteShader(s);
        return 0;
    }
    return s;
}

}  // namespace

bool LinkProgram(Program& prog, const char* vs, const char* fs, const char* what, bool bend,
                 gl::ShaderDialect dialect) {
    std::string head = "#version 300 es\nprecision highp float;\n";
    std::string vsrc = TranslateShader(head + (bend ? shaders::kBend : "") + vs, dialect);
    std::string fsrc = TranslateShader(std::string("#version 300 es\n") + fs, dialect);
    GLuint v = Compile(GL_VERTEX_SHADER, vsrc, what), f = Compile(GL_FRAGMENT_SHADER, fsrc, what);
    if (!v || !f) return false;
    prog.id = glCreateProgram();
    glAttachShader(prog.id, v);
    glAttachShader(prog.id, f);
    glLinkProgram(prog.id);
    // Detached, the shader objects (and the compiler's copy of their code) are freed now
    // rather than kept for as long as the program lives.
    glDetachShader(prog.id, v);
    glDetachShader(prog.id, f);
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(prog.id, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048];
        glGetProgramInfoLog(prog.id, sizeof(log), nullptr, log);
        Log::Error("shader {} failed to link: {}", what, log);
        return false;
    }
    return true;
}

}  // namespace engine::gl
