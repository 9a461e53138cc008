// The per-camera passes of the render system: clear or sky, culled and batched meshes (opaque
// sorted by material, blended back to front), blob shadows, trails, particles, and the debug
// lines of the draw queue.
#include <GLES3/gl3.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/DrawnPose.h"
#include "engine/core/Log.h"
#include "engine/render/DebugDraw.h"
#include "engine/render/FrameQueue.h"
#include "engine/render/Frustum.h"
#include "engine/render/Material.h"
#include "engine/render/RenderRegistry.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/RenderSystemImpl.h"
#include "engine/render/Shader.h"
#include "engine/time/Time.h"

namespace engine {
using render_detail::DrawGroup;
using render_detail::DrawItem;
using render_detail::kInstanceLocation;
using render_detail::NowMs;

// Sets the uniforms that the mesh, stream and particle programs share. The callers call Use() on
// the program first. With `bendOn` false the bend is a zero vector, which the debug lines use to
// stay straight.
void RenderSystem::Impl::SetCommon(gl::Program& p, const Mat4& vp, Vec3 camPos, bool bendOn) {
    // Function statics, so the name lookup runs once and not for each camera and pass.
    static const int bendId = Shader::PropertyToID("_V_CW_Bend");
    static const int biasId = Shader::PropertyToID("_V_CW_Bias");
    static const int offsetId = Shader::PropertyToID("_V_CW_Offset");
    p.Set("uViewProj", vp);
    p.Set("uCamPos", camPos);
    p.Set("uBend", bendOn ? Shader::GetGlobalVector(bendId) : Vec4(0.f));
    p.Set("uBias", Shader::GetGlobalVector(biasId));
    p.Set("uBendOffset", Shader::GetGlobalVector(offsetId));
}

// Writes the values of one material into the mesh program. The program keeps its uniforms between
// draws, so a property the material lacks is set to its default; otherwise the material drawn
// before would show through.
void RenderSystem::Impl::SetMaterial(Material& m) {
    static const int baseId = Shader::PropertyToID("_BaseColor");
    static const int shadeId = Shader::PropertyToID("_ShadeColor");
    static const int rimId = Shader::PropertyToID("_RimColor");
    static const int rimPowId = Shader::PropertyToID("_RimPower");
    static const int emissionId = Shader::PropertyToID("_EmissionColor");
    static const int normalWeightId = Shader::PropertyToID("_NormalTextureWeight");
    static const int normalTilingId = Shader::PropertyToID("_NormalTextureTiling");
    static const int gradientOnId = Shader::PropertyToID("_UseCameraDistanceGradient");
    static const int gradientColorId = Shader::PropertyToID("_DistanceGradientColor");
    static const int gradientRangeId = Shader::PropertyToID("_DistanceGradientRange");
    // Searches the property list in order and returns the fallback when the id is not in it.
    auto get = [&](int id, Vec4 fallback) {
        for (auto& [pid, v] : m.properties())
            if (pid == id) return v;
        return fallback;
    };
    mesh.Set("_BaseColor", get(baseId, Vec4(1.f)));
    const RenderSettings& rs = RenderSettings::Get();
    const Vec4 shade = get(shadeId, Vec4(0.72f, 0.72f, 0.82f, 1.f));
    // The factor 2 makes an ambient colour of 0.5 neutral: a shade of 0.72 gives 0.72 * 0.5 * 2 =
    // 0.72, and a brighter ambient lifts it.
    mesh.Set("uShade", Vec3(shade) * Vec3(rs.ambientColor.r, rs.ambientColor.g, rs.ambientColor.b) * 2.f);
    const Vec4 rimColor = get(rimId, Vec4(1.f, 1.f, 1.f, 0.2f));
    // The alpha of the rim colour is its strength and is multiplied in here: the default white
    // with 0.2 is sent as (0.2, 0.2, 0.2).
    mesh.Set("uRim", Vec3(rimColor) * rimColor.w);
    // The floor keeps the exponent above zero, where the rim would no longer fall off.
    mesh.Set("_RimPower", std::max(get(rimPowId, Vec4(3.f)).x, 0.01f));
    mesh.Set("_EmissionColor", get(emissionId, Vec4(0.f)));
    // Everything but Toon counts as unlit, so a mesh with the Particle shader kind is drawn unlit
    // too.
    mesh.Set("uUnlit", m.shader == ShaderKind::Toon ? 0.f : 1.f);
    // Both samplers always hold a texture of the same kind (white and the default detail
    // normals when the material has none): the software rasteriser compiles a shader variant
    // for every combination of what its samplers hold, each kept for the context's life.
    Bind(m.mainTexture, 0);
    Bind(m.normalTexture ? m.normalTexture : detailNormals, 1);
    const float normalWeight = m.shader == ShaderKind::Toon ? get(normalWeightId, Vec4(0.f)).x : 0.f;
    mesh.Set("_NormalTextureWeight", normalWeight);
    // The tiling is skipped at zero weight, so the program may still hold the value of an earlier
    // material; the weight decides whether it matters.
    if (normalWeight > 0.f) mesh.Set("_NormalTextureTiling", get(normalTilingId, Vec4(0.1f)).x);
    if (get(gradientOnId, Vec4(0.f)).x > 0.5f) {
        mesh.Set("_DistanceGradientColor", get(gradientColorId, Vec4(0.78f, 0.87f, 0.96f, 0.6f)));
        // smoothstep(near, far, distance) as a ramp clamp(distance * scale + offset, 0, 1), smoothed.
        const Vec4 range = get(gradientRangeId, Vec4(80.f, 600.f, 0.f, 0.f));
        // With the default range of 80 to 600 the scale is 1/520 and the offset -80/520, so a
        // distance of 340 gives (340 - 80) / 520 = 0.5. The max() keeps the divisor above zero
        // when far is not beyond near.
        const float scale = 1.f / (std::max(range.y, range.x + 0.001f) - range.x);
        mesh.Set("uGradient", Vec2(scale, -range.x * scale));
    } else {
        // Clears what a material with the gradient switched on may have left in the program.
        mesh.Set("_DistanceGradientColor", Vec4(0.f));
        mesh.Set("uGradient", Vec2(0.f));
    }
}

// Sorts the items, collects their matrices in the same order, uploads them and draws. Index i must
// mean the same object in `items` and `instances`, because the draws address the instance buffer
// by item index. The list is reordered in place.
void RenderSystem::Impl::DrawMeshes(std::vector<DrawItem>& items, const Mat4& vp, Vec3 camPos, bool blend,
                                    RenderStats& stats) {
    if (items.empty()) return;
    double prepareStart = NowMs();
    if (!blend) {
        // One instanced draw per (material, mesh), its instances near to far, and the draws in
        // the order of their nearest instance: the depth test then rejects most hidden pixels
        // before they are shaded, which on a software rasteriser is most of a frame's cost.
        std::sort(items.begin(), items.end(), [](const DrawItem& a, const DrawItem& b) {
            if (a.material != b.material) return a.material < b.material;
            if (a.mesh != b.mesh) return a.mesh < b.mesh;
            return a.distance < b.distance;
        });
        // Runs of equal material and mesh become groups. If A has distances 2 and 9 and B has 5,
        // the sorted list is A2, A9, B5 and the groups are {0, 2, 2} and {2, 3, 5}, so A is drawn
        // before B.
        groups.clear();
        for (size_t i = 0; i < items.size();) {
            size_t j = i + 1;
            while (j < items.size() && items[j].material == items[i].material && items[j].mesh == items[i].mesh) ++j;
            // The sort put the nearest item of each run first, so its distance stands for the
            // group.
            groups.push_back({i, j, items[i].distance});
            i = j;
        }
        std::stable_sort(groups.begin(), groups.end(),
                         [](const DrawGroup& a, const DrawGroup& b) { return a.nearest < b.nearest; });
        // Copies the groups out in draw order, which keeps each one contiguous so that a single
        // instanced draw can cover it.
        sortedItems.clear();
        for (const DrawGroup& g : groups)
            sortedItems.insert(sortedItems.end(), items.begin() + static_cast<std::ptrdiff_t>(g.first),
                               items.begin() + static_cast<std::ptrdiff_t>(g.last));
        items.swap(sortedItems);
    } else {
        // Blending depends on what is already in the target, so the farthest item goes first.
        std::sort(items.begin(), items.end(),
                  [](const DrawItem& a, const DrawItem& b) { return a.distance > b.distance; });
    }
    instances.resize(items.size());
    // drawnWorld was written by the culling loop of DrawCamera for this same camera, so the lists
    // must be drawn before another camera fills them again.
    for (size_t i = 0; i < items.size(); ++i) instances[i] = items[i].renderer->drawnWorld;
    stats.prepareMs += NowMs() - prepareStart;
    // One instance buffer per list (opaque, blended): a scene that stands still uploads nothing,
    // and a changed frame uploads only the span that differs from what the buffer holds.
    GLuint vbo = blend ? blendedInstanceVbo : instanceVbo;
    UploadInstances(vbo, blend ? uploadedBlended : uploadedInstances, blend ? blendedCapacity : instanceCapacity);

    mesh.Use();
    SetCommon(mesh, vp, camPos, true);
    const RenderSettings& rs = RenderSettings::Get();
    // The setting is the direction the light travels; the shader gets the opposite, from the
    // surface towards the light.
    mesh.Set("uToLight", -math::Normalized(rs.lightDirection));
    mesh.Set("uLightColor", Vec3(rs.lightColor.r, rs.lightColor.g, rs.lightColor.b));
    mesh.Set("uFogColor", rs.fogColor.ToVec4());
    // Linear fog as a scale and an offset: from 50 to 250 they are 0.005 and -0.25, so a distance
    // of 150 gives 0.5. The third component switches fog on or off, and the max() prevents a
    // division by zero when start and end meet.
    const float fogScale = 1.f / std::max(rs.fogEnd - rs.fogStart, 0.001f);
    mesh.Set("uFog", Vec3(fogScale, -rs.fogStart * fogScale, rs.fog ? 1.f : 0.f));
    mesh.Set("uTex", 0);
    mesh.Set("uNormalTex", 1);
    // The opaque pass runs with blending disabled, so only the blended one needs the function.
    if (blend) glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);  // premultiplied, over or added

