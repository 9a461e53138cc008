/*
 * Keeps a list of root canvases and, over a frame, lays them out, feeds them pointer input and
 * turns them into triangles. UpdateLayout runs at frame begin, after LateUpdate, on a press and
 * before drawing, and skips its tree walk while the layout stamp is unchanged. Hit testing, the
 * overlay draw list, the world draw list and the label keep-out list share one recursive Walk,
 * which passes down matrices and group state and calls back for each graphic. DispatchPointer
 * holds a small state per pointer from press to release. OnRender builds the world-space canvases
 * first and the overlay second, so the overlay is drawn later.
 */
#include "engine/ui/UiSystem.h"
#include "engine/core/InvokeGuarded.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>

#include "engine/core/DrawnPose.h"
#include "engine/core/LaunchOptions.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Font.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/PositionConstraint.h"
#include "engine/ui/RectTransform.h"

#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/Draw2D.h"
#include "engine/render/Screen.h"
#include "engine/render/Texture.h"
#include "engine/ui/UiRawImage.h"

namespace engine {

UiSystem& UiSystem::Get() {
    Engine& e = Engine::Current();
    if (UiSystem* s = e.GetSystem<UiSystem>()) return *s;
    return e.AddSystem<UiSystem>();
}

// Unlike Get, this never creates the system: the result is null when there is no current engine or
// when the engine has no UiSystem yet.
UiSystem* UiSystem::Find() { return Engine::HasCurrent() ? Engine::Current().GetSystem<UiSystem>() : nullptr; }

Vec2 UiSystem::screenSize() const {
    // Both components must be positive for the override to count, so setting a zero size returns
    // to the real screen. The launch options serve until the screen reports a size.
    if (screenOverride_.x > 0.f && screenOverride_.y > 0.f) return screenOverride_;
    if (Screen::width() > 0 && Screen::height() > 0)
        return {static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
    const LaunchOptions& o = LaunchOptions::Get();
    return {static_cast<float>(o.width), static_cast<float>(o.height)};
}

bool UiSystem::WorldToScreen(Vec3 world, Vec3& screen) const {
    // The replacement function wins even when a main camera exists. Without either, `screen` is
    // left untouched; with a camera it is written even when the result is false.
    if (worldToScreen_) return worldToScreen_(world, screen);
    if (Camera* cam = Camera::main()) {
        screen = cam->WorldToScreenPoint(world);
        return screen.z > 0.f;
    }
    return false;
}

void UiSystem::AddCanvas(Canvas* c) {
    for (auto& r : canvases_)
        if (r.Get() == c) return;
    // A canvas added twice is kept once. Marking the layout changed makes the next UpdateLayout
    // walk the trees, which it would otherwise skip.
    canvases_.emplace_back(c);
    RectTransform::MarkLayoutChanged();
}
void UiSystem::RemoveCanvas(Canvas* c) {
    // Empty references are swept out on the same pass, so the list does not grow with canvases
    // that have gone.
    std::erase_if(canvases_, [c](const Ref<Canvas>& r) { return !r || r.Get() == c; });
    RectTransform::MarkLayoutChanged();
}
void UiSystem::AddConstraint(PositionConstraint* c) {
    for (auto& r : constraints_)
        if (r.Get() == c) return;
    constraints_.emplace_back(c);
}
void UiSystem::RemoveConstraint(PositionConstraint* c) {
    std::erase_if(constraints_, [c](const Ref<PositionConstraint>& r) { return !r || r.Get() == c; });
}

void UiSystem::SortedCanvases(std::vector<Canvas*>& out) const {
    out.clear();
    for (auto& r : canvases_)
        if (Canvas* c = r.Get(); c && c->isActiveAndEnabled() && c->isRootCanvas()) out.push_back(c);
    // The sort is stable, so canvases with equal sortingOrder stay in the order they were added,
    // and neither drawing nor hit testing flickers between them.
    std::stable_sort(out.begin(), out.end(), [](Canvas* a, Canvas* b) { return a->sortingOrder < b->sortingOrder; });
}

namespace {

// Top down, each element's size handed to its children: asking every element for its size
// walked up to the canvas again for each of them.
void FollowTree(Transform& t, const RectTransform* rt, Vec2 size) {
    // Inactive children are skipped with their whole subtree. A child without a RectTransform
    // breaks the chain: whatever lies below it is anchored to no parent rectangle and a zero size.
    for (Transform* ch : t.children()) {
        GameObject* go = ch->gameObject();
        if (!go->activeSelf()) continue;
        if (auto* crt = go->GetComponent<RectTransform>())
            FollowTree(*ch, crt, crt->FollowAnchorsUnder(rt, size));
        else
            FollowTree(*ch, nullptr, Vec2(0.f));
    }
}

// Scale applies first, then rotation, then translation, so a parent's world matrix times this one
// gives the child's world matrix.
Mat4 LocalMatrix(const Transform& t) {
    Mat4 m = glm::translate(Mat4(1.f), t.localPosition()) * glm::mat4_cast(t.localRotation());
    return glm::scale(m, t.localScale());
}

// Passed by value down the tree, so a group's effect reaches its own object and descendants but
// not its siblings.
struct WalkState {
    float alpha = 1.f;
    bool blocks = true;
};

// Visits every active graphic under `t` in draw order with its world matrix and group state.
template <class F>
void Walk(Transform& t, const Mat4& world, WalkState st, F& visit) {
    GameObject* go = t.gameObject();
    // Groups are gathered before any graphic is visited, so a group also affects graphics on its
    // own object, whatever the component order. Nested alphas multiply: 0.5 under 0.5 shows at
    // 0.25, while a group with ignoreParentGroups set to 0.5 shows at 0.5.
    for (auto& c : go->components()) {
        auto* g = dynamic_cast<CanvasGroup*>(c.get());
        if (!g || !g->enabled() || g->IsDestroying()) continue;
        if (g->ignoreParentGroups) {
            st.alpha = g->alpha;
            st.blocks = g->blocksRaycasts;
        } else {
            st.alpha *= g->alpha;
            st.blocks = st.blocks && g->blocksRaycasts;
        }
    }
    for (auto& c : go->components()) {
        auto* g = dynamic_cast<Graphic*>(c.get());
        if (g && g->enabled() && !g->IsDestroying()) visit(*g, world, st);
    }
    // Parents come before children and earlier siblings before later ones, so later visits lie on
    // top. The caller supplies the root's matrix, which lets a billboard replace it without
    // touching the transform.
    for (Transform* ch : t.children()) {
        if (!ch->gameObject()->activeSelf()) continue;
        Walk(*ch, world * LocalMatrix(*ch), st, visit);
    }
}

}  // namespace

void UiSystem::UpdateLayout() {
    Vec2 screen = screenSize();
    roots_.clear();
    for (auto& r : canvases_) {
        Canvas* c = r.Get();
        if (!c || !c->isActiveAndEnabled() || !c->isRootCanvas()) continue;
        // Fitting runs on every pass, ahead of the stamp check, so a change that it marks in the
        // layout is still followed in the same pass.
        c->LeaveScreenFit();
        c->FitScreen(screen);
        roots_.push_back(c);
    }
    // The canvases' trees are apart (a root canvas has no canvas above it), so each is fitted
    // first and then followed. Most frames nothing moved an anchor or resized a rectangle, and
    // every element is on its anchors already.
    if (RectTransform::LayoutStamp() == laidOutStamp_) return;
    for (Canvas* c : roots_) {
        const RectTransform* rt = c->rectTransform();
        FollowTree(c->transform(), rt, rt ? rt->size() : Vec2(0.f));
    }
    // The stamp is read again after the walk, so marks made by the walk itself do not cause
    // another pass.
    laidOutStamp_ = RectTransform::LayoutStamp();
}

// Graphics are visited from bottom to top and each hit overwrites the last, so the topmost one
// remains. There is no early exit. With no hit, the result keeps its default values.
UiRaycastResult UiSystem::Raycast(Vec2 screen) const {
    SortedCanvases(sorted_);
    UiRaycastResult hit;
    for (Canvas* c : sorted_) {
        if (c->renderMode != CanvasRenderMode::ScreenSpaceOverlay) continue;
        auto visit = [&](Graphic& g, const Mat4& world, const WalkState& st) {
            if (!g.raycastTarget || !st.blocks) return;
            RectTransform* rt = g.rectTransform();
            if (!rt) return;
            // The point is taken into the graphic's own space and tested against its unrotated
            // rectangle, so rotated and scaled graphics are hit exactly.
            Vec4 l = glm::inverse(world) * Vec4(screen.x, screen.y, 0.f, 1.f);
            if (rt->rect().Contains({l.x, l.y})) {
                hit.gameObject = g.gameObject();
                hit.screenPosition = screen;
            }
        };
        Walk(c->transform(), c->transform().localToWorldMatrix(), WalkState{}, visit);
    }
    return hit;
}

namespace {

// Climbs from the hit object towards the root and returns the nearest object with an enabled H, so
// a press on a button's label reaches the button. A null start gives null.
template <class H>
GameObject* FindHandler(GameObject* go) {
    for (Transform* t = go ? &go->transform() : nullptr; t; t = t->parent())
        for (auto& c : t->gameObject()->components())
            if (dynamic_cast<H*>(c.get()) && c->isActiveAndEnabled() && !c->IsDestroying()) return t->gameObject();
    return nullptr;
}

template <class H, class F>
void Execute(const Ref<GameObject>& target, F&& f) {
    GameObject* go = target.Get();
    if (!go || !go->activeInHierarchy()) return;
    // Handlers may add or destroy components: collect first.
    std::vector<Ref<Component>> comps;
    for (auto& c : go->components())
        if (dynamic_cast<H*>(c.get())) comps.emplace_back(c.get());
    // Each reference is read again just before its call, because an earlier handler may have
    // destroyed or disabled the next component.
    for (auto& r : comps)
        if (Component* c = r.Get(); c && c->isActiveAndEnabled())
            InvokeGuarded(
                [&] { f(*dynamic_cast<H*>(c)); },
                [&] { return "pointer event handler " + std::string(c->typeName()) + " on '" + c->name() + "'"; });
}

}  // namespace

bool UiSystem::IsPointerDown(int id) const { return id >= 0 && id < 4 && pointers_[id].down; }

// Follows one pointer from press to release. The objects found at the press stay the targets for
// drag and release even when the pointer leaves them. Ids outside the pointer array are ignored,
// and so are moves and releases without a press, which means there is no hover.
void UiSystem::DispatchPointer(UiPointerAction action, Vec2 pos, int id) {
    if (id < 0 || id >= static_cast<int>(pointers_.size())) return;
    PointerState& ps = pointers_[id];
    PointerEventData& d = ps.data;
    switch (action) {
        case UiPointerAction::Down: {
            if (ps.down) return;  // a second down without an up: ignore
            // The hit test reads rectangles, so the layout is brought up to date first.
            UpdateLayout();
            d = PointerEventData{};
            d.pointerId = id;
            d.position = d.pressPosition = pos;
            d.pointerCurrentRaycast = d.pointerPressRaycast = Raycast(pos);
            GameObject* hit = d.pointerCurrentRaycast.gameObject.Get();
            GameObject* press = FindHandler<IPointerDownHandler>(hit);
            // An object that takes clicks but not presses must still be remembered here, or the
            // comparison at release would never match and it would get no click.
            if (!press) press = FindHandler<IPointerClickHandler>(hit);
            d.pointerPress = press;
            d.pointerDrag = FindHandler<IDragHandler>(hit);
            d.eligibleForClick = true;
            ps.down = true;
            Execute<IPointerDownHandler>(d.pointerPress, [&](IPointerDownHandler& h) { h.OnPointerDown(d); });
            break;
        }
        case UiPointerAction::Move: {
            if (!ps.down) return;
            // The delta has to be taken before the position is overwritten.
            d.delta = pos - d.position;
            d.position = pos;
            d.pointerCurrentRaycast = Raycast(pos);
            // Distance is measured from the press, not from the last move, so slow drags add up.
            // With a threshold of 10, a press at (100, 100) starts dragging at (106, 108), since
            // the offset (6, 8) has length 10.
            if (!d.dragging && d.pointerDrag && glm::length(pos - d.pressPosition) >= dragThreshold) {
                d.dragging = true;
                // Dragging a different object, such as a list behind a button, cancels the click.
                // When one object takes both, a click can still follow the drag.
                if (d.pointerPress.Get() != d.pointerDrag.Get()) d.eligibleForClick = false;
                Execute<IBeginDragHandler>(d.pointerDrag, [&](IBeginDragHandler& h) { h.OnBeginDrag(d); });
            }
            // The move that begins a drag also delivers the first OnDrag, right after OnBeginDrag.
            if (d.dragging) Execute<IDragHandler>(d.pointerDrag, [&](IDragHandler& h) { h.OnDrag(d); });
            break;
        }
        case UiPointerAction::Up: {
            if (!ps.down) return;
            d.delta = pos - d.position;
            d.position = pos;
            d.pointerCurrentRaycast = Raycast(pos);
            // Cleared before the handlers run, so IsPointerDown already reports false inside them.
            // They run in the order up, click, end drag.
            ps.down = false;
            Execute<IPointerUpHandler>(d.pointerPress, [&](IPointerUpHandler& h) { h.OnPointerUp(d); });
            GameObject* clickTarget = FindHandler<IPointerClickHandler>(d.pointerCurrentRaycast.gameObject.Get());
            // A click needs the release to land on something whose nearest click handler is the
            // very object that was pressed.
            if (d.eligibleForClick && clickTarget && clickTarget == d.pointerPress.Get())
                Execute<IPointerClickHandler>(d.pointerPress, [&](IPointerClickHandler& h) { h.OnPointerClick(d); });
            if (d.dragging) Execute<IEndDragHandler>(d.pointerDrag, [&](IEndDragHandler& h) { h.OnEndDrag(d); });
            d.dragging = false;
            d.pointerPress.Reset();
            d.pointerDrag.Reset();
            break;
        }
    }
}

void UiSystem::OnFrameBegin() {
    UpdateLayout();
    for (const PointerEvent& e : Input::pointerEvents()) {
        UiPointerAction a = e.type == PointerEventType::Down ? UiPointerAction::Down
                            : e.type == PointerEventType::Up ? UiPointerAction::Up
                                                             : UiPointerAction::Move;
        DispatchPointer(a, e.position, e.pointerId);
    }
}

void UiSystem::OnAfterLateUpdate() {
    // Counting by index stays valid if Evaluate adds a constraint and the vector reallocates.
    // Layout follows, so anything the constraints changed is settled before drawing.
    for (size_t i = 0; i < constraints_.size(); ++i)
        if (PositionConstraint* c = constraints_[i].Get()) c->Evaluate();
    UpdateLayout();
}

void UiSystem::BuildDrawList(UiDrawList& out) {
    out.Clear();
    SortedCanvases(sorted_);
    for (Canvas* c : sorted_) {
        if (c->renderMode != CanvasRenderMode::ScreenSpaceOverlay) continue;
        float ppu = c->scaleFactor();
        auto visit = [&](Graphic& g, const Mat4& world, const WalkState& st) {
            if (st.alpha <= 0.f) return;
            const UiMesh& m = g.Mesh(ppu);
            if (m.vertices.empty()) return;
            // Neighbouring graphics with the same texture share a batch, even across canvases.
            // Draw order must hold, so textures A, A, B, A give three batches, not two.
            if (out.batches.empty() || out.batches.back().texture != m.texture)
                out.batches.push_back({m.texture, static_cast<uint32_t>(out.vertices.size()), 0});
            Color tint = g.tint;
            for (const UiVertex& v : m.vertices) {
                Vec4 p = world * Vec4(v.position, 0.f, 1.f);
                // Group alpha is baked into the vertices, so a change of fade does not split a
                // batch.
                Color col{v.color.r * tint.r, v.color.g * tint.g, v.color.b * tint.b, v.color.a * tint.a * st.alpha};
                out.vertices.push_back({{p.x, p.y}, v.uv, col});
            }
            out.batches.back().count += static_cast<uint32_t>(m.vertices.size());
        };
        Walk(c->transform(), c->transform().localToWorldMatrix(), WalkState{}, visit);
    }
}

// Adjusts `at` and `scale` in place, first the size limit and then the position. Depth must be
// positive, as it divides; the caller keeps it at 0.1 or more.
void UiSystem::FitBillboardInView(const Canvas& c, const Camera& cam, float pixelsPerUnitAtOne, float depth,
                                  const std::vector<Rect>& keepOut, Vec3& at, Vec3& scale) {
    const RectTransform* rt = c.rectTransform();
    if (!rt) return;
    Vec2 size = rt->rect().size();
    float viewH = static_cast<float>(std::max(1, cam.pixelHeight()));
    float viewW = static_cast<float>(std::max(1, cam.pixelWidth()));
    float k = pixelsPerUnitAtOne / depth;  // pixels per world unit at the label's depth
    float h = size.y * std::abs(scale.y) * k;
    if (c.maxViewportHeight > 0.f && h > c.maxViewportHeight * viewH) {
        // With 500 pixels per unit at depth one and a depth of 10, a label 2 units high covers 100
        // pixels. If the limit allows 50, f is 0.5 and the scale halves.
        float f = c.maxViewportHeight * viewH / h;
        scale *= f;
        h *= f;
    }
    if (!c.keepInView) return;
    Vec3 screen = cam.WorldToScreenPoint(at);
    if (screen.z <= 0.f) return;  // behind the camera: not drawn anyway
    float halfW = 0.5f * size.x * std::abs(scale.x) * k, halfH = 0.5f * h;
    Vec4 px = cam.pixelRect();
    // These bound the label's centre, not its edges. If the label is larger than the view the
    // range is inverted, which std::clamp does not allow, so the label is centred on that axis
    // instead.
    float x0 = px.x + halfW, x1 = px.x + viewW - halfW, y0 = px.y + halfH, y1 = px.y + viewH - halfH;
    Vec3 moved = screen;
    moved.x = x0 <= x1 ? std::clamp(screen.x, x0, x1) : px.x + 0.5f * viewW;
    moved.y = y0 <= y1 ? std::clamp(screen.y, y0, y1) : px.y + 0.5f * viewH;
    // Out from under the HUD's pills: each overlapped rectangle pushes the label past its nearest
    // side that keeps it in view. A few rounds settle a label between pills that stand close.
    for (int round = 0; round < 4; ++round) {
        bool pushed = false;
        for (const Rect& r : keepOut) {
            const Vec2 lo = r.min(), hi = r.max();
            // Rectangles that only touch do not count as overlapping, so a label pushed exactly to
            // a pill's edge stays put in the next round.
            if (moved.x + halfW <= lo.x || moved.x - halfW >= hi.x || moved.y + halfH <= lo.y ||
                moved.y - halfH >= hi.y)
                continue;
            const float left = lo.x - halfW, right = hi.x + halfW, down = lo.y - halfH, up = hi.y + halfH;
            float best = std::numeric_limits<float>::infinity();
            Vec2 to(moved.x, moved.y);
            // Keeps the cheapest move that stays in view; ties go to the earlier offer. For a pill
            // over x 100 to 200 and y 0 to 50, a label at (120, 40) with half size 30 by 10 could
            // go left to x 70 at cost 50 or up to y 60 at cost 20, so it goes up.
            auto offer = [&](Vec2 p, bool fits) {
                const float d = std::abs(p.x - moved.x) + std::abs(p.y - moved.y);
                if (fits && d < best) best = d, to = p;
            };
            offer({left, moved.y}, left >= x0);
            offer({right, moved.y}, right <= x1);
            offer({moved.x, down}, down >= y0);
            offer({moved.x, up}, up <= y1);
            // No side keeps the label in view, so it stays over this pill rather than leaving the
            // screen.
            if (best == std::numeric_limits<float>::infinity()) continue;
            moved.x = to.x;
            moved.y = to.y;
            pushed = true;
        }
        if (!pushed) break;
    }
    // `moved` still carries the original depth, so the label shifts sideways at the same distance.
    // An unmoved label skips the round trip and its rounding.
    if (moved.x != screen.x || moved.y != screen.y) at = cam.ScreenToWorldPoint(moved);
}

void UiSystem::CollectLabelKeepOut(std::vector<Rect>& out) {
    out.clear();
    // Refills the shared sorted_ list. The world pass that calls this iterates canvases_ instead,
    // so its loop is not disturbed.
    SortedCanvases(sorted_);
    for (Canvas* c : sorted_) {
        if (c->renderMode != CanvasRenderMode::ScreenSpaceOverlay) continue;
        auto visit = [&](Graphic& g, const Mat4& world, const WalkState& st) {
            if (!g.keepsLabelsOut || st.alpha <= 0.f) return;
            const RectTransform* rt = g.rectTransform();
            if (!rt) return;
            const Rect r = rt->rect();
            Vec2 lo(std::numeric_limits<float>::infinity()), hi(-std::numeric_limits<float>::infinity());
            // All four corners are transformed, so a rotated graphic yields the upright box that
            // encloses it.
            for (Vec2 corner : {r.min(), r.max(), Vec2(r.x, r.y + r.height), Vec2(r.x + r.width, r.y)}) {
                const Vec4 p = world * Vec4(corner, 0.f, 1.f);
                lo = glm::min(lo, Vec2(p));
                hi = glm::max(hi, Vec2(p));
            }
            out.push_back({lo.x, lo.y, hi.x - lo.x, hi.y - lo.y});
        };
        Walk(c->transform(), c->transform().localToWorldMatrix(), WalkState{}, visit);
    }
}

void UiSystem::BuildWorldDrawList(std::vector<WorldVertex>& vertices, std::vector<UiDrawBatch>& batches) {
    vertices.clear();
    batches.clear();
    Quat camRot(1.f, 0.f, 0.f, 0.f);
    Vec3 camPos(0.f);
    bool haveCam = false;
    // Screen pixels per world unit at one unit of depth (perspective) or at any depth (orthographic).
    float pixelsPerUnitAtOne = 200.f;
    bool ortho = false;
    Camera* camera = Camera::main();
    if (Camera* cam = camera) {
        camRot = cam->transform().rotation();
        camPos = cam->transform().position();
        haveCam = true;
        float h = static_cast<float>(std::max(1, cam->pixelHeight()));
        ortho = cam->orthographic;
        // For an orthographic camera with size 5 and 1080 pixels of height this is 1080 / 10 =
        // 108. The clamps keep a zero size or an extreme field of view from dividing by zero.
        pixelsPerUnitAtOne = ortho
                                 ? h / (2.f * std::max(1e-3f, cam->orthographicSize))
                                 : h / (2.f * std::tan(glm::radians(std::clamp(cam->fieldOfView, 1.f, 179.f)) * 0.5f));
    }
    // The pills' rectangles are gathered once per frame, on the first label that needs them.
    bool keptOut = false;
    for (auto& r : canvases_) {
        Canvas* c = r.Get();
        if (!c || !c->isActiveAndEnabled() || c->renderMode != CanvasRenderMode::WorldSpace || !c->isRootCanvas())
            continue;
        c->LeaveScreenFit();
        Transform& t = c->transform();
        // Billboards keep their position and scale and take the camera's orientation. A label
        // above a runner goes where the runner is drawn this frame (between fixed steps).
        Mat4 root = DrawnPose::Matrix(t);
        Vec3 scale = t.lossyScale();
        Vec3 at = DrawnPose::Position(t);
        // Depth runs along the camera's forward axis, not straight to the label. The floor of 0.1
        // keeps the divisions finite for labels at or behind the camera; orthographic views use 1,
        // which leaves the scale unchanged.
        float depth = haveCam && !ortho ? std::max(0.1f, glm::dot(at - camPos, camRot * math::kForward)) : 1.f;
        if (c->billboard && haveCam) {
            if (!ortho && (c->maxViewportHeight > 0.f || c->keepInView)) {
                if (!keptOut) {
                    CollectLabelKeepOut(keepOut_);
                    keptOut = true;
                }
                FitBillboardInView(*c, *camera, pixelsPerUnitAtOne, depth, keepOut_, at, scale);
            }
            root = glm::scale(glm::translate(Mat4(1.f), at) * glm::mat4_cast(camRot), scale);
        }
        // Glyphs are baked at about the size the label covers on screen, in steps of a factor
        // of 1.41, so a label moving in depth does not rebuild its text every frame.
        float onScreen = pixelsPerUnitAtOne / depth * std::max(std::abs(scale.x), std::abs(scale.y));
        // Rounds to the nearest half power of two between 0.25 and 4. For 1.5, log2 is about
        // 0.585, doubled 1.17, rounded 1, halved 0.5, giving about 1.41; everything from about
        // 1.19 to 1.68 lands on that same step.
        float ppu = std::exp2(std::round(std::log2(std::clamp(onScreen, 0.25f, 4.f)) * 2.f) * 0.5f);
        auto visit = [&](Graphic& g, const Mat4& world, const WalkState& st) {
            if (st.alpha <= 0.f) return;
            const UiMesh& m = g.Mesh(ppu);
            if (m.vertices.empty()) return;
            if (batches.empty() || batches.back().texture != m.texture)
                batches.push_back({m.texture, static_cast<uint32_t>(vertices.size()), 0});
            for (const UiVertex& v : m.vertices) {
                Vec4 p = world * Vec4(v.position, 0.f, 1.f);
                Color col = v.color;
                col.a *= st.alpha;
                vertices.push_back({Vec3(p), v.uv, col});
            }
            batches.back().count += static_cast<uint32_t>(m.vertices.size());
        };
        Walk(t, root, WalkState{}, visit);
    }
}

namespace {
// Turns a batch's texture id into a texture: raw-image pictures first, then the two default fonts.
// A font's atlas is uploaded on first use and again when its version changes. An unknown id gives
// null.
std::shared_ptr<Texture> AtlasTexture(int fontId) {
    if (auto picture = UiRawImage::FindTexture(fontId)) return picture;
    struct Entry {
        std::shared_ptr<Texture> tex;
        uint64_t version = 0;
    };
    static std::map<int, Entry> atlases;
    for (bool bold : {false, true}) {
        auto f = Font::Default(bold);
        if (!f || f->id() != fontId) continue;
        Entry& e = atlases[fontId];
        if (!e.tex) {
            e.tex = Texture::Create(Font::kAtlasSize, Font::kAtlasSize, TextureFormat::R8, f->atlas().data());
            e.version = f->atlasVersion();
        } else if (e.version != f->atlasVersion()) {
            e.tex->Update(0, 0, Font::kAtlasSize, Font::kAtlasSize, f->atlas().data());
            e.version = f->atlasVersion();
        }
        return e.tex;
    }
    return nullptr;
}
}  // namespace

void UiSystem::OnRender() {
    if (!Draw2D::Active()) return;
    UpdateLayout();
    // The list is built before its textures are looked up, so atlas changes made while building
    // meshes are uploaded before the quads that need them. The overlay below follows the same
    // order.
    BuildWorldDrawList(worldVertices_, worldBatches_);
    for (const UiDrawBatch& b : worldBatches_) {
        std::shared_ptr<Texture> tex = b.texture ? AtlasTexture(b.texture) : nullptr;
        // The bound skips an incomplete last group: a count of 8 draws one quad and leaves two
        // vertices.
        for (uint32_t i = b.first; i + 5 < b.first + b.count; i += 6) {
            // Quads come as triangles (0,1,2)(0,2,3): corners 0, 1, 2 and 5.
            const WorldVertex* v = &worldVertices_[i];
            Vertex3D q[4] = {{v[0].position, v[0].uv, v[0].color},
                             {v[1].position, v[1].uv, v[1].color},
                             {v[2].position, v[2].uv, v[2].color},
                             {v[5].position, v[5].uv, v[5].color}};
            Draw2D::WorldQuad(tex, q, true);
        }
    }
    BuildDrawList(drawList_);
    // Static so that its capacity is reused between batches and frames.
    static std::vector<Vertex2D> tri;
    for (const UiDrawBatch& b : drawList_.batches) {
        std::shared_ptr<Texture> tex = b.texture ? AtlasTexture(b.texture) : nullptr;
        tri.resize(b.count);
        for (uint32_t i = 0; i < b.count; ++i) {
            const UiVertex& v = drawList_.vertices[b.first + i];
            tri[i] = {v.position, v.uv, v.color};
        }
        Draw2D::Triangles(tex, tri.data(), static_cast<int>(b.count));
    }
}

}  // namespace engine
