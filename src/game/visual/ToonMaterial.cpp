/*
 * Reads and writes a few toon shader settings on one assigned material or, when none is assigned,
 * on the material of each mesh renderer of the object and its children. Writes go through
 * ForEachTarget and so reach all of these materials, while reads ask First and answer from a
 * single one. A value read back therefore says nothing about parts that differ.
 */
#include "game/visual/ToonMaterial.h"

#include "engine/core/GameObject.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderBind.h"
#include "engine/render/Shader.h"

namespace game {

int ToonMaterial::NormalTextureWeightId() {
    static const int id = engine::Shader::PropertyToID("_NormalTextureWeight");
    return id;
}
int ToonMaterial::UseCameraDistanceGradientId() {
    static const int id = engine::Shader::PropertyToID("_UseCameraDistanceGradient");
    return id;
}
int ToonMaterial::BaseColorId() {
    static const int id = engine::Shader::PropertyToID("_BaseColor");
    return id;
}

void ToonMaterial::Bind(engine::SettingsBinder& b) { b("_target", _target); }

template <class F>
void ToonMaterial::ForEachTarget(F&& f) const {
    if (_target) {
        f(*_target);
        return;
    }
    gameObject()->ForEachComponentInChildren<engine::MeshRenderer>(
        [&](engine::MeshRenderer& r) {
            if (engine::Material* m = r.material()) f(*m);
        },
        true);
}

// The walk cannot be stopped early, so the null check keeps the first material met and ignores
// later ones. The result is null when no renderer has a material; the getters then answer white, 0
// or false.
engine::Material* ToonMaterial::First() const {
    if (_target) return _target.get();
    engine::Material* first = nullptr;
    ForEachTarget([&](engine::Material& m) {
        if (!first) first = &m;
    });
    return first;
}

engine::Color ToonMaterial::Color() const {
    engine::Material* m = First();
    return m ? m->color() : engine::Color{1.f, 1.f, 1.f, 1.f};
}

void ToonMaterial::SetColor(engine::Color c) {
    if (_target) {
        _target->SetColor(c);
        return;
    }
    // Parts of one character can differ in colour: each keeps its own and takes the alpha.
    ForEachTarget([&](engine::Material& m) {
        engine::Color own = m.color();
        // With c = (1, 0, 0, 0.5), a part coloured (0.2, 0.4, 0.6, 1) becomes (0.2, 0.4, 0.6,
        // 0.5).
        own.a = c.a;
        m.SetColor(own);
    });
}

float ToonMaterial::NormalTextureWeight() const {
    engine::Material* m = First();
    return m ? m->GetVector(NormalTextureWeightId()).x : 0.f;
}
void ToonMaterial::SetNormalTextureWeight(float w) {
    ForEachTarget([&](engine::Material& m) { m.SetVector(NormalTextureWeightId(), engine::Vec4(w, 0.f, 0.f, 0.f)); });
}
bool ToonMaterial::UseCameraDistanceGradient() const {
    engine::Material* m = First();
    return m && m->GetVector(UseCameraDistanceGradientId()).x > 0.5f;
}
void ToonMaterial::SetUseCameraDistanceGradient(bool on) {
    ForEachTarget([&](engine::Material& m) {
        m.SetVector(UseCameraDistanceGradientId(), engine::Vec4(on ? 1.f : 0.f, 0.f, 0.f, 0.f));
    });
}

}  // namespace game
