// Internal: GLSL ES 3.00 sources of the renderer's programs.
#pragma once

namespace engine::shaders {

// World bend: geometry drops (x) and slides sideways (y) with the square of its horizontal
// distance from the camera beyond Bias.x; Offset moves the pivot away from the camera.
inline constexpr const char* kBend = R"(
uniform vec3 uCamPos;
uniform vec4 uBend;
uniform vec4 uBias;
uniform vec4 uBendOffset;
vec3 BendWorld(vec3 w) {
    vec3 rel = w - (uCamPos + uBendOffset.xyz);
    float d = max(0.0, length(rel.xz) - uBias.x);
    float k = d * d * 0.001;
    return w + vec3(uBend.y * k, -uBend.x * k, 0.0);
}
)";

inline constexpr const char* kMeshVs = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUV;
layout(location = 3) in vec4 aColor;
layout(location = 4) in mat4 iModel;
uniform mat4 uViewProj;
out vec3 vNormal;
out vec3 vWorld;
out vec2 vUV;
out vec4 vColor;
void main() {
    vec4 w = iModel * vec4(aPos, 1.0);
    // Inverse-transpose of a TRS matrix without shear: divide by the squared axis scales.
    vec3 s = vec3(dot(iModel[0].xyz, iModel[0].xyz), dot(iModel[1].xyz, iModel[1].xyz), dot(iModel[2].xyz, iModel[2].xyz));
    vNormal = mat3(iModel) * (aNormal / max(s, vec3(1e-8)));
    vec3 b = BendWorld(w.xyz);
    vWorld = b;
    vUV = aUV;
    vColor = aColor;
    gl_Position = uViewProj * vec4(b, 1.0);
}
)";

inline constexpr const char* kMeshFs = R"(
precision highp float;
in vec3 vNormal;
in vec3 vWorld;
in vec2 vUV;
in vec4 vColor;
uniform vec3 uCamPos;
uniform vec4 _BaseColor;
uniform vec4 _EmissionColor;
uniform float _RimPower;
// What depends on the material and the scene's light only is worked out once per draw, not per
// pixel: the shadow band's colour (_ShadeColor x ambient x 2), the rim's colour times its
// strength, the unit vector toward the light, and the distance ramps of the gradient and the
// fog as scale and offset (ramp = clamp(distance * x + y, 0, 1)).
uniform vec3 uShade;
uniform vec3 uRim;
uniform vec3 uToLight;
uniform vec3 uLightColor;
uniform vec4 uFogColor;
uniform vec3 uFog;  // scale, offset, strength (0 with the fog off)
uniform sampler2D uTex;  // the material's texture, or white
uniform float uUnlit;
// 0 opaque; blended passes write premultiplied colour: 1 over, 2 added (no alpha, so the one
// blend function, src + dst * (1 - src.a), adds it).
uniform float uBlendMode;
// Detail normals mixed into the surface normal, projected onto the world plane the surface
// faces most (the landscape has no texture coordinates worth tiling along).
uniform sampler2D uNormalTex;
uniform float _NormalTextureWeight;
uniform float _NormalTextureTiling;
// Base colour drawn toward a colour with the distance from the camera (far hills paler); the
// ramp is smoothstepped. Strength 0 (_DistanceGradientColor.a, or the gradient off) leaves it.
uniform vec4 _DistanceGradientColor;
uniform vec2 uGradient;  // scale, offset
out vec4 fragColor;
vec3 DetailNormal(vec3 n) {
    vec3 a = abs(n);
    vec2 uv;
    vec3 t, b;
    if (a.y >= a.x && a.y >= a.z) {
        uv = vWorld.xz; t = vec3(1.0, 0.0, 0.0); b = vec3(0.0, 0.0, 1.0);
    } else if (a.x >= a.z) {
        uv = vWorld.zy; t = vec3(0.0, 0.0, 1.0); b = vec3(0.0, 1.0, 0.0);
    } else {
        uv = vWorld.xy; t = vec3(1.0, 0.0, 0.0); b = vec3(0.0, 1.0, 0.0);
    }
    vec3 d = texture(uNormalTex, fract(uv * _NormalTextureTiling)).xyz * 2.0 - 1.0;
    return normalize(n + _NormalTextureWeight * (d.x * t + d.y * b));
}
void main() {
    vec4 base = _BaseColor * vColor * texture(uTex, vUV);
    vec3 toCam = uCamPos - vWorld;
    float d2 = dot(toCam, toCam);
    float invDist = inversesqrt(max(d2, 1e-12));
    float dist = d2 * invDist;
    float g = clamp(dist * uGradient.x + uGradient.y, 0.0, 1.0);
    base.rgb = mix(base.rgb, _DistanceGradientColor.rgb, g * g * (3.0 - 2.0 * g) * _DistanceGradientColor.a);
    vec3 col = base.rgb;
    if (uUnlit < 0.5) {
        vec3 n = normalize(vNormal);
        if (_NormalTextureWeight > 0.0) n = DetailNormal(n);
        float ndl = dot(n, uToLight);
        // Three flat bands: shadow, half lit, lit.
        float band = smoothstep(0.0, 0.04, ndl) * 0.55 + smoothstep(0.45, 0.49, ndl) * 0.45;
        col = base.rgb * mix(uShade, uLightColor, band);
        float rim = pow(1.0 - clamp(dot(n, toCam * invDist), 0.0, 1.0), _RimPower);
        col += uRim * rim * smoothstep(0.0, 0.2, ndl + 0.3);
        col += _EmissionColor.rgb;
    }
    float f = uFog.z * clamp(dist * uFog.x + uFog.y, 0.0, 1.0);
    col = mix(col, uFogColor.rgb, f);
    fragColor = uBlendMode > 0.5 ? vec4(col * base.a, uBlendMode > 1.5 ? 0.0 : base.a) : vec4(col, base.a);
}
)";