    Material* current = nullptr;
    size_t i = 0;
    while (i < items.size()) {
        size_t j = i + 1;
        // Only opaque items are merged into instanced draws. Blended ones are drawn one by one,
        // which keeps the far-to-near order of the sort.
        if (!blend)
            while (j < items.size() && items[j].material == items[i].material && items[j].mesh == items[i].mesh) ++j;
        Material* mat = items[i].material;
        // Material uniforms are sent only on a change. As the groups are ordered by distance, the
        // same material can come up more than once in a pass. The blend mode belongs to the
        // material, so it is set here too.
        if (mat != current) {
            SetMaterial(*mat);
            current = mat;
            mesh.Set("uBlendMode", !blend ? 0.f : mat->renderMode == RenderMode::Additive ? 2.f : 1.f);
        }
        Mesh& m = *items[i].mesh;
        Upload(m);
        glBindVertexArray(m.gpu.vao);
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        // A matrix attribute takes four consecutive locations, one per column. OpenGL ES 3.0 has
        // no base instance for draws, so the pointers themselves are moved to the first instance:
        // for item 3, column 2 starts at 3 * 64 + 2 * 16 = 224 bytes.
        for (GLuint c = 0; c < 4; ++c)
            glVertexAttribPointer(kInstanceLocation + c, 4, GL_FLOAT, GL_FALSE, sizeof(Mat4),
                                  reinterpret_cast<void*>(i * sizeof(Mat4) + c * sizeof(Vec4)));
        glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(m.gpu.indexCount), GL_UNSIGNED_INT, nullptr,
                                static_cast<GLsizei>(j - i));
        stats.drawCalls++;
        stats.triangles += static_cast<int>(m.gpu.indexCount / 3 * (j - i));
        stats.instances += static_cast<int>(j - i);
        i = j;
    }
    // Unbound so that later attribute or index buffer calls cannot change the vertex array of the
    // last mesh.
    glBindVertexArray(0);
}

