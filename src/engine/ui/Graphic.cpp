/*
 * Gives drawn elements their rectangle, canvas and cached mesh. Mesh compares the current inputs
 * with those of the last build and calls the subclass's Populate only when something differs.
 */
#include "engine/ui/Graphic.h"

#include "engine/content/SettingsBinder.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"

namespace engine {

RectTransform* Graphic::rectTransform() const { return GetComponent<RectTransform>(); }

Canvas* Graphic::canvas() const { return GetComponentInParent<Canvas>(); }

const UiMesh& Graphic::Mesh(float pixelsPerUnit) {
    RectTransform* rt = rectTransform();
    Rect r = rt ? rt->rect() : Rect{};
    // Tint is not compared, so changing it causes no rebuild. When dirty_ is already set,
    // ContentChanged is not called.
    bool changed = dirty_ || ContentChanged() || !(color == lastColor_) || r.x != lastRect_.x || r.y != lastRect_.y ||
                   r.width != lastRect_.width || r.height != lastRect_.height || pixelsPerUnit != lastPixels_;
    if (changed) {
        mesh_.Clear();
        Populate(mesh_, r, color, pixelsPerUnit);
        lastRect_ = r;
        lastColor_ = color;
        lastPixels_ = pixelsPerUnit;
        dirty_ = false;
    }
    return mesh_;
}

void Graphic::Bind(SettingsBinder& b) {
    b("color", color)("raycastTarget", raycastTarget)("keepsLabelsOut", keepsLabelsOut);
}

// Without a RectTransform, Mesh would populate from a default Rect.
void Graphic::Awake() {
    if (!GetComponent<RectTransform>()) gameObject()->AddComponent<RectTransform>();
}

}  // namespace engine