// The sky's view ray: for a perspective camera the inverse view-projection's w at a given NDC
// depth is the same over the whole screen, so the far-minus-near point difference is linear
// across it and the vertices can carry it (the pixels only normalise it).
inline constexpr const char* kSkyVs = R"(
uniform mat4 uInvViewProj;
out vec3 vRay;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    vec4 a = uInvViewProj * vec4(p, -1.0, 1.0);
    vec4 b = uInvViewProj * vec4(p, 1.0, 1.0);
    vRay = b.xyz / b.w - a.xyz / a.w;
    gl_Position = vec4(p, 1.0, 1.0);  // the far plane: depth 1, what the depth buffer is cleared to
}
)";

inline constexpr const char* kSkyFs = R"(
precision highp float;
in vec3 vRay;
uniform vec4 uTop;
uniform vec4 uHorizon;
uniform vec4 uBottom;
out vec4 fragColor;
void main() {
    float t = normalize(vRay).y;
    // Above the horizon toward the top colour (exponent 0.6), below it toward the bottom (0.5).
    bool up = t >= 0.0;
    vec3 col = mix(uHorizon.rgb, up ? uTop.rgb : uBottom.rgb, pow(abs(t), up ? 0.6 : 0.5));
    fragColor = vec4(col, 1.0);
}
)";

inline constexpr const char* kParticleVs = R"(
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 iPosSize;
layout(location = 2) in vec4 iColor;
layout(location = 3) in float iSizeY;
uniform mat4 uViewProj;
uniform mat4 uModel;
uniform vec3 uCamRight;
uniform vec3 uCamUp;
out vec2 vUV;
out vec4 vColor;
void main() {
    vec3 c = BendWorld((uModel * vec4(iPosSize.xyz, 1.0)).xyz);
    vec3 w = c + uCamRight * (aCorner.x * iPosSize.w) + uCamUp * (aCorner.y * iSizeY);
    vUV = aCorner + 0.5;
    vColor = iColor;
    gl_Position = uViewProj * vec4(w, 1.0);
}
)";