void RenderSystem::Impl::BindColorTexture(gl::Program& p, const std::shared_ptr<Texture>& tex) {
    // Untextured quads, lines and ribbons sample a white alpha texture: the one-channel kind the
    // glyphs and the blob shadow use, so the software rasteriser's compiled variant for those
    // serves them too.
    const std::shared_ptr<Texture>& t = tex ? tex : whiteAlpha;
    Bind(t, 0);
    // A one-channel texture delivers its value in red, so the shader has to be told to read it as
    // alpha.
    p.Set("uAlphaTex", t->format() == TextureFormat::R8 ? 1.f : 0.f);
}

// Uploads and draws one list of world-space vertices. The caller must have color3 in use, with its
// common uniforms and the blend function set; this adds only the texture and the additive switch.
// An empty list draws nothing.
void RenderSystem::Impl::DrawStream3(const std::vector<Vertex3D>& verts, GLenum mode,
                                     const std::shared_ptr<Texture>& tex, bool additive) {
    if (verts.empty()) return;
    color3.Set("uTex", 0);
    BindColorTexture(color3, tex);
    color3.Set("uAdditive", additive ? 1.f : 0.f);
    glBindVertexArray(vao3);
    glBindBuffer(GL_ARRAY_BUFFER, vbo3);
    // Respecifies the whole buffer for each draw, so the driver can supply new storage instead of
    // waiting for a draw that still reads the old contents.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(verts.size() * sizeof(Vertex3D)), verts.data(),
                 GL_STREAM_DRAW);
    glDrawArrays(mode, 0, static_cast<GLsizei>(verts.size()));
    glBindVertexArray(0);
    ++streamDraws;
    // Debug lines also come through here and must not be counted as triangles.
    if (mode == GL_TRIANGLES) streamTriangles += static_cast<int>(verts.size() / 3);
}

