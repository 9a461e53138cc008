// The world bend moves vertices, not faces: a long box drawn with its eight corners would bend as
// one straight slab while the dense terrain beside it curves away. This gives every stretched
// primitive box under its object a box cut into segments of at most segmentLength along each
// stretched axis, so the track bends with the land around it.
#pragma once
#include <map>
#include <memory>
#include <tuple>

#include "engine/content/SettingsBinder.h"
#include "engine/core/Component.h"

namespace engine {
class Mesh;
}

namespace game {

class CurvedMeshRefiner : public engine::Component {
    ENGINE_COMPONENT(CurvedMeshRefiner)
public:
    float segmentLength = 8.f;
    // Boxes cut so far (renderers whose mesh was replaced).
    int refined = 0;

    void Bind(engine::SettingsBinder& b) override { b("segmentLength", segmentLength); }
    void Start() override;

    // A unit box centred on the origin with (nx, ny, nz) segments along its axes.
    static std::shared_ptr<engine::Mesh> SegmentedBox(int nx, int ny, int nz);
};

}  // namespace game
