// A ring of segments around the element's centre; `fillAmount` lights segments from the top
// clockwise. A line width of 0 draws nothing (the timed gauge hides its ring that way).
#pragma once
#include "engine/ui/Graphic.h"

namespace engine {

class RadialSegmentedBar : public Graphic {
    ENGINE_COMPONENT(RadialSegmentedBar)
public:
    int segments = 12;
    float gapDegrees = 4.f;
    Color emptyColor{1.f, 1.f, 1.f, 0.25f};

    float lineWidth() const { return lineWidth_; }
    void SetLineWidth(float w);
    float fillAmount() const { return fillAmount_; }
    void SetFillAmount(float v);

    void Bind(SettingsBinder& b) override;

protected:
    void Populate(UiMesh& mesh, const Rect& r, Color c, float pixelsPerUnit) override;
    bool ContentChanged() override;

private:
    float lineWidth_ = 10.f;
    float fillAmount_ = 1.f;
    int lastSegments_ = -1;
    float lastGap_ = -1.f;
    Color lastEmpty_{-1.f, -1.f, -1.f, -1.f};
};

}  // namespace engine