// Collects the shadows this camera may see into one vertex list, since they all use the same
// texture and blending, and draws them with a single call.
void RenderSystem::Impl::DrawShadows(const Mat4& vp, Vec3 camPos, Camera& cam) {
    auto& list = detail::RenderRegistry<BlobShadow>::List();
    if (list.empty()) return;
    scratch3.clear();
    auto query = BlobShadow::groundQuery();
    for (BlobShadow* s : list) {
        if (!s->isActiveAndEnabled() || !cam.cullingMask.Contains(s->gameObject()->layer())) continue;
        Vec3 p = DrawnPose::Position(s->transform()) + s->offset;
        // Without a ground query this value stays, so the height is zero and the shadow lies at
        // the object's own level with full opacity.
        float ground = p.y;
        // The query starts 0.1 above the point, so ground level with it or slightly above is still
        // found, and the reach grows by the same 0.1 to end at maxHeight below the point. Where no
        // ground is found there is no shadow.
        if (query && !query(p + Vec3(0.f, 0.1f, 0.f), s->maxHeight + 0.1f, ground)) continue;
        float h = std::max(0.f, p.y - ground);
        // A higher object gets a fainter and wider shadow: with maxHeight 4 and a height of 1,
        // fade is 0.75 and the radius grows by 1 + 0.3 * 0.25 = 1.075. A maxHeight of zero turns
        // the fading off instead of dividing by it.
        float fade = s->maxHeight > 0.f ? math::Clamp01(1.f - h / s->maxHeight) : 1.f;
        float r = s->radius * (1.f + 0.3f * (1.f - fade));
        Color c(0.f, 0.f, 0.f, s->opacity * fade);
        // Lifted a little, so that the quad does not flicker against the ground at the same depth.
        float y = ground + 0.03f;
        Vertex3D q[4] = {{{p.x - r, y, p.z - r}, {0, 0}, c},
                         {{p.x + r, y, p.z - r}, {1, 0}, c},
                         {{p.x + r, y, p.z + r}, {1, 1}, c},
                         {{p.x - r, y, p.z + r}, {0, 1}, c}};
        for (int i : {0, 1, 2, 0, 2, 3}) scratch3.push_back(q[i]);
    }
    if (scratch3.empty()) return;
    color3.Use();
    SetCommon(color3, vp, camPos, true);
    color3.Set("uBendOn", 1.f);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    DrawStream3(scratch3, GL_TRIANGLES, blob, false);
}

