/*
 * Chooses the shading dialect from the GL version string and, for desktop, rewrites the source
 * line by line.
 */
#include "engine/render/ShaderDialect.h"

namespace engine::gl {

ShaderDialect DialectFromVersion(std::string_view glVersion) {
    return glVersion.starts_with("OpenGL ES") ? ShaderDialect::Es300 : ShaderDialect::Glsl330;
}

std::string TranslateShader(std::string_view source, ShaderDialect dialect) {
    if (dialect == ShaderDialect::Es300) return std::string(source);
    std::string out;
    out.reserve(source.size());
    size_t pos = 0;
    while (pos < source.size()) {
        size_t end = source.find('\n', pos);
        // A last line without a newline runs to the end of the source, which ends the loop.
        size_t next = end == std::string_view::npos ? source.size() : end + 1;
        std::string_view line = source.substr(pos, next - pos);
        size_t first = line.find_first_not_of(" \t");
        std::string_view body = first == std::string_view::npos ? std::string_view{} : line.substr(first);
        // Lines are judged by their first non-blank text. A blank must follow "precision", so a
        // name like precisionScale is kept.
        if (body.starts_with("#version")) {
            out += "#version 330 core\n";
        } else if (!(body.starts_with("precision") && body.size() > 9 && (body[9] == ' ' || body[9] == '\t'))) {
            out += line;
        }
        pos = next;
    }
    return out;
}

}  // namespace engine::gl
