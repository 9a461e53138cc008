// A UI image: a solid rectangle or circle in its colour, optionally filled partway
// (horizontal, vertical or radial) by `fillAmount`, which is clamped to 0..1.
#pragma once
#include "engine/ui/Graphic.h"

namespace engine {

enum class ImageType { Simple = 0, Filled = 1 };
enum class FillMethod { Horizontal = 0, Vertical = 1, Radial360 = 2 };
enum class ImageShape { Rectangle = 0, Circle = 1 };

class UiImage : public Graphic {
    ENGINE_COMPONENT(Image)
public:
    ImageType type = ImageType::Simple;
    FillMethod fillMethod = FillMethod::Horizontal;
    // Horizontal: 0 left, 1 right. Vertical: 0 bottom, 1 top. Radial: 0 bottom, 1 right, 2 top, 3 left.
    int fillOrigin = 0;
    bool fillClockwise = true;
    ImageShape shape = ImageShape::Rectangle;

    float fillAmount() const { return fillAmount_; }
    void SetFillAmount(float v);

    void Bind(SettingsBinder& b) override;

protected:
    void Populate(UiMesh& mesh, const Rect& r, Color c, float pixelsPerUnit) override;
    bool ContentChanged() override;

private:
    float fillAmount_ = 1.f;
    struct Shape {
        ImageType type;
        FillMethod method;
        int origin;
        bool clockwise;
        ImageShape shape;
        bool operator==(const Shape&) const = default;
    } last_{};
};

}  // namespace engine