// Builds a camera-facing ribbon for each trail from its stored points and the drawn position of
// its object. Each trail is a draw of its own, as texture and blend mode may differ between
// trails.
void RenderSystem::Impl::DrawTrails(const Mat4& vp, Vec3 camPos, Camera& cam) {
    auto& list = detail::RenderRegistry<TrailRenderer>::List();
    if (list.empty()) return;
    color3.Use();
    SetCommon(color3, vp, camPos, true);
    color3.Set("uBendOn", 1.f);
    for (TrailRenderer* t : list) {
        if (!t->isActiveAndEnabled() || !cam.cullingMask.Contains(t->gameObject()->layer())) continue;
        std::vector<Vec3> pts;
        std::vector<float> ages;
        for (auto& p : t->points()) {
            pts.push_back(p.position);
            ages.push_back(t->clock() - p.birth);
        }
        Vec3 head = DrawnPose::Position(t->transform());
        // Stored points lag behind by up to minVertexDistance, so the current position is added
        // with age 0 to join the ribbon to the object. It is left out when it coincides with the
        // last point, because a segment without length has no direction.
        if (t->emitting && (pts.empty() || glm::length(head - pts.back()) > 1e-4f)) {
            pts.push_back(head);
            ages.push_back(0.f);
        }
        // One point gives no tangent, and the lookups of neighbours below rely on there being two.
        if (pts.size() < 2) continue;
        scratch3.clear();
        Color tint = t->material ? t->material->color() : Color(1, 1, 1, 1);
        std::vector<Vertex3D> strip;
        for (size_t i = 0; i < pts.size(); ++i) {
            // Each point uses the segment that follows it; the last has none and takes the one
            // before.
            Vec3 tangent = i + 1 < pts.size() ? pts[i + 1] - pts[i] : pts[i] - pts[i - 1];
            Vec3 toCam = camPos - pts[i];
            // Perpendicular to both the trail and the line to the camera, so the ribbon shows its
            // width to the viewer.
            Vec3 side = math::Normalized(glm::cross(tangent, toCam));
            // With a time of 0.5, a point aged 0.25 has life 0.5; widths from 0.3 to 0 then give
            // 0.15, of which half, 0.075, goes to each side.
            float life = t->time > 0.f ? math::Clamp01(ages[i] / t->time) : 0.f;  // 0 newest, 1 oldest
            float w = math::LerpUnclamped(t->startWidth, t->endWidth, life) * 0.5f;
            Color c = Color::Lerp(t->startColor, t->endColor, life);
            c = {c.r * tint.r, c.g * tint.g, c.b * tint.b, c.a * tint.a};
            // The texture is stretched by point index, not by length: u is 0 at the first point
            // and 1 at the last, whatever their spacing.
            float u = static_cast<float>(i) / static_cast<float>(pts.size() - 1);
            strip.push_back({pts[i] + side * w, {u, 1.f}, c});
            strip.push_back({pts[i] - side * w, {u, 0.f}, c});
        }
        // Each point added two vertices, so a step of two moves on by one segment. Three points
        // give six vertices, two passes of this loop and four triangles.
        for (size_t i = 0; i + 3 < strip.size(); i += 2) {
            scratch3.push_back(strip[i]);
            scratch3.push_back(strip[i + 1]);
            scratch3.push_back(strip[i + 2]);
            scratch3.push_back(strip[i + 1]);
            scratch3.push_back(strip[i + 3]);
            scratch3.push_back(strip[i + 2]);
        }
        bool additive = t->blend == ParticleBlend::Additive;
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        DrawStream3(scratch3, GL_TRIANGLES, t->material ? t->material->mainTexture : nullptr, additive);
    }
}

