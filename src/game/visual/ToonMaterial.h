// Colour accessor of a toon material: Color reads and writes its "_BaseColor". Without a
// material of its own it stands for the renderers of its object and children, each on its own
// copy, so a character whose parts share materials with others changes alone.
#pragma once
#include <memory>

#include "engine/content/SettingsBinder.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {
class Material;
class MeshRenderer;
}  // namespace engine

namespace game {

class ToonMaterial : public engine::Component {
    ENGINE_COMPONENT(ToonMaterial)
public:
    std::shared_ptr<engine::Material> _target;

    // Shader property identifiers, resolved once.
    static int NormalTextureWeightId();
    static int UseCameraDistanceGradientId();
    static int BaseColorId();

    engine::Color Color() const;
    void SetColor(engine::Color c);
    // The toon shader's normal-texture weight and camera-distance gradient switch (0 or 1).
    float NormalTextureWeight() const;
    void SetNormalTextureWeight(float w);
    bool UseCameraDistanceGradient() const;
    void SetUseCameraDistanceGradient(bool on);

    void Bind(engine::SettingsBinder& b) override;

private:
    // Calls f(Material&) for the material, or else for each renderer's material here and below
    // (walked in place: the blink asks every frame). `First` is the one a read answers from.
    template <class F>
    void ForEachTarget(F&& f) const;
    engine::Material* First() const;
};

}  // namespace game
