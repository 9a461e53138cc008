// Internal: the shading-language dialect of the current context. The renderer's sources are
// GLSL ES 3.00; on the desktop OpenGL 3.3 core fallback they are rewritten at compile time.
#pragma once
#include <string>
#include <string_view>

namespace engine::gl {

enum class ShaderDialect { Es300, Glsl330 };

// From a GL_VERSION string: "OpenGL ES ..." is ES, anything else desktop.
ShaderDialect DialectFromVersion(std::string_view glVersion);

// The source as the dialect needs it: on desktop the "#version 300 es" line becomes
// "#version 330 core" and precision statements are dropped (desktop GLSL has no default
// precisions to declare; every float is full precision, as highp is on Mesa's ES path).
std::string TranslateShader(std::string_view source, ShaderDialect dialect);

}  // namespace engine::gl