inline constexpr const char* kParticleFs = R"(
precision mediump float;
in vec2 vUV;
in vec4 vColor;
uniform sampler2D uTex;
uniform float uHasTex;
uniform float uAdditive;
uniform vec4 _BaseColor;
out vec4 fragColor;
void main() {
    vec4 t = uHasTex > 0.5 ? texture(uTex, vUV) : vec4(1.0, 1.0, 1.0, smoothstep(0.5, 0.15, length(vUV - 0.5)));
    vec4 c = t * vColor * _BaseColor;
    fragColor = vec4(c.rgb * c.a, uAdditive > 0.5 ? 0.0 : c.a);  // premultiplied
}
)";

// Textured, vertex-coloured geometry: world quads, trails, blob shadows, debug lines (3-D) ...
inline constexpr const char* kColor3Vs = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUV;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProj;
uniform float uBendOn;
out vec2 vUV;
out vec4 vColor;
void main() {
    vec3 p = uBendOn > 0.5 ? BendWorld(aPos) : aPos;
    vUV = aUV;
    vColor = aColor;
    gl_Position = uViewProj * vec4(p, 1.0);
}
)";

// ... and the screen-space 2-D queue (pixels, origin bottom-left).
inline constexpr const char* kColor2Vs = R"(
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUV;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreen;
out vec2 vUV;
out vec4 vColor;
void main() {
    vUV = aUV;
    vColor = aColor;
    gl_Position = vec4(aPos / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

inline constexpr const char* kColorFs = R"(
precision mediump float;
in vec2 vUV;
in vec4 vColor;
uniform sampler2D uTex;
uniform float uAlphaTex;
uniform float uAdditive;
out vec4 fragColor;
void main() {
    vec4 t = texture(uTex, vUV);
    if (uAlphaTex > 0.5) t = vec4(1.0, 1.0, 1.0, t.r);
    vec4 c = t * vColor;
    fragColor = vec4(c.rgb * c.a, uAdditive > 0.5 ? 0.0 : c.a);  // premultiplied
}
)";

inline constexpr const char* kPostVs = R"(
out vec2 vUV;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    vUV = p;
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

// The zoom blur towards the centre, drawn into a target of half the scene's size: the smear
// grows from nothing at uCalm (the runner's part of the screen) to its full length at the
// edges; each pixel takes one tap per two scene texels of its smear, at most uSamples.
inline constexpr const char* kZoomBlurFs = R"(
precision mediump float;
in vec2 vUV;
uniform sampler2D uScene;
uniform vec2 uSceneSize;
uniform float uAmount;
uniform float uCalm;
uniform int uSamples;
out vec4 fragColor;
void main() {
    vec2 d = vUV - vec2(0.5);
    float r = max(length(d), 1e-4);
    vec2 smear = d * (uAmount * max(r - uCalm, 0.0) / r);
    int n = clamp(int(ceil(length(smear * uSceneSize) * 0.5)) + 1, 1, clamp(uSamples, 1, 16));
    vec3 s = vec3(0.0);
    float step = 1.0 / float(max(n - 1, 1));
    for (int i = 0; i < 16; ++i) {
        if (i >= n) break;
        s += textureLod(uScene, vUV - smear * (float(i) * step), 0.0).rgb;
    }
    fragColor = vec4(s / float(n), 1.0);
}
)";

// World-space UI (labels over runners), drawn after the scene reached the screen so it is
// neither smeared nor scaled. It hides behind nearer geometry by the scene's depth, read at
// the render scale, instead of a depth buffer of the screen's size.
inline constexpr const char* kWorldUiFs = R"(
precision highp float;
in vec2 vUV;
in vec4 vColor;
uniform sampler2D uTex;
uniform highp sampler2D uDepth;
uniform vec2 uScreen;
uniform float uDepthTest;
uniform float uAlphaTex;
out vec4 fragColor;
void main() {
    if (uDepthTest > 0.5 && gl_FragCoord.z > textureLod(uDepth, gl_FragCoord.xy / uScreen, 0.0).r + 1e-6) discard;
    vec4 t = texture(uTex, vUV);
    if (uAlphaTex > 0.5) t = vec4(1.0, 1.0, 1.0, t.r);
    vec4 c = t * vColor;
    fragColor = vec4(c.rgb * c.a, c.a);  // premultiplied
}
)";

}  // namespace engine::shaders
