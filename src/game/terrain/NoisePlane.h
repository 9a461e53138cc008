// A flat grid raised by 2-D Perlin noise; the heights follow its settings at run time (a change of
// power or scale re-applies the noise on the next frame without rebuilding the grid).
#pragma once
#include <memory>
#include <vector>

#include "engine/content/SettingsBinder.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {
class Mesh;
}

namespace game {

class NoisePlane : public engine::Component {
    ENGINE_COMPONENT(NoisePlane)
public:
    float power = 3.f;
    float scaleX = 1.f;
    float scaleZ = 1.f;
    float scaleOneQuade = 1.f;
    int _xSize = 10;
    int _zSize = 10;
    std::vector<engine::Vec3> _vertices;
    std::shared_ptr<engine::Mesh> _mesh;
    engine::Vec2 startPoint{0.f};
    float lastScaleX = 0.f, lastScaleY = 0.f, lastPower = 0.f;

    void Bind(engine::SettingsBinder& b) override;
    void Start() override;
    void Update() override;

    void Generate();
    void ApplyNoise();
    // How many times the grid was built (a settings change must not rebuild it).
    int generations = 0;
};

}  // namespace game
