// Internal: geometry queued by Draw2D and DebugDraw for the frame being drawn.
#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "engine/render/Draw2D.h"

namespace engine::detail {

struct Batch2D {
    std::shared_ptr<Texture> texture;
    Rect2D clip;
    // A default Rect2D has zero size and contains no point, so this flag, not the rectangle, has
    // to say that a batch is unclipped.
    bool clipped = false;
    uint32_t first = 0, count = 0;  // vertices (triangle list)
};

struct WorldBatch {
    std::shared_ptr<Texture> texture;
    bool depthTest = true;
    uint32_t first = 0, count = 0;
};

struct LineVertex {
    Vec3 position;
    Color color;
};

struct FrameQueue {
    bool active = false;
    std::vector<Vertex2D> vertices2d;
    std::vector<Batch2D> batches2d;
    std::vector<Rect2D> clipStack;
    std::vector<Vertex3D> worldVertices;
    std::vector<WorldBatch> worldBatches;
    std::vector<LineVertex> lines;
    std::function<void()> colliderSource;

    // Leaves active and colliderSource as they are. Clearing the batches drops their texture
    // references, while the vectors keep their capacity for the next frame.
    void Clear() {
        vertices2d.clear();
        batches2d.clear();
        clipStack.clear();
        worldVertices.clear();
        worldBatches.clear();
        lines.clear();
    }
};

FrameQueue& Queue();

}  // namespace engine::detail
