// Geometry of UI graphics: each graphic keeps its triangles in its own rectangle's units and the
// UI system transforms them to the screen when it draws. Texture 0 is plain colour; a font's id
// selects its glyph atlas.
#pragma once
#include <cstdint>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

struct UiVertex {
    Vec2 position{0.f};
    Vec2 uv{0.f};
    Color color;
};

struct UiMesh {
    std::vector<UiVertex> vertices;  // triangle list
    int texture = 0;
    void Clear() { vertices.clear(); }
    void Quad(Vec2 min, Vec2 max, Color c, Vec2 uvMin = Vec2(0.f), Vec2 uvMax = Vec2(1.f)) {
        UiVertex a{{min.x, min.y}, {uvMin.x, uvMin.y}, c}, b{{max.x, min.y}, {uvMax.x, uvMin.y}, c},
            d{{max.x, max.y}, {uvMax.x, uvMax.y}, c}, e{{min.x, max.y}, {uvMin.x, uvMax.y}, c};
        vertices.insert(vertices.end(), {a, b, d, a, d, e});
    }
    void Triangle(Vec2 p0, Vec2 p1, Vec2 p2, Color c) {
        vertices.push_back({p0, {0.f, 0.f}, c});
        vertices.push_back({p1, {0.f, 0.f}, c});
        vertices.push_back({p2, {0.f, 0.f}, c});
    }
};

// What a frame of UI draws, in screen pixels (origin bottom-left), in draw order.
struct UiDrawBatch {
    int texture = 0;
    uint32_t first = 0, count = 0;  // vertex range
};
struct UiDrawList {
    std::vector<UiVertex> vertices;
    std::vector<UiDrawBatch> batches;
    void Clear() {
        vertices.clear();
        batches.clear();
    }
};

}  // namespace engine
