/*
 * Records 2D geometry, textured world quads and debug lines into one shared frame queue; nothing
 * is drawn here. Quads, rectangles, triangles and text all end in Append, which extends the last
 * batch or opens a new one, so the order of calls is the order in the queue. Wireframe shapes are
 * broken down into single lines. Drawing calls do nothing while the queue is inactive, and as the
 * queue is used without a lock, calls must not overlap between threads.
 */
#include "engine/render/Draw2D.h"

#include <stb/stb_easy_font.h>

#include <algorithm>

#include "engine/render/DebugDraw.h"
#include "engine/render/FrameQueue.h"

namespace engine {
namespace detail {
// The single queue behind both Draw2D and DebugDraw, built on first use.
FrameQueue& Queue() {
    static FrameQueue q;
    return q;
}
}  // namespace detail

namespace Draw2D {
namespace {

using detail::Queue;

// Returns false and leaves `out` untouched when no clip is set; the top of the stack already
// includes every clip below it.
bool CurrentClip(Rect2D& out) {
    auto& stack = Queue().clipStack;
    if (stack.empty()) return false;
    out = stack.back();
    return true;
}

// Appends `count` vertices to the last batch when texture and clip match, else opens a batch.
void Append(const std::shared_ptr<Texture>& texture, const Vertex2D* v, int count) {
    auto& q = Queue();
    Rect2D clip;
    bool clipped = CurrentClip(clip);
    if (clipped && (clip.width <= 0.f || clip.height <= 0.f)) return;  // fully clipped away
    // Only the last batch is a candidate. Textures A, B, A give three batches, because merging the
    // third into the first would move it beneath B.
    bool same = !q.batches2d.empty();
    if (same) {
        const detail::Batch2D& b = q.batches2d.back();
        same = b.texture == texture && b.clipped == clipped &&
               (!clipped || (b.clip.x == clip.x && b.clip.y == clip.y && b.clip.width == clip.width &&
                             b.clip.height == clip.height));
    }
    if (!same) {
        detail::Batch2D b;
        b.texture = texture;
        b.clip = clip;
        b.clipped = clipped;
        // Read before the vertices are added, so it points at the first of them. Two quads in one
        // batch give first 0 and count 12, and the next batch starts at 12.
        b.first = static_cast<uint32_t>(q.vertices2d.size());
        q.batches2d.push_back(std::move(b));
    }
    q.vertices2d.insert(q.vertices2d.end(), v, v + count);
    q.batches2d.back().count += static_cast<uint32_t>(count);
}

}  // namespace

bool Active() { return Queue().active; }

void PushClip(const Rect2D& rect) {
    auto& q = Queue();
    if (!q.active) return;
    Rect2D r = rect;
    if (!q.clipStack.empty()) {
        const Rect2D& p = q.clipStack.back();
        // Intersects with the enclosing clip, so a nested one can only shrink it: (80, 80, 50, 50)
        // inside (0, 0, 100, 100) becomes (80, 80, 20, 20). Rectangles that don't meet get size 0
        // and are still pushed, so that the matching PopClip removes the right entry.
        float x0 = std::max(r.x, p.x), y0 = std::max(r.y, p.y);
        float x1 = std::min(r.x + r.width, p.x + p.width), y1 = std::min(r.y + r.height, p.y + p.height);
        r = {x0, y0, std::max(0.f, x1 - x0), std::max(0.f, y1 - y0)};
    }
    q.clipStack.push_back(r);
}

// Tests the same flag as PushClip, so pairs stay balanced as long as the queue isn't switched
// between them. Popping an empty stack is ignored.
void PopClip() {
    auto& q = Queue();
    if (!q.active) return;
    if (!q.clipStack.empty()) q.clipStack.pop_back();
}

void Quad(const std::shared_ptr<Texture>& texture, const Vertex2D (&c)[4]) {
    if (!Queue().active) return;
    // Corners must run around the outline; the quad is split along the diagonal from c[0] to c[2].
    Vertex2D tri[6] = {c[0], c[1], c[2], c[0], c[2], c[3]};
    Append(texture, tri, 6);
}

void Rect(const Rect2D& r, Color color, const std::shared_ptr<Texture>& texture, const Rect2D& uv) {
    if (!Queue().active) return;
    Vertex2D c[4] = {
        {{r.x, r.y}, {uv.x, uv.y}, color},
        {{r.x + r.width, r.y}, {uv.x + uv.width, uv.y}, color},
        {{r.x + r.width, r.y + r.height}, {uv.x + uv.width, uv.y + uv.height}, color},
        {{r.x, r.y + r.height}, {uv.x, uv.y + uv.height}, color},
    };
    Quad(texture, c);
}

void Triangles(const std::shared_ptr<Texture>& texture, const Vertex2D* vertices, int count) {
    if (!Queue().active || count <= 0) return;
    // Drops an incomplete last triangle: 8 vertices are added as 6. Leftovers would shift the
    // grouping of all that follows in the batch.
    Append(texture, vertices, count - count % 3);
}

void WorldQuad(const std::shared_ptr<Texture>& texture, const Vertex3D (&c)[4], bool depthTest) {
    auto& q = Queue();
    if (!q.active) return;
    // Batches the way Append does, except that the depth test takes the place of the clip; the 2D
    // clip stack has no effect here.
    if (q.worldBatches.empty() || q.worldBatches.back().texture != texture ||
        q.worldBatches.back().depthTest != depthTest)
        q.worldBatches.push_back({texture, depthTest, static_cast<uint32_t>(q.worldVertices.size()), 0});
    for (int i : {0, 1, 2, 0, 2, 3}) q.worldVertices.push_back(c[i]);
    q.worldBatches.back().count += 6;
}

void DebugText(Vec2 topLeft, const char* text, Color color, float scale) {
    if (!Queue().active || !text) return;
    // stb_easy_font emits quads of 4 vertices (x, y, z, rgba) with y growing downwards.
    static char buffer[64000];
    // The text is laid out at the origin and moved and scaled per vertex below, so scaling keeps
    // the top-left corner in place. At 64 bytes a quad the buffer holds at most 1000 quads, and
    // longer text is cut off.
    int quads = stb_easy_font_print(0.f, 0.f, const_cast<char*>(text), nullptr, buffer, sizeof(buffer));
    // Has to match the 16-byte vertex layout that the font library writes, since the buffer is
    // read through it.
    struct V {
        float x, y, z;
        unsigned char c[4];
    };
    const V* v = reinterpret_cast<const V*>(buffer);
    for (int i = 0; i < quads; ++i) {
        Vertex2D c[4];
        for (int k = 0; k < 4; ++k) {
            const V& s = v[i * 4 + k];
            // Subtracting turns the font's downward y into the upward y used here: top 100, font y
            // 7 and scale 2 give 86. The font's own colour bytes are ignored in favour of `color`.
            c[k] = {{topLeft.x + s.x * scale, topLeft.y - s.y * scale}, {0.f, 0.f}, color};
        }
        Quad(nullptr, c);
    }
}

}  // namespace Draw2D

namespace DebugDraw {

bool Active() { return detail::Queue().active; }

void Line(Vec3 a, Vec3 b, Color color) {
    auto& q = detail::Queue();
    if (!q.active) return;
    // Each line is two consecutive entries, so the two must always be added together.
    q.lines.push_back({a, color});
    q.lines.push_back({b, color});
}

void WireBox(Vec3 c, Vec3 h, Quat r, Color color) {
    if (!Active()) return;
    Vec3 p[8];
    // The bits of i choose the signs of x, y and z: i = 5 (binary 101) is the corner +x, -y, +z.
    for (int i = 0; i < 8; ++i) p[i] = c + r * Vec3((i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z);
    // Each edge joins two corners whose numbers differ in one bit: the first four run along x, the
    // next four along y, the last four along z.
    static const int edges[12][2] = {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {0, 2}, {1, 3},
                                     {4, 6}, {5, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
    for (auto& e : edges) Line(p[e[0]], p[e[1]], color);
}

namespace {
// `u` and `v` must be perpendicular unit vectors. An arc always gets 24 segments, so a full circle
// steps by 15 degrees and a half circle by 7.5.
void Circle(Vec3 c, Vec3 u, Vec3 v, float radius, Color color, float from = 0.f, float to = 2.f * math::kPi) {
    const int n = 24;
    Vec3 prev = c + (u * std::cos(from) + v * std::sin(from)) * radius;
    for (int i = 1; i <= n; ++i) {
        float a = from + (to - from) * i / n;
        Vec3 p = c + (u * std::cos(a) + v * std::sin(a)) * radius;
        Line(prev, p, color);
        prev = p;
    }
}
}  // namespace

void WireSphere(Vec3 c, float radius, Color color) {
    if (!Active()) return;
    Circle(c, {1, 0, 0}, {0, 1, 0}, radius, color);
    Circle(c, {0, 1, 0}, {0, 0, 1}, radius, color);
    Circle(c, {1, 0, 0}, {0, 0, 1}, radius, color);
}

void WireCapsule(Vec3 c, float radius, float height, Quat r, Color color) {
    if (!Active()) return;
    // Distance from the centre to each cap's centre: height 2 and radius 0.5 give 0.5. A height
    // below twice the radius gives 0, and the shape becomes a sphere.
    float half = std::max(0.f, height * 0.5f - radius);
    Vec3 up = r * Vec3(0, 1, 0), x = r * Vec3(1, 0, 0), z = r * Vec3(0, 0, 1);
    Vec3 top = c + up * half, bottom = c - up * half;
    Circle(top, x, z, radius, color);
    Circle(bottom, x, z, radius, color);
    // From 0 to pi the sine is positive, so these arcs bulge along `up`; the bottom ones use pi to
    // 2 pi to bulge the other way.
    Circle(top, x, up, radius, color, 0.f, math::kPi);
    Circle(top, z, up, radius, color, 0.f, math::kPi);
    Circle(bottom, x, up, radius, color, math::kPi, 2.f * math::kPi);
    Circle(bottom, z, up, radius, color, math::kPi, 2.f * math::kPi);
    for (Vec3 d : {x, -x, z, -z}) Line(top + d * radius, bottom + d * radius, color);
}

// Works while the queue is inactive too, so a source can be set before the first frame. A new one
// replaces the old, and an empty function removes it.
void SetColliderSource(std::function<void()> source) { detail::Queue().colliderSource = std::move(source); }
bool HasColliderSource() { return static_cast<bool>(detail::Queue().colliderSource); }

}  // namespace DebugDraw
}  // namespace engine