// Packs the particles of the visible systems as nine floats each, then draws them system by
// system. The camera's right and up vectors go to the shader, so the billboards need no vertices
// built here. Particles are not sorted by depth; they keep the order of the lists.
void RenderSystem::Impl::DrawParticles(const Mat4& vp, Vec3 camPos, Vec3 right, Vec3 up, Camera& cam,
                                       RenderStats& stats) {
    auto& list = detail::RenderRegistry<ParticleSystem>::List();
    if (list.empty()) return;
    particle.Use();
    SetCommon(particle, vp, camPos, true);
    particle.Set("uCamRight", right);
    particle.Set("uCamUp", up);
    particle.Set("uTex", 0);
    // Premultiplied: over and added share one blend function (an added particle has no alpha).
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // Every visible system's particles go into one buffer with one upload; each system is
    // then one instanced draw from its own offset.
    drawnSystems.clear();
    particleData.clear();
    for (ParticleSystem* ps : list) {
        if (ps->particles().empty() || !ps->isActiveAndEnabled() ||
            !cam.cullingMask.Contains(ps->gameObject()->layer()))
            continue;
        const auto& parts = ps->particles();
        size_t base = particleData.size();
        // Stores the start as a particle index, not a float index. After a first system of 100
        // particles the next begins at float 900, which is index 100 and byte 3600.
        drawnSystems.push_back({ps, base / 9, parts.size()});
        particleData.resize(base + parts.size() * 9);
        float fade = std::max(ps->fadeOut, 1e-4f);
        for (size_t i = 0; i < parts.size(); ++i) {
            const Particle& p = parts[i];
            float t = p.age / p.lifetime;
            float k = ps->sizeOverLifetime ? 1.f - t : 1.f;
            // Alpha stays full until the remaining share of life drops below fadeOut. At 0.3, a
            // particle at t = 0.85 has 0.15 / 0.3 = 0.5 of its alpha; a fadeOut of zero keeps it
            // full to the end.
            float a = ps->fadeOut > 0.f ? math::Clamp01((1.f - t) / fade) : 1.f;
            // The layout must match the three attribute pointers below: position with width, then
            // colour, then height on its own. The pointer is taken after the resize, which may
            // move the data.
            float* d = &particleData[base + i * 9];
            d[0] = p.position.x, d[1] = p.position.y, d[2] = p.position.z, d[3] = p.size.x * k;
            d[4] = p.color.r, d[5] = p.color.g, d[6] = p.color.b, d[7] = p.color.a * a;
            d[8] = p.size.y * k;
        }
    }
    if (drawnSystems.empty()) return;
    glBindVertexArray(particleVao);
    glBindBuffer(GL_ARRAY_BUFFER, particleVbo);
    size_t bytes = particleData.size() * sizeof(float);
    // Grows by half more than needed, so a slowly rising particle count does not reallocate each
    // frame: 3600 bytes reserve 5400. The old contents are lost, which is harmless as the upload
    // below writes the whole used range.
    if (bytes > particleCapacity) {
        particleCapacity = bytes + bytes / 2;
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(particleCapacity), nullptr, GL_DYNAMIC_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), particleData.data());
    const GLsizei stride = 9 * sizeof(float);
    for (const DrawnSystem& ds : drawnSystems) {
        ParticleSystem* ps = ds.system;
        size_t offset = ds.first * stride;
        // The pointers are moved to the system's first particle, as instance numbering starts at
        // zero in each draw.
        glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offset));
        glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offset + 4 * sizeof(float)));
        glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offset + 8 * sizeof(float)));
        // Local particles follow the emitter through this matrix; world particles are stored in
        // world space already and get the identity.
        Mat4 model = ps->main.simulationSpace == ParticleSimulationSpace::Local ? ps->simulationMatrix() : Mat4(1.f);
        particle.Set("uModel", model);
        bool additive = ps->blend == ParticleBlend::Additive;
        const Material* m = ps->material.get();
        particle.Set("_BaseColor", m ? m->color().ToVec4() : Vec4(1.f));
        particle.Set("uHasTex", m && m->mainTexture ? 1.f : 0.f);
        Bind(m ? m->mainTexture : nullptr, 0);  // white without one: the sampler's kind stays the same
        particle.Set("uAdditive", additive ? 1.f : 0.f);
        // Six vertices form the two triangles of one billboard, and each particle is an instance.
        glDrawArraysInstanced(GL_TRIANGLES, 0, 6, static_cast<GLsizei>(ds.count));
        stats.drawCalls++;
        stats.triangles += static_cast<int>(2 * ds.count);
        stats.particles += static_cast<int>(ds.count);
    }
    glBindVertexArray(0);
}

