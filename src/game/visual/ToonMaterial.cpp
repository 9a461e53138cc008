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

std::vector<engine::Material*> ToonMaterial::Targets() const {
    std::vector<engine::Material*> out;
    if (_target) {
        out.push_back(_target.get());
        return out;
    }
    std::vector<engine::MeshRenderer*> renderers;
    GetComponentsInChildren<engine::MeshRenderer>(renderers, true);
    for (engine::MeshRenderer* r : renderers)
        if (engine::Material* m = r->material()) out.push_back(m);
    return out;
}

engine::Color ToonMaterial::Color() const {
    auto t = Targets();
    return t.empty() ? engine::Color{1.f, 1.f, 1.f, 1.f} : t.front()->color();
}

void ToonMaterial::SetColor(engine::Color c) {
    if (_target) {
        _target->SetColor(c);
        return;
    }
    // Parts of one character can differ in colour: each keeps its own and takes the alpha.
    for (engine::Material* m : Targets()) {
        engine::Color own = m->color();
        own.a = c.a;
        m->SetColor(own);
    }
}

float ToonMaterial::NormalTextureWeight() const {
    auto t = Targets();
    return t.empty() ? 0.f : t.front()->GetVector(NormalTextureWeightId()).x;
}
void ToonMaterial::SetNormalTextureWeight(float w) {
    for (engine::Material* m : Targets()) m->SetVector(NormalTextureWeightId(), engine::Vec4(w, 0.f, 0.f, 0.f));
}
bool ToonMaterial::UseCameraDistanceGradient() const {
    auto t = Targets();
    return !t.empty() && t.front()->GetVector(UseCameraDistanceGradientId()).x > 0.5f;
}
void ToonMaterial::SetUseCameraDistanceGradient(bool on) {
    for (engine::Material* m : Targets())
        m->SetVector(UseCameraDistanceGradientId(), engine::Vec4(on ? 1.f : 0.f, 0.f, 0.f, 0.f));
}

}  // namespace game
