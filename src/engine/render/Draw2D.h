// Immediate 2-D and world-quad drawing for the UI, text and debug overlays. Calls queue
// geometry for the frame being drawn (call them from an EngineSystem::OnRender); the renderer
// draws the screen-space queue over the finished picture (after the post effect), in call
// order, batching consecutive quads that share a texture and clip rectangle. World quads are
// drawn inside the main camera's pass (blended, depth-tested) for labels above objects.
// Screen positions are pixels with the origin at the bottom-left (as Input and Camera).
// Outside a rendering frame (headless runs) every call is ignored.
#pragma once
#include <memory>

#include "engine/core/Math.h"
#include "engine/render/Texture.h"

namespace engine {

struct Rect2D {
    float x = 0, y = 0, width = 0, height = 0;
    bool Contains(Vec2 p) const { return p.x >= x && p.y >= y && p.x < x + width && p.y < y + height; }
};

struct Vertex2D {
    Vec2 position{0.f};
    Vec2 uv{0.f};
    Color color{1, 1, 1, 1};
};

struct Vertex3D {
    Vec3 position{0.f};
    Vec2 uv{0.f};
    Color color{1, 1, 1, 1};
};

namespace Draw2D {

// True while a renderer collects this frame's drawing.
bool Active();
// Clip rectangles nest: the effective clip is the intersection of the stack.
void PushClip(const Rect2D& rect);
void PopClip();
// Four corners, counter-clockwise (or any consistent order): triangles 0-1-2 and 0-2-3.
// A null texture draws the colour alone.
void Quad(const std::shared_ptr<Texture>& texture, const Vertex2D (&corners)[4]);
void Rect(const Rect2D& rect, Color color, const std::shared_ptr<Texture>& texture = nullptr,
          const Rect2D& uv = {0, 0, 1, 1});
// A triangle list (count a multiple of 3), for radial fills and other shapes.
void Triangles(const std::shared_ptr<Texture>& texture, const Vertex2D* vertices, int count);
// World-space quad for the main camera (depthTest false: always on top of the 3-D scene).
void WorldQuad(const std::shared_ptr<Texture>& texture, const Vertex3D (&corners)[4], bool depthTest = true);
// Debug text in the built-in bitmap font (`scale` x 13 px per line) at the top-left corner `pos`.
void DebugText(Vec2 topLeft, const char* text, Color color = {1, 1, 1, 1}, float scale = 2.f);

}  // namespace Draw2D
}  // namespace engine