// Renders one camera into its part of the scene target: clear, cull and sort, opaque meshes, sky,
// then shadows, blended meshes, trails and particles, and debug lines last. It sets the GL state
// it needs as it goes, and the later passes rely on the state left by the earlier ones.
void RenderSystem::Impl::DrawCamera(Camera& cam, RenderStats& stats, bool isMain) {
    Vec4 r = cam.pixelRect();
    // The scene target may be smaller than the output (the render scale): the same share of it.
    const float sx = static_cast<float>(sceneWidth) / static_cast<float>(width);
    const float sy = static_cast<float>(sceneHeight) / static_cast<float>(height);
    // With an output 1920 wide and a scene target 960 wide, sx is 0.5 and a rectangle of 1920
    // becomes 960.
    r = Vec4(r.x * sx, r.y * sy, r.z * sx, r.w * sy);
    GLint x = static_cast<GLint>(std::lround(r.x)), y = static_cast<GLint>(std::lround(r.y));
    // At least one pixel, so a very small rectangle does not round down to an empty viewport.
    GLsizei w = std::max(1, static_cast<int>(std::lround(r.z))), h = std::max(1, static_cast<int>(std::lround(r.w)));
    glViewport(x, y, w, h);
    // glClear ignores the viewport but respects the scissor box, so this keeps the clear from
    // wiping the areas of other cameras.
    glEnable(GL_SCISSOR_TEST);
    glScissor(x, y, w, h);
    // A depth clear does nothing while depth writes are masked off, so they must be on before the
    // clears below.
    glDepthMask(GL_TRUE);
    Mat4 view = cam.worldToCameraMatrix();
    Mat4 proj = cam.projectionMatrix();
    Mat4 vp = proj * view;
    Vec3 camPos = cam.transform().position();
    Quat camRot = cam.transform().rotation();
    const RenderSettings& rs = RenderSettings::Get();
    switch (cam.clearFlags) {
        case CameraClearFlags::Skybox:
            // The sky itself is drawn after the opaque geometry (below), only where nothing is.
            glClear(GL_DEPTH_BUFFER_BIT);
            break;
        case CameraClearFlags::SolidColor:
            glClearColor(cam.backgroundColor.r, cam.backgroundColor.g, cam.backgroundColor.b, 1.f);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            break;
        // Keeps the colours already drawn and resets only depth, so this camera's picture lies
        // over that of an earlier one.
        case CameraClearFlags::Depth:
            glClear(GL_DEPTH_BUFFER_BIT);
            break;
        case CameraClearFlags::Nothing:
            break;
    }

    double prepareStart = NowMs();
    // Bent geometry leaves the unbent frustum, so cull against one twice as wide and high.
    static const int bendId = Shader::PropertyToID("_V_CW_Bend");
    bool bent = glm::length(Vec3(Shader::GetGlobalVector(bendId))) > 1e-6f;
    // Halving x and y lets a point at 1.6 times the edge of the view test as 0.8, which is inside.
    // The depth range is left alone, and only culling uses this matrix; drawing uses vp.
    Mat4 cullMatrix = bent ? glm::scale(Mat4(1.f), Vec3(0.5f, 0.5f, 1.f)) * vp : vp;
    Frustum frustum(cullMatrix);
    opaque.clear();
    blended.clear();
    Vec3 fwd = camRot * math::kForward;
    for (MeshRenderer* mr : detail::RenderRegistry<MeshRenderer>::List()) {
        if (!mr->mesh || mr->IsDestroying()) continue;
        GameObject* go = mr->gameObject();
        if (!cam.cullingMask.Contains(go->layer())) continue;
        uint64_t stamp = mr->transform().HierarchyStamp();
        // The stamp tells whether the transform hierarchy changed since the last look; while it is
        // the same, the cached matrix and bounds are reused.
        if (stamp != mr->cachedStamp) {
            mr->cachedWorld = mr->transform().localToWorldMatrix();
            mr->cachedBounds = TransformBounds(mr->mesh->bounds(), mr->cachedWorld);
            mr->cachedStamp = stamp;
        } else if (mr->mesh->dynamic) {
            // The vertices of a dynamic mesh can change while its transform stands still, so its
            // bounds are computed again even though the matrix is still good.
            mr->cachedBounds = TransformBounds(mr->mesh->bounds(), mr->cachedWorld);
        }
        // Under an interpolated body the renderer is drawn where the body is drawn this frame;
        // the cache keeps the true pose, which only changes with the transforms.
        Mat4 drawnOffset;
        const bool carried = DrawnPose::Offset(mr->transform(), drawnOffset);
        mr->drawnWorld = carried ? drawnOffset * mr->cachedWorld : mr->cachedWorld;
        // The cached bounds belong to the true pose. A carried renderer needs bounds at its drawn
        // pose, or it could be culled at the edge of the view while it should be visible.
        const Bounds drawnBounds = carried ? TransformBounds(mr->mesh->bounds(), mr->drawnWorld) : mr->cachedBounds;
        if (!frustum.Visible(drawnBounds)) {
            stats.culled++;
            continue;
        }
        mr->MarkDrawn();
        Material* mat = mr->sharedMaterial ? mr->sharedMaterial.get() : Material::Default().get();
        // Distance is measured along the view direction from the centre of the bounds, so it is
        // negative for a centre behind the camera. The item holds raw pointers and is meant for
        // this camera's passes only.
        DrawItem item{mr, mr->mesh.get(), mat, glm::dot(drawnBounds.center - camPos, fwd)};
        (mat->IsBlended() ? blended : opaque).push_back(item);
    }
    stats.prepareMs += NowMs() - prepareStart;

    glEnable(GL_DEPTH_TEST);
    // Less-or-equal matters for the sky: it lies on the far plane, and its depth equals the
    // cleared value in empty pixels.
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CCW);
    glDisable(GL_BLEND);
    DrawMeshes(opaque, vp, camPos, false, stats);
    if (cam.clearFlags == CameraClearFlags::Skybox) {
        // On the far plane behind everything opaque: the depth test leaves the sky's shading to
        // the pixels the scene left empty (drawn first, it shaded the whole view and was then
        // painted over). Nothing blended has been drawn yet, so the picture is the same but
        // where geometry lies on the far plane itself.
        glDepthMask(GL_FALSE);
        glDisable(GL_CULL_FACE);
        sky.Use();
        // The inverse lets the shader turn a screen position back into a view direction for the
        // gradient.
        sky.Set("uInvViewProj", glm::inverse(vp));
        sky.Set("uTop", rs.skyTopColor.ToVec4());
        sky.Set("uHorizon", rs.skyHorizonColor.ToVec4());
        sky.Set("uBottom", rs.skyBottomColor.ToVec4());
        // The sky is a single triangle made without vertex data, but a vertex array still has to
        // be bound for the draw.
        glBindVertexArray(emptyVao);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        // Culling was off just for the sky; the shadows and blended meshes that follow expect it
        // on.
        glEnable(GL_CULL_FACE);
        stats.drawCalls++;
        stats.triangles++;
    }

    // Blended passes: no depth writes, back to front where it matters.
    glEnable(GL_BLEND);
    glDepthMask(GL_FALSE);
    // Shadows come before the blended meshes, so a transparent surface is blended over the shadows
    // instead of under them.
    DrawShadows(vp, camPos, cam);
    DrawMeshes(blended, vp, camPos, true, stats);
    // Ribbons and billboards have no fixed winding towards the camera, so both sides have to be
    // drawn.
    glDisable(GL_CULL_FACE);
    DrawTrails(vp, camPos, cam);
    DrawParticles(vp, camPos, camRot * math::kRight, camRot * math::kUp, cam, stats);

    auto& q = detail::Queue();
    if (isMain) {
        // Its world-space UI is drawn over the finished picture (RenderSystem::FinishFrame).
        worldView.valid = true;
        worldView.viewProj = vp;
        worldView.camPos = camPos;
        // Stored without the render scale, since the interface is drawn over the finished picture
        // at output size.
        worldView.pixelRect = cam.pixelRect();
    }
    // Debug lines belong to the main camera only. They are drawn unbent and without a depth test,
    // so geometry in front does not hide them; the next camera turns the test on again.
    if (isMain && !q.lines.empty()) {
        color3.Use();
        SetCommon(color3, vp, camPos, false);
        color3.Set("uBendOn", 0.f);
        glDisable(GL_DEPTH_TEST);
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        scratch3.clear();
        for (auto& l : q.lines) scratch3.push_back({l.position, {0.f, 0.f}, l.color});
        DrawStream3(scratch3, GL_LINES, nullptr, false);
    }
    // Undoes the state of the blended passes, so that what is drawn next is not confined to this
    // camera's rectangle or kept from writing depth.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);
    stats.cameras++;
}

}  // namespace engine
