// Base of drawn UI elements (images, labels, bars): colour, whether it takes pointer hits, and a
// cached mesh rebuilt only when its rectangle, colour or content changed.
#pragma once
#include "engine/core/Component.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiMesh.h"

namespace engine {

class Canvas;

class Graphic : public Component {
public:
    Color color;
    bool raycastTarget = true;
    // Screen-space elements only: world-space labels kept in view (Canvas::keepInView) are drawn
    // clear of this element's rectangle while it shows, so a HUD pill never hides a label.
    bool keepsLabelsOut = false;

    // Multiplies the drawn colour without touching `color` (button tints).
    Color tint{1.f, 1.f, 1.f, 1.f};

    RectTransform* rectTransform() const;
    Canvas* canvas() const;
    void SetDirty() { dirty_ = true; }

    // Internal (the UI system): brings the cached mesh up to date and returns it.
    const UiMesh& Mesh(float pixelsPerUnit);

    void Bind(SettingsBinder& b) override;
    void Awake() override;

protected:
    // Fills `mesh` for the rectangle `r` (pivot-relative local units) with the colour `c`.
    virtual void Populate(UiMesh& mesh, const Rect& r, Color c, float pixelsPerUnit) = 0;
    // Extra change check of a subclass (called every draw; keep it cheap).
    virtual bool ContentChanged() { return false; }

private:
    UiMesh mesh_;
    Rect lastRect_{};
    Color lastColor_{-1.f, -1.f, -1.f, -1.f};
    float lastPixels_ = -1.f;
    bool dirty_ = true;
};

}  // namespace engine
