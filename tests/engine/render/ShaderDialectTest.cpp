// GLSL ES 3.00 sources rewritten for the desktop OpenGL 3.3 core fallback.
#include <gtest/gtest.h>

#include "engine/render/ShaderDialect.h"
#include "engine/render/Shaders.h"

using namespace engine::gl;

TEST(ShaderDialect, VersionStringPicksTheDialect) {
    EXPECT_EQ(DialectFromVersion("OpenGL ES 3.2 Mesa 22.3.6"), ShaderDialect::Es300);
    EXPECT_EQ(DialectFromVersion("4.5 (Core Profile) Mesa 22.3.6"), ShaderDialect::Glsl330);
    EXPECT_EQ(DialectFromVersion(""), ShaderDialect::Glsl330);
}

TEST(ShaderDialect, DesktopGetsTheCoreHeaderAndNoPrecisionStatements) {
    const std::string es = std::string("#version 300 es\nprecision highp float;\n") + engine::shaders::kMeshVs +
                           "\n  precision mediump float;\nfloat precisionScale = 1.0;\n";
    std::string desk = TranslateShader(es, ShaderDialect::Glsl330);
    EXPECT_EQ(desk.rfind("#version 330 core\n", 0), 0u);
    EXPECT_EQ(desk.find("300 es"), std::string::npos);
    EXPECT_EQ(desk.find("precision highp"), std::string::npos);
    EXPECT_EQ(desk.find("precision mediump"), std::string::npos);
    // Only statements go: a name that merely starts with the word stays, as does the body.
    EXPECT_NE(desk.find("float precisionScale = 1.0;"), std::string::npos);
    EXPECT_NE(desk.find("gl_Position = uViewProj * vec4(b, 1.0);"), std::string::npos);
    EXPECT_EQ(TranslateShader(es, ShaderDialect::Es300), es);
}
